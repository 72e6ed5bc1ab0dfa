#pragma once

#include "windows/analysiswindow.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <span>

class QAction;

namespace vantrel {

struct RefreshTargets;

// One item of a split window's popup, in its table of items.
struct SplitOptionItem
{
    const char16_t *name; // empty: a separator
    const char16_t *caption;
    bool checkable;
    bool initial;
    const char16_t *shortcut = nullptr; // keys that reach the item while the window has focus
    // The frame's command this item is, under the name the frame gave it; null: the window's own.
    const char16_t *frameName = nullptr;
};

// A split window's traits: its form name, also the key that closes it, its caption and the car
// number in the grid's third column.
AnalysisWindowTraits SplitWindowTraits(const QString &formName, const QString &caption);

// The frame the split windows share: the fastest-splits (F1), trap-speed (F2) and best-lap (F4)
// windows. Each has the split grid with the cell last clicked, a popup of option items (Driver
// Ratings and Classes as submenus) whose clicks recompute it, a Refresh that builds its table
// anew, and a place among the session's refresh targets while the session lives. Each window
// keeps its table, its computation and what its items mean. Main thread only.
class SplitWindow : public AnalysisWindow
{
    Q_OBJECT

public:
    ~SplitWindow() override;

    virtual void ppmMenuPopup() = 0;
    virtual void toggleMenuItem(QAction *sender) = 0;
    // Grid cells count the title row as row 0.
    virtual void sgdResultsMouseUp(int32_t row, int32_t column) = 0;
    virtual void sgdResultsDblClick() = 0;

    int32_t ClickCol = -1;
    int32_t ClickRow = -1;

protected:
    SplitWindow(TfrmMain &main, const AnalysisWindowTraits &traits, QWidget *owner);

    // After the window's items are made: the grid with its hint, the popup, Refresh running
    // rebuild, and the window as the session's refresh target in the slot given.
    void setUpSplitWindow(const QString &hint, bool keepContextCell,
        RefreshTarget *RefreshTargets::*target, std::function<void()> rebuild);

    // The popup's item for the entry, not yet placed: a separator for an empty name; for
    // "mnuRatings" and "mnuClasses" a submenu whose "All" item ("mnuAllRatings", checked, and
    // "mnuAllClasses") is an item of the popup itself; the frame's command existing when given,
    // captioned anew. The name, checkability and first check are the entry's.
    QAction *makeOptionItem(
        const SplitOptionItem &entry, bool allClassesCheckable, QAction *existing = nullptr);
    // Each named item's click runs toggleMenuItem.
    void connectToggleItems(std::span<const char16_t *const> names);

    // Opens the car's time card; a card that cannot open leaves the grid as it is.
    void openTimeCard(const QString &number);

    bool checked(const QString &name) const;
    // Sets the item's check without running its handlers.
    void check(const QString &name, bool on);

    int32_t m_rebuildAttempts = 0;

private:
    RefreshTarget *RefreshTargets::*m_target = nullptr;
    QPointer<QObject> m_sessionAlive;
};

} // namespace vantrel
