#pragma once

// The controls and tables that the files of the spreadsheet export window share: the pages are
// built in one file and read by the team export, the reports and the lap-time sheets.

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class QWidget;

namespace vantrel::excelpages {

// A sheet drop-down that refills its list from the workbook before it opens.
class SheetDropDown : public QComboBox
{
public:
    SheetDropDown(const QString &name, std::function<void()> beforeOpening, QWidget *parent);

    void showPopup() override;

private:
    std::function<void()> m_beforeOpening;
};

// A path edit that chooses its file on a double click.
class WorkbookPathEdit : public QLineEdit
{
public:
    WorkbookPathEdit(const QString &name, std::function<void()> onDoubleClick, QWidget *parent);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onDoubleClick;
};

struct TeamPageField
{
    const char16_t *check;
    const char16_t *caption;
    bool on;
    const char16_t *sheet;
    bool refills;
    const char16_t *cell;
    const char16_t *initialCell;
};

// The nineteen fields of the team live export, top to bottom.
inline constexpr TeamPageField TeamFields[] = {
    {u"ckLap", u"Lap", true, u"cbxLapSheet", true, u"edtLapCell", u"A1"},
    {u"ckDriver", u"Driver", true, u"cbxDriverSheet", true, u"edtDriverCell", u"B1"},
    {u"ckLapTime", u"Lap Time", true, u"cbxLapTimeSheet", true, u"edtLapTimeCell", u"C1"},
    {u"ckTrackStatus", u"Track Status", true, u"cbxTrackStatusSheet", true, u"edtTrackStatusCell",
        u"D1"},
    {u"ckElapsedTime", u"Elapsed Time", true, u"cbxElapsedTimeSheet", true, u"edtElapsedTimeCell",
        u"E1"},
    {u"ckTOD", u"TOD", true, u"cbxTODSheet", true, u"edtTODCell", u"F1"},
    {u"ckPIC", u"Position", true, u"cbxPICSheet", true, u"edtPICCell", u"G1"},
    {u"ckDiff", u"Diff", true, u"cbxDiffSheet", true, u"edtDiffCell", u"H1"},
    {u"ckGapBehind", u"Gap Behind", true, u"cbxGAPBehindSheet", true, u"edtGAPBehindCell", u"I1"},
    {u"ckGapAhead", u"Gap Ahead", true, u"cbxGAPAheadSheet", true, u"edtGAPAheadCell", u"J1"},
    {u"ckTopSpeed", u"Top Speed", true, u"cbxTopSpeedSheet", true, u"edtTopSpeedCell", u"K1"},
    {u"ckStatus", u"S/F Status", true, u"cbxStatusSheet", true, u"edtStatusCELL", u"L1"},
    {u"ckTeamLapsDown", u"Laps Down", true, u"cbxTeamLapsDownSheet", true, u"edtTeamLapsDownCell",
        u"M1"},
    {u"ckTeamDiffOnTrack", u"Diff On Track", true, u"cbxTeamGapOnTrackSheet", true,
        u"edtTeamGapOnTrackCell", u"N1"},
    {u"ckP2P", u"P2P", true, u"cbxP2PSheet", true, u"edtP2PCell", u"O1"},
    {u"ckTire", u"Tire Type", true, u"cbxTireSheet", true, u"edtTireCell", u"P1"},
    {u"ckPitStatus", u"Pit Lap (0/1)", false, u"cbxPitStatusSheet", false, u"edtPitStatusCELL",
        u"Q1"},
    {u"ckPitInTime", u"Pit In Time", false, u"cbxPitInTimeSheet", false, u"edtPitInTimeCELL",
        u"R1"},
    {u"ckPitOutTime", u"Pit Out Time", false, u"cbxPitOutTimeSheet", false, u"edtPitOutTimeCELL",
        u"S1"},
};

struct ReportRow
{
    const char16_t *caption;
    const char16_t *sheet; // null: the row has no drop-down
    const char16_t *cell;
    const char16_t *button;
    bool visible;
};

inline constexpr ReportRow ReportRows[] = {
    {u"Fast Lap Ranking", u"cbxFastLapSheet", u"edtFastLapCell", u"btnExportFastLap", true},
    {u"Theoretical Ranking", u"cbxtheoreticalSheet", u"edtTheoreticalCell", u"btnExporttheoretical",
        true},
    {u"Track Map", u"cbxTrackMapSheet", u"edtTrackmapCell", u"btnExportTrackMap", false},
    {u"Best Lap Sectors", u"cbxBestLapSectorsSheet", u"edtBestLapSectorsCell",
        u"btnExportBestLapSectors", true},
    {u"Best Sectors", u"cbxBestSectorsSheet", u"edtBestSectorsCell", u"btnExportBestSectors", true},
    {u"Tow Reports", u"cbxTowReportsSheet", u"edtTowReportsCell", u"btnExportTowReports", true},
    {u"Stint Lap Times Report", u"cbxStintReportSheet", u"edtStintReportCell", u"btnStintReport",
        true},
    {u"Sector Average", u"cbxSectorAverageSheet", u"edtSectorAverageCell",
        u"btnExportSectorAverages", true},
    {u"Sector Times Log", nullptr, u"edtSectorTimesLogCell", u"btnExportSectorTimesLog", true},
};

// The reports "Export All" runs, in its order.
inline constexpr const char16_t *ExportAllButtons[] = {u"btnExportFastLap", u"btnExporttheoretical",
    u"btnExportBestLapSectors", u"btnExportBestSectors"};

QCheckBox *makeCheck(const QString &name, const QString &caption, bool on, QWidget *parent);
QLineEdit *makeEdit(const QString &name, const QString &text, QWidget *parent);
QLabel *makeLabel(const QString &name, const QString &caption, QWidget *parent);
QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent);

// The drop-downs placed on a page, reference first when it is one of them.
QList<QComboBox *> dropDownsOf(QWidget *page);

} // namespace vantrel::excelpages
