#pragma once

#include "analysis/monitors/monitorframe.h"
#include "session/windowrefresh.h"
#include "shell/formlayout.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

class QAction;
class QDateTime;
class QMenu;
class QTableView;

namespace vantrel {

class GridTableModel;
class IniFile;
class PrintCanvas;
class TfrmMain;
class WindowRegistry;

// A frame popup item's name and the name it goes by in a window that lays out its own popup.
using FrameItemName = std::pair<const char16_t *, const char16_t *>;

// What the popup's Close does.
enum class CloseRule {
    Hide, // hides the window, docked or floating
    HideWhileFloating, // a docked window stays
    CloseForm, // closes the form (its hide handler runs)
};

// Where one analysis window differs from the others: its names, keys, commands and rules. Each
// window passes its own row to the frame.
struct AnalysisWindowTraits
{
    QString formName; // the object name and the settings section
    QString caption;
    // Not empty: the settings section is this text and the window's Tag ("TimingWindow_" + n).
    QString numberedSection;
    QSize designSize {640, 480}; // floated before it ever had a floating rectangle
    QString closeShortcut; // empty: none
    CloseRule close = CloseRule::Hide;
    // Empty: the window has no such command.
    QString imageCopyCaption = QStringLiteral("Copy Graphic To Clipboard");
    QString fontCaption = QStringLiteral("Set Font");
    // The form-layout routines add their keys to the section; off: the frame's keys and the
    // popup's checks alone.
    bool formLayoutKeys = true;
    // After loading, the window is moved wholly onto the desktop where it fits.
    bool clampToDesktop = false;
    // Creation records the loaded rectangle as the floating rectangle.
    bool recordPositionAtCreate = true;
    // "Width" and "Height" are written docked too.
    bool sizeKeysWhenDocked = false;
    // The section is saved whenever the window is hidden.
    bool saveOnHide = false;
    // The further dock sites "frmMain" (the main window itself) and "pnlTop" (its top panel).
    bool mainFormSites = false;
    // The further dock site "pnlRightSide", the main window's right-side panel.
    bool rightSideSite = false;
    // The printout's title names the viewed session instead of the live one.
    bool viewSessionTitle = false;
    // Drops are taken whenever the window floats, Docking Locked or not.
    bool acceptWhileLocked = false;
    // Copy to Clipboard puts section aliases in the copied header while the main window's
    // "Use Alternate Section Names" is checked.
    bool aliasesInCopy = true;
    int carNumberColumn = 0; // the column of the car number in the grid's data rows
    // Save CSV opens in the program's log folder.
    bool csvInLogFolder = false;
    // Set: a load first places a floating window by "Left", "Top", "Width" and "Height" with
    // these defaults (the grid windows: 0, 0, 640 x 480).
    std::optional<QRect> placementDefaults;
    // "Docked" and "DockSite" where the section has none (the pit windows: docked in "pgMain").
    bool dockedByDefault = false;
    QString defaultDockSite;
    // The default site holds at creation only; a later load without "DockSite" docks into
    // "pgMaster".
    bool defaultDockSiteAtCreateOnly = false;
    // The form-layout routines run after the frame's and the window's own keys, so where both
    // write a key theirs stands; off: before them, and the window's values stand.
    bool formLayoutLast = false;
    // A docked window whose page comes into view (a tab switch) refreshes as its own show does;
    // off: only the window's own show refreshes it.
    bool pageShowRefreshes = true;
    // The settings section is the window's object name, which its family may change (the
    // further graphing windows "frmGraphAnalysis_1", ...).
    bool sectionFromObjectName = false;
    // A load sets the window's visibility from "Visible" floating too, where the section has it.
    bool visibleFromSection = false;
    // Which start-up parameters give the floating window a taskbar entry of its own.
    TaskbarRule taskbar = TaskbarRule::Detach;
    // A window dropped onto this floating one makes both tabs of the dock host; off: drops
    // onto it are never taken.
    bool dropHandler = true;
};

// The frame's settings of a monitor window from its row of the monitor frame's table (its
// taskbar rule, drop handler, dock defaults, desktop clamp and Close shortcut). A form name
// outside that table gives the frame's defaults under that name.
AnalysisWindowTraits MonitorWindowTraits(const QString &formName, const QString &caption);

// The frame shared by the ranking and order windows: it floats as a stay-on-top window or
// docks as a tab page, keeps its placement, font, dock state and option checks in its settings
// section, offers the common popup commands and opens a car's time card on a double click. A
// window's own computation overrides compute(); the parse loop's refresh only marks a window
// stale, and the display refresh recomputes it while it is on screen. Created by the main
// window at start-up and owned by it; main thread only.
class AnalysisWindow : public QWidget, public RefreshTarget
{
    Q_OBJECT

public:
    AnalysisWindow(TfrmMain &main, AnalysisWindowTraits traits, QWidget *parent = nullptr);
    ~AnalysisWindow() override;

    const AnalysisWindowTraits &traits() const { return m_traits; }
    QString settingsSection() const;

