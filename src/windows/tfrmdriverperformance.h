#pragma once

#include "analysis/monitors/driverperformance.h"
#include "windows/analysiswindow.h"

#include <QStringList>

class QMenu;

namespace vantrel {

class WindowRegistry;
class WorkTableGrid;

// The driver performance report (form "frmDriverPerformance", caption "Driver Performance"):
// one row per driver and car of the chosen cars, with laps, green laps, the fastest lap and the
// averages of the fastest A and B laps. The stints name the drivers, the cars' sorted laps give
// the times (DriverPerformanceRows under InputLock); the rows go into an in-memory table the
// work-table grid shows, sorted by title clicks, painted without the lock. It refreshes when
// shown and on Refresh. One instance, made at start-up and owned by the main window; main
// thread only.
class TfrmDriverPerformance : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmDriverPerformance(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmDriverPerformance() override;

    WorkTableGrid *work() const { return m_work; }
    const QStringList &carList() const { return CarList; }

    void BuildCarList();
    void RefreshReport();
    // An option item changed: the car list is rebuilt, a rating's check kept in the driver
    // store, the settings saved and the report made anew.
    void toggleMenuItem(QAction *sender);
    void UpdateCarList();
    void SetLapsToCompare();
    void ResetColumns();

    double CountA = 3;
    double CountB = 10;

protected:
    void compute() override;
    void loadOwnKeys(const IniFile &ini, const QString &section) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;

private:
    void addItems();
    bool checked(const QString &name) const;
    // The rating's item of "Driver Ratings", made on first sight.
    QAction *ratingItem(const QString &rating);
    void dropTable();
    DriverCellOptions cellOptions() const;

    WorkTableGrid *m_work = nullptr;
    QMenu *m_ratings = nullptr;
    QMenu *m_classes = nullptr;
    QStringList CarList;
    bool m_tableMade = false;
};

// Registers the report as the start-up window "TfrmDriverPerformance". Call once, before the
// start-up windows are made.
void AttachDriverPerformance(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
