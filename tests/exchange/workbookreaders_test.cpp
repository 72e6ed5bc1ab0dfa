/*
 * Drives the export window with the restored demo race and checks the written workbooks through a
 * second program instead of through the code that wrote them. One template is used twice, as
 * written here and as saved again by soffice, and each version is copied into a team workbook and
 * a reports workbook that the window fills. soffice then turns the filled workbooks into CSV
 * files, which the helpers parse into cells by row and column. The expected values come from the
 * model, copied into plain structs under its lock after both export rounds, so the comparisons
 * need no lock. The order matters: the car number is fetched first, then come the exports, the
 * facts, the conversion and the checks.
 */
#include "../shell/offlinewindow.h"
#include "../windows/mainwindowtest.h"
#include "exchange/tfrmexcelinterface.h"
#include "model/sessionmodel.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "support/xlsxtemplate.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The cells of one sheet as the spreadsheet program computed them, read from its CSV.
using SheetCells = std::vector<QStringList>;

// Walks the text once with a single flag for being inside quotes, where commas and line breaks
// belong to the cell. The line "a ""b""",2 gives the cells a "b" and 2. A row is stored when its
// line feed is met, and a file that cannot be opened gives no rows, which the caller reports as an
// empty sheet.
SheetCells readCsv(const QString &fileName)
{
    SheetCells rows;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote stands for one quote character, so the second is consumed here by
            // advancing i. This test has to come before the one for a single quote, which would
            // end the cell too early.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                cell += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\n') {
            // An empty line still becomes a row with one empty cell, which keeps the row numbers
            // equal to those of the sheet.
            rows.push_back(row << cell);
            row.clear();
            cell.clear();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    return rows;
}

// The cell at a 1-based row and column; empty beyond the sheet's cells.
QString at(const SheetCells &sheet, int row, int column)
{
    // The row is tested first because the column test reads sheet[row - 1]; row 0 would otherwise
    // index before the first row.
    if (row < 1 || size_t(row) > sheet.size() || column < 1 || column > sheet[row - 1].size())
        return {};
    return sheet[row - 1].at(column - 1);
}