    bool shown() const override { return isVisible(); }
    void refresh() override { m_stale = true; }
    // The display refresh's step: a stale window on screen is recomputed.
    void refreshIfStale();
    bool stale() const { return m_stale; }

    QTableView *grid() const { return m_grid; }
    GridTableModel *gridModel() const { return m_model; }
    QMenu *popupMenu() const { return m_menu; }
    QAction *item(const QString &name) const;
    FormLayout &formLayout() { return m_layout; }
    const QFont &dialogFont() const { return m_dialogFont; }

    bool docked() const { return !isWindow(); }
    // The site name of a docked window ("pgMaster", "frmMain", ...); empty while floating.
    QString dockSiteName() const;
    // Whether a window dropped onto this one is taken now (set at each refresh).
    bool acceptsDrops() const { return m_acceptDrops; }
    // A window dropped onto this floating one: both become tabs of the dock host. False when
    // nothing moved.
    bool dropWindow(QWidget *dropped);
    void UnDock();

    // No INI file: fileName, or the program settings file when that is empty.
    void LoadLayout(const QString &fileName, const IniFile *ini);
    void SaveLayout(const QString &fileName, IniFile *ini);
    // The set-up from the program settings; run again by Load Settings, so safe to repeat.
    void FormCreate();
    // The refresh entry point: Show, Refresh and each completed recomputation.
    void FormShow();

    void mnuPrintClick();
    void printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt);
    QString printTitle(const QDateTime &printedAt);
    void mnuSaveCSVClick();
    void CopytoClipboard();
    void CopyGraphicToClipboard();
    void mnuSetFontClick();
    void mnuCloseClick();
    // A double click on the grid's data row (model row) opens that car's time card.
    void sgdResultsDblClick(int row);
    // An option item changed: the section is saved, the window rebuilt and repainted, and the
    // setup dialog's page of the window shown again.
    void updateMenuItem();

    // The setup dialog's page of the windows of a form name, shown again after an option change;
    // empty until that dialog exists.
    static void setSetupTabHook(const QString &formName, std::function<void()> hook);
    void runSetupTabHook() const;

    void setVisible(bool visible) override;

    // The floating rectangle the window returns to.
    QRect WindowPosition;

protected:
    // The window's own work at each refresh that reaches it (on screen, where it is docked).
    virtual void compute() { }
    // A change of session (the feed's, New Session, a restore, an import, a replay): the window
    // drops what it keeps of the session before beside its grid (its own tables, chosen cars,
    // caution laps). The frame then blanks the grid and draws from the session now in place.
    virtual void clearSession() { }
    // Creation's window-specific steps before and after the layout is loaded.
    virtual void windowResets() { }
    virtual void windowSetUp() { }
    // Re-lays the columns after a new font.
    virtual void layoutColumns() { }
    // The section of the dock state read at creation ("Docked", "DockSite", "Visible"): the
    // settings section unless the window keeps it apart.
    virtual QString dockStateSection() const { return settingsSection(); }
    // The save of a window the user hid (traits' saveOnHide): its layout.
    virtual void saveWhenHidden() { SaveLayout(QString(), nullptr); }
    // The window's own keys in its section.
    virtual void loadOwnKeys(const IniFile &ini, const QString &section);
    virtual void saveOwnKeys(IniFile &ini, const QString &section);

    // Inside LoadLayout: the docking it does is no user's docking operation.
    bool loadingLayout() const { return m_loading; }

    // A window that lays out its own popup from a table: the frame's items (each the frame's
    // name, then the one it goes by in the window) are renamed and taken out of the popup for
    // the table to place, and come back by their new names; one the frame did not make is left
    // out.
    std::map<QString, QAction *> takeFrameItems(std::span<const FrameItemName> items);
    // A popup item's keys (none when empty), working while the focus is in the window.
    void setItemKeys(QAction *action, const QString &keys);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

    TfrmMain &m_main;

private:
    // The frame's part of a change of session, taken for every analysis window.
    void sessionReplaced();
    void buildMenu();
    void applyFont(const QFont &font);
    void dockByName(const QString &site);
    void dockIntoMainForm(const QString &site);
    void floatAt(const QRect &rect);
    void focusMain();
    void restoreLayoutKeys(const IniFile &ini, const QString &section);
    void saveLayoutKeys(IniFile &ini, const QString &section);

    AnalysisWindowTraits m_traits;
    FormLayout m_layout;
    QTableView *m_grid = nullptr;
    GridTableModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
    QFont m_dialogFont;
    bool m_stale = false;
    bool m_acceptDrops = false;
    bool m_detached = false;
    bool m_ownShow = false; // inside the window's own setVisible(true)
    bool m_loading = false;
    bool m_creating = false;
};

// Registers an analysis window as the start-up window className (its form name from the class
// name), its layout routines for the display templates, and its re-creation for Load Settings.
// Call once, before the start-up windows are made.
void AttachAnalysisWindow(TfrmMain &main, WindowRegistry &registry, const QString &className,
    std::function<AnalysisWindow *(TfrmMain &main, QWidget *owner)> factory);

} // namespace vantrel
