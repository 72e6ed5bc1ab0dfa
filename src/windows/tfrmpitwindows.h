#pragma once

#include "analysis/pitstops/pitwindows.h"
#include "windows/analysiswindow.h"

#include <QImage>

class QSplitter;
class QTimer;

namespace vantrel {

// The pit windows (form "frmPitWindows"): the live fuel and pit-stop planner. A stop table per
// car (sgdPitStops) and beside it, row by row, the pit-window picture (imgPitWindows) with each
// car's stints, stops, pit windows and position on a lap axis. UpdatePitStops builds both under
// InputLock through the headless UpdatePitStops and paints them without it. It refreshes from
// its own 500 ms timer (tmrDisplay); the display refresh's RefreshPitStops step only runs while
// that timer is off. One instance, made at start-up and owned by the main window; main thread.
class TfrmPitWindows : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmPitWindows(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmPitWindows() override;

    // One refresh of the table and the picture; a refresh already running is not entered again.
    void UpdatePitStops();
    // The timer's step: a window on screen refreshes, with the timer held off meanwhile.
    void UpdateDisplay();
    // The display refresh's step: nothing while the window's own timer runs.
    void RefreshPitStops();
    // Titles and column widths of the table.
    void DrawPitStopTitles();
    // "Show All Cars" clicked: the table falls back to one row until the next refresh.
    void toggleMenuItem();

    // The fuel corrections of the live cars; the next refresh shows their result.
    void RecalculatePitWindows();
    // With prompt the minimum pit-lane time is asked for first (the menu); the setup dialog
    // calls it without, after storing the setting.
    void SetMinimumPitStopTime(bool prompt);
    void DeletePitStop();
    void mnuDeleteLastPitStopsClick();
    // A mouse release on the table's cell (grid rows: 0 is the title row): remembered, and a
    // left click on a car's number, name or fuel asks for the fuel in the car.
    void setActiveCellFuelInCar(int32_t row, int32_t column, Qt::MouseButton button);
    // The table's double click: the default tank into the setup window's Pit Stops page.
    void SetFuelEconomy();
    void SetFont();
    // The end of a docking or floating: the window's section is saved.
    void FormEndDock();

    int32_t ActiveRow = -1;
    int32_t ActiveCol = -1;

    QTableView *table() const { return grid(); }
    QTimer *displayTimer() const { return m_timer; }
    QWidget *picture() const { return m_picture; }
    const QImage &pictureImage() const { return m_image; }
    const PitWindowsPicture &lastPicture() const { return m_lastPicture; }
    const CellTable &cells() const { return m_table.Cells; }
    // Where a car's missing fuel figures come from; the program reads "FuelEconomy.ini".
    void setFuelEconomySource(FuelEconomySource source) { m_fuelEconomy = std::move(source); }

protected:
    void compute() override { UpdatePitStops(); }
    void clearSession() override;
    void windowSetUp() override;
    void layoutColumns() override { DrawPitStopTitles(); }
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The table's row height follows the window's (the driver mode doubles it where it fits),
    // and the window takes the main window's colour.
    void resizeEvent(QResizeEvent *event) override;

private:
    bool checked(const QString &name) const;
    PitWindowsOptions options() const;
    PitWindowsSettings settings() const;
    void addItems();
    void showCells();
    void setRowHeight();
    void paintPicture();
    QString numberInRow(int32_t row) const;

    QSplitter *m_splitter = nullptr;
    QWidget *m_picture = nullptr;
    QTimer *m_timer = nullptr;
    QImage m_image;
    PitWindowsTable m_table;
    PitWindowsPicture m_lastPicture;
    FuelEconomySource m_fuelEconomy;
    TColor m_alternateTire = Colors::Red;
    bool m_updating = false;
};

// Registers the pit windows as the start-up window "TfrmPitWindows". Call once, before the
// start-up windows are made.
void AttachPitWindows(TfrmMain &main, WindowRegistry &registry);

// The display refresh's pit-window step (MainWindowHooks::refreshPitStops).
void RefreshPitWindows(TfrmMain &main);

} // namespace vantrel