// Text that is no number, an empty cell included, becomes NaN. NaN equals nothing and lies near
// nothing, so the EXPECT_EQ and EXPECT_NEAR checks fail on it and a missing value cannot pass as
// zero.
double number(const SheetCells &sheet, int row, int column)
{
    bool ok = false;
    const double value = at(sheet, row, column).toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

// What the model holds for the checks, read under the lock once the exports ran.
struct ModelFacts
{
    // One timed lap with its times already converted to seconds; lap is the index in the car's
    // LapList and also fixes the sheet row, which is lap + 1.
    struct Lap
    {
        int32_t lap = 0;
        double seconds = 0;
        double elapsed = 0;
        int32_t rank = 0;
        QString driver;
    };
    QString teamNumber;
    std::vector<Lap> teamLaps;
    QString carNumber; // the lap-time list's car
    std::vector<Lap> carLaps;
    // One line of a ranking. A car without a time is kept too, with its raw value converted like
    // the others, since the sheets are expected to list it.
    struct Ranked
    {
        QString number;
        QString lastName;
        double seconds = 0;
    };
    std::vector<Ranked> fastLap; // in ranking order
    std::vector<Ranked> theoretical;
};

// The export window of the program started offline, the demo race restored, a name with control
// characters in the field; every writer runs into workbooks made from one template.
class WorkbookReaders : public test::MainWindowTest
{
protected:
    // The question and message handlers are in place before the window is built, so questions are
    // answered in code and messages are collected for exportInto to check. The model is locked
    // only after the demo race is restored, for the changes to its names.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachExcelInterface(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        window
            = qobject_cast<TfrmExcelInterface *>(m_window->startupWindow(u"frmExcelInterface"_s));
        ASSERT_NE(window, nullptr);
        restoreDemoRace();
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        // The tests use the competitors 0 and 1 and change lap 2 of the first, so a race too small
        // for that stops here and not at a bad index.
        ASSERT_GT(m.LiveCompetitors.length(), 5);
        m.TeamCarInfo = m.LiveCompetitors[0];
        ASSERT_GT(m.TeamCarInfo.Laps, 5);
        // A vertical tab and a control character in a name, as a results file may bring them.
        m.LiveCompetitors[1].LastName = u"Lind"_s + QChar(0x0B) + u"qvist"_s + QChar(0x01);
        // The driver of lap 2 must come back from the team sheet as AnnLee, the form readable()
        // gives.
        m.TeamCarInfo.LapList[2].Driver = u"Ann"_s + QChar(0x0B) + u"Lee"_s;
    }

    // Finds a widget by its object name and records a failure with that name when there is none,
    // so a renamed control can be told from the test output.
    template<typename T> T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }

    // The lap-time list has a grid row per car, reached by position because its widgets are not
    // looked up by name. A missing grid, an empty position or a widget of another type gives null
    // without a recorded failure.
    template<typename T> T *lapTimesAt(int row, int column) const
    {
        auto *grid = window->findChild<QGridLayout *>(u"grdLapTimes"_s);
        QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr;
        return item ? qobject_cast<T *>(item->widget()) : nullptr;
    }

    // Sends one report to the named sheet, starting at its top left cell. The row and column
    // numbers in the checks rely on that A1.
    void report(const QString &sheetBox, const QString &cellEdit, const QString &sheet)
    {
        child<QComboBox>(sheetBox)->setCurrentText(sheet);
        child<QLineEdit>(cellEdit)->setText(u"A1"_s);
    }

    // The team live export, the lap-time list's car and every report, each into its own copy
    // of the template.
    void exportInto(const QString &teamFile, const QString &reportFile)
    {
        child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(teamFile);
        child<QPushButton>(u"btnLoadLiveWorkbook"_s)->click();
        child<QComboBox>(u"cbxLapSheet"_s)->setCurrentText(u"Team"_s);
        window->ApplySheettoAllTeams();
        child<QLineEdit>(u"edtLapCell"_s)->setText(u"A1"_s);
        window->AutoPopulateCells();
        for (const QString &box : {u"ckPitStatus"_s, u"ckPitInTime"_s, u"ckPitOutTime"_s})
            child<QCheckBox>(box)->setChecked(true);
        // The same window serves both rounds. In the second the car is already listed, and adding
        // it again would put a second entry in the list, while the code below works with grid row
        // 1 and settings entry 0.
        if (window->LapTimeExportSettings().empty()) {
            window->AddCarToList(facts.carNumber);
            lapTimesAt<QCheckBox>(1, 0)->setChecked(true);
        }
        lapTimesAt<QComboBox>(1, 1)->setCurrentText(u"Cars"_s);
        // Both counters remember how far the last export came. They go back to zero so that the
        // second round writes the laps from the start into its new workbook instead of carrying on
        // after the first round's last lap.
        window->LastLapUpdated = 0;
        window->LapTimeExportSettings()[0].LastLapUpdated = 0;
        window->show();
        // setChecked signals only a change of state, so the box is cleared first to make sure that
        // checking it is a change.
        child<QCheckBox>(u"ckLiveUpdate"_s)->setChecked(false);
        child<QCheckBox>(u"ckLiveUpdate"_s)->setChecked(true);
        // Calls the update directly, so the test does not depend on when a timer would fire; the
        // window title then tells that the update ran through.
        window->LiveUpdateCheck();
        EXPECT_TRUE(window->windowTitle().startsWith(u"Update took "_s))
            << qPrintable(window->windowTitle());
        // Live updating ends before the reports are written, leaving the team workbook as the
        // update above left it.
        child<QCheckBox>(u"ckLiveUpdate"_s)->setChecked(false);

        child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
        child<QPushButton>(u"btnLoadReportWorkbook"_s)->click();
        child<QCheckBox>(u"cbxSn"_s)->setChecked(true);
        child<QCheckBox>(u"ckSpeed"_s)->setChecked(true);
        report(u"cbxFastLapSheet"_s, u"edtFastLapCell"_s, u"Fast"_s);
        report(u"cbxtheoreticalSheet"_s, u"edtTheoreticalCell"_s, u"Theory"_s);
        report(u"cbxBestLapSectorsSheet"_s, u"edtBestLapSectorsCell"_s, u"BestLap"_s);
        report(u"cbxBestSectorsSheet"_s, u"edtBestSectorsCell"_s, u"Sectors"_s);
        report(u"cbxTowReportsSheet"_s, u"edtTowReportsCell"_s, u"Tow"_s);
        report(u"cbxStintReportSheet"_s, u"edtStintReportCell"_s, u"Stint"_s);
        report(u"cbxSectorAverageSheet"_s, u"edtSectorAverageCell"_s, u"Average"_s);
        child<QPushButton>(u"btnExportAll"_s)->click();
        child<QPushButton>(u"btnExportTowReports"_s)->click();
        child<QPushButton>(u"btnStintReport"_s)->click();
        child<QPushButton>(u"btnExportSectorAverages"_s)->click();
        auto *log = child<QPushButton>(u"btnExportSectorTimesLog"_s);
        log->click();
        // The sector times log may still be running after the click. Its button reading Export
        // again marks the end, and qWaitFor keeps handling events meanwhile, for at most 120000
        // ms, which is two minutes.
        EXPECT_TRUE(QTest::qWaitFor([log] { return log->text() == u"Export"_s; }, 120000));
        // The comparison is with the whole list, so an additional message, such as an error from
        // one of the exports, fails here. The list is then cleared for the next round.
        EXPECT_EQ(messages, QStringList {u"Export Complete. Continue."_s});
        messages.clear();
    }

    // Copies what the checks need while holding the lock. It runs after both rounds, so the
    // workbooks of both producers are compared with the same facts.
    void readFacts()
    {
        const QMutexLocker locked(&lock());
        const SessionModel &m = model();
        // Model times are whole numbers with 1000 * TimeUnit steps to a second: with TimeUnit 1 a
        // time of 90997 is 90.997 s. The lower limit of 1 keeps a unit of zero from causing a
        // division by zero.
        const double unit = 1000.0 * std::max(m.LiveSessionInfo.TimeUnit, 1);
        const auto lapsOf = [&](const TCompetitorInfo &car) {
            std::vector<ModelFacts::Lap> laps;
            // Lap numbers start at 1, so entry 0 is passed over, and the loop stays within both
            // the list and the laps driven. Laps without a time are left out, but the others keep
            // their own number and so their row.
            for (int64_t n = 1; n < car.LapList.length() && n <= car.Laps; ++n) {
                const TLapTimes &lap = car.LapList[n];
                if (lap.LapTime > 0)
                    laps.push_back({int32_t(n), double(lap.LapTime) / unit,
                        double(lap.ElapsedTime) / unit, lap.Rank, lap.Driver});
            }
            return laps;
        };
        facts.teamNumber = m.TeamCarInfo.Number;
        facts.teamLaps = lapsOf(m.TeamCarInfo);
        facts.carNumber = m.LiveCompetitors[1].Number;
        facts.carLaps = lapsOf(m.LiveCompetitors[1]);
        // The rankings as the times give them: fastest first, no time last, ties in entry order.
        const auto ranking = [&](auto timeOf) {
            // Sorts indexes and not the cars. Times of 91000, 0, 90500 and 91000 give the order 2,
            // 0, 3, 1: the missing time is treated as the largest value, and the stable sort keeps
            // the equal cars 0 and 3 in entry order.
            std::vector<int64_t> order(size_t(m.LiveCompetitors.length()));
            std::iota(order.begin(), order.end(), 0);
            const auto key = [&](int64_t c) {
                const int64_t t = timeOf(m.LiveCompetitors[c]);
                return t > 0 ? t : std::numeric_limits<int64_t>::max();
            };
            std::stable_sort(
                order.begin(), order.end(), [&](int64_t a, int64_t b) { return key(a) < key(b); });
            std::vector<ModelFacts::Ranked> ranked;
            for (int64_t c : order) {
                const TCompetitorInfo &car = m.LiveCompetitors[c];
                ranked.push_back({car.Number, car.LastName, double(timeOf(car)) / unit});
            }
            return ranked;
        };
        facts.fastLap
            = ranking([](const TCompetitorInfo &car) { return int64_t(car.BestLap.LapTime); });
        facts.theoretical
            = ranking([](const TCompetitorInfo &car) { return int64_t(car.OptimalLap.LapTime); });
    }

    TfrmExcelInterface *window = nullptr;
    QStringList messages;
    ModelFacts facts;
};

