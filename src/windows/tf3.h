#pragma once

#include "analysis/laptimes/laptimesanalysis.h"
#include "platform/tcolor.h"
#include "session/windowrefresh.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QDateTime;
class QMenu;
class QTableView;

namespace vantrel {

class GridTableModel;
class IniFile;
class PrintCanvas;
class TfrmMain;
class WindowRegistry;

// The lap-times window (form "F3"): every shown car's laps side by side with the averages and
// rankings above, worked out by UpdateLapTimes under InputLock and handed to the grid's model,
// which paints without the lock. One instance, made at start-up and owned by the main window.
// A completed lap only marks the window stale (refresh()); the display refresh's step
// recomputes a stale window that is on screen (refreshIfStale()). Main thread only.
class TF3 : public QWidget, public RefreshTarget
{
    Q_OBJECT

public:
    explicit TF3(TfrmMain &main, QWidget *parent = nullptr);
    ~TF3() override;

    // What the parse loop's lap refresh asks; called with InputLock held.
    bool shown() const override { return isVisible(); }
    bool manualUpdate() const override;
    void refresh() override { m_stale = true; }

    // The display refresh's step: recomputes the window when it is stale and on screen.
    void refreshIfStale();
    bool stale() const { return m_stale; }

    QTableView *grid() const { return m_grid; }
    GridTableModel *gridModel() const { return m_model; }
    QMenu *popupMenu() const { return m_menu; }
    QAction *item(const QString &name) const;
    // The last computed grid (row 0 is the grid view's title row).
    const LapTimesGrid &lapTimes() const { return m_lapTimes; }

    // The refresh entry point: Show, Refresh and every option change. A null sender clears the
    // grid first; the window itself as sender with Manual Update checked only prepares it.
    void FormShow(QObject *sender);
    void UpdateLapTimes();
    void ppmMenuPopup();
    void toggleMenuItem(QAction *sender);

    void mnuLapsToAverageClick();
    void mnuExcludeSlowLapsClick();
    void mnuExcludeShortStintClick();
    void SetHighlightColor();
    void SetFont();
    void SelectOnlyMyClass();
    void mnuAllClassesClick();
    void mnuInvalidateLapClick();
    void OpenTimeCard();
    void mnuCloseClick();

    void CopyToClipboard(bool raw);
    void CopyGraphicToClipboard();
    void mnuSaveCSVClick();
    void saveCsv(const QString &fileName);
    void mnuPrintClick();
    void printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt);
    QString printTitle(const QDateTime &printedAt);

    // An empty file name and no INI file: the program settings file.
    void LoadLayout(const QString &fileName, const IniFile *ini);
    void SaveLayout(const QString &fileName, IniFile *ini);
    void UnDock();
    bool docked() const { return !isWindow(); }

    // The grid cell (grid rows: 0 is the rank row) of the last mouse-up, and the hint there.
    void setClickedCell(int32_t row, int32_t column);
    QString hintAt(int32_t row, int32_t column);

    // The setup dialog's F3 tab, shown again after an option change; empty until that dialog
    // exists.
    static void setSetupTabHook(std::function<void()> hook);

    TColor TowLapColor = Colors::Gray;
    int32_t ClickedCol = 0;
    int32_t ClickedRow = 0;
    int32_t SelectedSection = 0;
    QString SelectedSectionName;
    int32_t HeaderRow = 1;
    int32_t FirstLapRow = 2;
    QRect FloatRect;
    int32_t MinStintLaps = 0;
    int32_t LapsToAverage = 0;
    double AverageFraction = 1.0;
    // The rankings' rows of the last run, one per shown car.
    std::vector<AverageTimesRow> AverageTimes;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildMenu();
    void connectMenu();
    void addSectionItems();
    bool checked(const QString &name) const;
    void check(const QString &name, bool on);
    LapTimesChecks checks() const;
    void showCells();
    void applyFont(const QFont &font);
    void CloseWindow();
    int32_t lapOfClickedCell() const;

    TfrmMain &m_main;
    QTableView *m_grid = nullptr;
    GridTableModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_sectionMenu = nullptr;
    QMenu *m_classMenu = nullptr;
    QActionGroup *m_sectionGroup = nullptr;
    QFont m_dialogFont;
    TColor m_alternateTire = Colors::Red;
    LapTimesGrid m_lapTimes;
    bool m_stale = false;
    bool m_detached = false;
    // Set while the main window's session exists (see the destructor).
    QPointer<QObject> m_sessionAlive;
};

// Registers the lap-times window as the start-up window "TF3" and hands it to the parse loop's
// lap refresh and to the display templates. Call once, before the start-up windows are made.
void AttachLapTimes(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