// A name with its control characters left out, as the workbook holds it.
QString readable(const QString &name)
{
    QString kept;
    for (const QChar c : name) {
        // Everything below the space character goes, tabs and line breaks included, and nothing
        // takes its place: the name set in SetUp for competitor 1 becomes Lindqvist.
        if (c.unicode() >= 0x20)
            kept += c;
    }
    return kept;
}

// Seconds from a cell as the spreadsheet program shows it: a time ("00:01:30.9970") or a number.
double seconds(const SheetCells &sheet, int row, int column)
{
    const QStringList fields = at(sheet, row, column).split(u':');
    if (fields.size() == 1)
        return number(sheet, row, column);
    // Each further field multiplies what came before by 60, so 00:01:30.9970 goes from 0 to 1 to
    // 90.997. One unreadable field makes the whole result NaN.
    double value = 0;
    for (const QString &field : fields) {
        bool ok = false;
        value = value * 60 + field.toDouble(&ok);
        if (!ok)
            return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

TEST_F(WorkbookReaders, ExportsReadBackInTheSpreadsheetProgramFromTemplatesOfTwoProducers)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
    const QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkpath(u"lo"_s) && dir.mkpath(u"csv"_s));
    const QString ours = dir.filePath(u"template.xlsx"_s);
    ASSERT_TRUE(test::WriteExportTemplate(ours));
    QTemporaryDir profile;
    // A profile of its own keeps this run apart from the user's settings and from an soffice that
    // is already open, which could otherwise take over the request.
    const QString profileArgument = u"-env:UserInstallation=file://"_s + profile.path();
    // The same template saved by the spreadsheet program itself.
    QProcess save;
    // The converted file keeps its base name, so it needs the separate folder lo to stand beside
    // the first template.
    save.start(soffice,
        {profileArgument, u"--headless"_s, u"--convert-to"_s, u"xlsx:Calc MS Excel 2007 XML"_s,
            u"--outdir"_s, dir.filePath(u"lo"_s), ours});
    ASSERT_TRUE(save.waitForFinished(vantrel::test::ProcessDeadlineMs));
    const QString theirs = dir.filePath(u"lo/template.xlsx"_s);
    ASSERT_TRUE(QFile::exists(theirs)) << save.readAllStandardError().constData();

    {
        // exportInto needs the number of the listed car before readFacts has run. The inner block
        // gives the lock back before the exports start.
        const QMutexLocker locked(&lock());
        facts.carNumber = model().LiveCompetitors[1].Number;
    }
    const QStringList producers {u"ours"_s, u"theirs"_s};
    QStringList written;
    for (const QString &producer : producers) {
        const QString from = producer == u"ours" ? ours : theirs;
        const QString team = dir.filePath(producer + u"-team.xlsx"_s);
        const QString reports = dir.filePath(producer + u"-reports.xlsx"_s);
        // Each export gets a fresh copy, so the two templates stay unchanged. QFile::copy refuses
        // to overwrite, which is why the names carry the producer.
        ASSERT_TRUE(QFile::copy(from, team) && QFile::copy(from, reports));
        exportInto(team, reports);
        written << team << reports;
    }
    readFacts();
    // With the variable set, the filled workbooks are also kept outside the temporary folder for a
    // look by hand; a copy that fails does not affect the test.
    if (const QString grabs = qEnvironmentVariable("VANTREL_GRAB_DIR"); !grabs.isEmpty()) {
        for (const QString &file : written)
            QFile::copy(file, QDir(grabs).filePath(QFileInfo(file).fileName()));
    }

    // Every sheet of every file, each cell as the program shows it.
    QProcess convert;
    // The options have to suit readCsv and the lookup below: commas, double quotes, and a separate
    // file for each sheet, named after workbook and sheet, such as ours-team-Team.csv.
    convert.start(soffice,
        QStringList {profileArgument, u"--headless"_s, u"--convert-to"_s,
            u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"_s,
            u"--outdir"_s, dir.filePath(u"csv"_s)}
            + written);
    ASSERT_TRUE(convert.waitForFinished(vantrel::test::ProcessDeadlineMs));

    for (const QString &producer : producers) {
        SCOPED_TRACE(producer.toStdString());
        // Loads one sheet of the current producer and looks through its cells for error values.
        // These are expectations and not assertions, so one bad sheet does not keep the others
        // from being checked.
        const auto sheet = [&](const QString &file, const QString &name) {
            const SheetCells cells = readCsv(
                dir.filePath(u"csv/"_s + producer + u'-' + file + u'-' + name + u".csv"_s));
            EXPECT_FALSE(cells.empty())
                << qPrintable(file + u'-' + name) << convert.readAllStandardError().constData();
            // No cell the spreadsheet program could not compute.
            for (const QStringList &row : cells) {
                for (const QString &cell : row)
                    EXPECT_FALSE(cell.startsWith(u'#') || cell.startsWith(u"Err:"_s))
                        << qPrintable(name + u": "_s + row.join(u','));
            }
            return cells;
        };

        // The team sheet: a row per lap, every value a number where the model has one; the
        // template's average over the lap-time column is the average lap.
        const SheetCells team = sheet(u"team"_s, u"Team"_s);
        EXPECT_EQ(at(team, 1, 1), u"LAP"_s);
        double sum = 0;
        for (const ModelFacts::Lap &lap : facts.teamLaps) {
            // Row 1 holds the headings, so lap 1 stands in row 2.
            const int row = 1 + lap.lap;
            SCOPED_TRACE(lap.lap);
            EXPECT_EQ(number(team, row, 1), lap.lap);
            if (!lap.driver.isEmpty()) {
                EXPECT_EQ(at(team, row, 2), readable(lap.driver));
            }
            // The time cells show four decimals, so half a step of the last one, 0.00005 s, is the
            // largest rounding difference.
            EXPECT_NEAR(seconds(team, row, 3), lap.seconds, 5e-5);
            EXPECT_NEAR(seconds(team, row, 5), lap.elapsed, 5e-5);
            if (lap.rank > 0) {
                EXPECT_EQ(number(team, row, 7), lap.rank);
            }
            sum += lap.seconds;
        }
        ASSERT_FALSE(facts.teamLaps.empty());
        // If the last timed lap is 20, it stands in row 21 and row 22 must be empty.
        EXPECT_EQ(at(team, 2 + facts.teamLaps.back().lap, 1), QString()); // no row beyond
        // The template shows it with three decimals.
        EXPECT_NEAR(seconds(team, 1, 22), sum / double(facts.teamLaps.size()), 5e-4);

        // The lap-time sheet of the listed car, under the template's own headings.
        const SheetCells cars = sheet(u"team"_s, u"Cars"_s);
        EXPECT_EQ(at(cars, 1, 3), u"Time"_s);
        for (const ModelFacts::Lap &lap : facts.carLaps) {
            const int row = 1 + lap.lap;
            EXPECT_EQ(at(cars, row, 1), facts.carNumber);
            EXPECT_EQ(number(cars, row, 2), lap.lap);
            EXPECT_NEAR(seconds(cars, row, 3), lap.seconds, 5e-5);
            EXPECT_NEAR(seconds(cars, row, 7), lap.elapsed, 5e-5);
            EXPECT_EQ(number(cars, row, 8), lap.rank);
        }

        // The rankings: every car, in the order of the times, its Delta computed.
        const auto ranking = [&](const QString &name, const std::vector<ModelFacts::Ranked> &order,
                                 int timeColumn) {
            const SheetCells cells = sheet(u"reports"_s, name);
            // An assertion in a lambda leaves only the lambda, so a ranking that is too short is
            // skipped here and the next one is still checked.
            ASSERT_GE(cells.size(), order.size() + 1) << qPrintable(name);
            for (size_t p = 1; p <= order.size(); ++p) {
                const ModelFacts::Ranked &car = order[p - 1];
                const int row = int(p) + 1;
                SCOPED_TRACE((name + u" P"_s + QString::number(p)).toStdString());
                EXPECT_EQ(number(cells, row, 1), double(p));
                EXPECT_EQ(at(cells, row, 2), car.number);
                EXPECT_EQ(at(cells, row, 3), readable(car.lastName));
                EXPECT_NEAR(number(cells, row, timeColumn), car.seconds, 1e-9);
                // Delta stands right after the time and is measured from the first car, so it is 0
                // in row 2. For a car whose time is 0 the same formula expects the leader's time
                // with a minus sign.
                EXPECT_NEAR(
                    number(cells, row, timeColumn + 1), car.seconds - order.front().seconds, 1e-6);
            }
        };
        ranking(u"Fast"_s, facts.fastLap, 5);
        ranking(u"Theory"_s, facts.theoretical, 4);
        // For these reports the test asks only that the sheet has cells and none of them shows an
        // error; their values are not compared.
        for (const QString &name : {u"BestLap"_s, u"Sectors"_s, u"Tow"_s, u"Stint"_s, u"Average"_s})
            sheet(u"reports"_s, name);
    }
}

} // namespace
} // namespace vantrel
