#include "csvimporterfixture.h"

using namespace Qt::StringLiterals;

namespace vantrel {
using namespace test_csvimporter;
namespace {

TEST_F(CsvImporterWindow, ShowsTheInstructionsAndItsControls)
{
    window->show();
    EXPECT_EQ(window->windowTitle(), u"Import Quennel files"_s);
    const QStringList lines = memo();
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.first(), u"Quennel Import Module."_s);
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[11], u"5. Apply to finalize values."_s);
    EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(u"btnApply"_s)->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(u"cbxPitStops"_s)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(u"cbxLaps"_s)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(u"cbxCrossings"_s)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(u"cbxRaceRank"_s)->isChecked());
    EXPECT_EQ(window->openDialogTitle(), u"Load Sections-Detail file"_s);
    window->resize(680, 475);
    const auto *memoBox = child<QPlainTextEdit>(u"mmoOutput"_s);
    EXPECT_EQ(memoBox->y() + memoBox->height(), 475 - 15);
}

TEST_F(CsvImporterWindow, ImportCommandOpensItAtThePlaybackFolderWithTheTimersHeld)
{
    m_window->settings().PlaybackPath = m_dir.path();
    TfrmCarTracker *map = InstallTrackMaps(*m_window);
    ASSERT_NE(map, nullptr);
    map->displayTimer().start(1000);
    bool parseRunning = true;
    bool mapDrawing = true;
    QTimer::singleShot(0, window, [this, map, &parseRunning, &mapDrawing] {
        parseRunning = m_window->tmrProcessInput().enabled();
        mapDrawing = map->displayTimer().isActive();
        answer.reset(); // the user cancels the file dialog
        window->ProcessUnicode();
        window->reject();
    });
    m_window->openCommands().Import();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].folder, m_dir.path());
    EXPECT_EQ(prompts[0].filter, u"CSV File|*.csv|All Files|*.*"_s);
    EXPECT_EQ(prompts[0].title, u"Load Sections-Detail file"_s);
    EXPECT_FALSE(parseRunning);
    EXPECT_FALSE(mapDrawing);
    EXPECT_TRUE(map->displayTimer().isActive()); // laid out again, drawing again
    EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
}

TEST_F(CsvImporterWindow, UnknownReportEmptiesNothing)
{
    window->show();
    const QString file = report(u"Other.csv"_s, {u"Some,Other,Header"_s, u"1,2,3"_s});
    process(file);
    EXPECT_EQ(messages, QStringList {u"Could not identify Report Type"_s});
    EXPECT_EQ(memo(), (QStringList {u"Some,Other,Header"_s, u"1,2,3"_s}));
    EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
    EXPECT_EQ(child<QLineEdit>(u"edtFilename"_s)->text(), file);
    EXPECT_EQ(m_window->settings().PlaybackPath, m_dir.path());
}

TEST_F(CsvImporterWindow, ATypedFileNameIsWhereTheDialogStarts)
{
    window->show();
    QDir(m_dir.path()).mkpath(u"reports"_s);
    const QString typed = QDir(m_dir.path()).filePath(u"reports/Results-Detail.csv"_s);
    QTest::keyClicks(child<QLineEdit>(u"edtFilename"_s), typed);
    answer.reset(); // the user cancels the dialog
    child<QPushButton>(u"btnProcess"_s)->click();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].fileName, typed);
    EXPECT_EQ(prompts[0].folder, QDir(m_dir.path()).filePath(u"reports"_s));

    // The name a run shows there is no typing: the dialog offers the next report's name.
    const QString file = report(u"Race Session-Detail.csv"_s,
        {u"EventName,TrackName,RunName,StartTime,RunType,No,LastName,TeamName,Equipment,License,"
         u"StartPosition"_s,
            u"Race,Speedway,Final,0,R,7,\"Lee, Ann\",Team A,X/H/,,2"_s});
    process(file);
    prompts.clear();
    answer.reset();
    child<QPushButton>(u"btnProcess"_s)->click();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(QFileInfo(prompts[0].fileName).fileName(), u"Race Sections-RawData.csv"_s);
}

TEST_F(CsvImporterWindow, SessionDetailClosesWithItsTextsAndRaceRankByRunType)
{
    window->show();
    QAction *connectItem = m_window->menus().item(u"mnuConnecttoTimingScoring"_s);
    ASSERT_NE(connectItem, nullptr);
    {
        const QSignalBlocker quiet(connectItem);
        connectItem->setChecked(true);
    }
    struct RunTypeCase
    {
        QString runType;
        bool raceRank;
    };
    for (const RunTypeCase &c :
        {RunTypeCase {u"R"_s, true}, RunTypeCase {u"r"_s, false}, RunTypeCase {u"Race"_s, false}}) {
        const QString file = report(u"Event Session-Detail.csv"_s,
            {ImporterSessionHeader,
                u"GP,Speedway,Race,0,%1,7,\"Smith, John\",Team,X/H/,,1"_s.arg(c.runType)});
        process(file);
        EXPECT_EQ(child<QCheckBox>(u"cbxRaceRank"_s)->isChecked(), c.raceRank)
            << qPrintable(c.runType);
        EXPECT_EQ(child<QLabel>(u"labSessionCode"_s)->text(), c.runType);
        const QString caption
            = u"Session-Detail Report processed. Process Sections-RawData next."_s;
        EXPECT_EQ(window->windowTitle(), caption);
        const QStringList lines = memo();
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[0], file + u" processed."_s);
        EXPECT_EQ(lines[1], caption);
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[3], QString());
        EXPECT_EQ(lines[4], ImporterSessionHeader);
        EXPECT_TRUE(child<QPushButton>(u"btnApply"_s)->isEnabled());
        EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
        EXPECT_EQ(window->openDialogTitle(), u"Load Sectionss-RawData file"_s);
        EXPECT_EQ(window->openDialogFileName(), m_dir.filePath(u"Event Sections-RawData.csv"_s));
    }
    EXPECT_FALSE(connectItem->isChecked()); // Process File dropped the live connection
    const QMutexLocker lock(&m_window->session().input().InputLock);
    EXPECT_EQ(model().LiveCompetitors.length(), 1);
    EXPECT_EQ(model().LiveCompetitors[0].Engine, u"Honda"_s);
}

TEST_F(CsvImporterWindow, PassingsAndResultsCloseWithTheirTexts)
{
    window->show();
    struct ClosingCase
    {
        QString file, header, caption, dialogTitle, dialogFile;
        bool applyEnabled;
    };
    const QString passings = m_dir.filePath(u"R Passings-RawData.csv"_s);
    const QString results = m_dir.filePath(u"R Passings-RawData Results.csv"_s);
    const ClosingCase cases[] {
        {passings,
            u"CarNumber,FirstName,LastName,TimelineName,PassingTime,ElapsedTime,Pit,Lap,"
            u"LeaderLap,Flag,PassingTOD"_s,
            u"Passings-Detail Report processed. Apply Analysis."_s, u"Apply "_s,
            m_dir.filePath(u"R Sections-RawData.csv"_s), false},
        // Results leave the file name as it was and only change the title.
        {results,
            u"Position,CarNumber,LastName,FirstName,CET,StartPosition,Laps,Difference,GapRace,"
            u"BestLap,BestLapTime,BestSpeed,AvgSpeed,PitStops,LastPitLap,SincePit,Comment"_s,
            u"Results-Detail Report processed. Apply Import next."_s,
            u"Load Sections-Detail file"_s, results, true},
    };
    for (const ClosingCase &c : cases) {
        process(report(QFileInfo(c.file).fileName(), {c.header}));
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(memo(),
            (QStringList {c.file + u" processed."_s, c.caption, QString(), QString(), c.header}));
        EXPECT_EQ(window->openDialogTitle(), c.dialogTitle);
        EXPECT_EQ(window->openDialogFileName(), c.dialogFile);
        EXPECT_EQ(child<QPushButton>(u"btnApply"_s)->isEnabled(), c.applyEnabled);
        EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
    }
    const QMutexLocker lock(&m_window->session().input().InputLock);
    EXPECT_EQ(model().LiveSessionInfo.StartTime, -1);
}

TEST_F(CsvImporterWindow, SectionsReportFillsTheSession)
{
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &m = model();
        m.TrackData.ControlLine = u"SF"_s;
        m.TrackData.TrackLength = 2.0;
    }
    window->show();
    QStringList lines {ImporterSectionsHeader};
    const QString wide
        = u"Grand Prix,Speedway,Race,0,R,%1,%2,Team,Make,%3,%4,%5,%6,x,%7,%8,x,x,%9,x,G"_s;
    for (const QString &car : {u"7"_s, u"12"_s, u"3"_s}) {
        for (int lap = 0; lap < 3; ++lap) {
            const double start = 100.0 * lap + car.toInt();
            lines << wide.arg(car, u"Driver"_s + car, u"S1"_s, u"SF to T1"_s, u"1.0"_s)
                         .arg(40.5 + car.toInt() / 10.0)
                         .arg(start)
                         .arg(start + 40.5)
                         .arg(lap);
            lines << wide.arg(car, u"Driver"_s + car, u"L1"_s, u"SF to SF"_s, u"2.0"_s)
                         .arg(90.25 + car.toInt() / 10.0)
                         .arg(start)
                         .arg(start + 90.25)
                         .arg(lap);
        }
    }
    // The instructions' order: the Passings report comes before this one.
    process(report(u"Passings-RawData.csv"_s,
        {u"CarNumber,FirstName,LastName,TimelineName,PassingTime,ElapsedTime,Pit,Lap,"
         u"LeaderLap,Flag,PassingTOD"_s}));
    ASSERT_EQ(window->windowTitle(), u"Passings-Detail Report processed. Apply Analysis."_s);
    process(report(u"Sections-RawData.csv"_s, lines));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    // The caption and the memo name this report, not the one before.
    const QString processed = u"Sections-Detail Report processed. Process Results-Detail next."_s;
    EXPECT_EQ(window->windowTitle(), processed);
    EXPECT_EQ(memo().value(1), processed);
    EXPECT_EQ(child<QLabel>(u"labSessionCode"_s)->text(), u"R"_s);
    EXPECT_TRUE(child<QCheckBox>(u"cbxRaceRank"_s)->isChecked());
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        EXPECT_EQ(model().LiveCompetitors.length(), 3);
        EXPECT_EQ(model().TrackData.SectionList.length(), 1);
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            EXPECT_EQ(car.Laps, 3) << qPrintable(car.Number);
            EXPECT_GT(car.FastTime, 90000) << qPrintable(car.Number);
        }
    }
    QSqlQuery query(m_window->session().database().connection());
    ASSERT_TRUE(query.exec(u"SELECT COUNT(*) FROM \"SessionLog\""_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 9);
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_csvimporter.png"_s));
}

TEST_F(CsvImporterWindow, SessionChangeBetweenSlicesSplitsTheReport)
{
    window->show();
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        model().LiveSessionInfo.SessionCode = u"R"_s;
    }
    QStringList lines {u"CarNumber,FirstName,LastName,TimelineName,PassingTime,ElapsedTime,Pit,"
                       u"Lap,LeaderLap,Flag,PassingTOD"_s};
    for (int i = 1; i <= 150; ++i)
        lines << u"%1,A,B,SF,%1,%1,False,0,0,G,0"_s.arg(i);
    const QString file = report(u"Passings.csv"_s, lines);
    const auto runChangingCode = [&] {
        {
            const QMutexLocker lock(&m_window->session().input().InputLock);
            model().LiveSessionInfo.SessionCode = u"R"_s;
        }
        answer = file;
        child<QPushButton>(u"btnProcess"_s)->click();
        // Runs between the first slice (lines 1 to 100) and the second.
        QTimer::singleShot(0, window, [this] {
            const QMutexLocker lock(&m_window->session().input().InputLock);
            model().LiveSessionInfo.SessionCode = u"Q"_s;
        });
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->running(); }, vantrel::test::EventDeadlineMs));
    };
    runChangingCode();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(u"More than one session in CSV file"_s));
    const auto linesOf = [](const QString &name) {
        QFile piece(name);
        EXPECT_TRUE(piece.open(QIODevice::ReadOnly)) << qPrintable(name);
        return QString::fromUtf8(piece.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    };
    EXPECT_EQ(linesOf(m_dir.filePath(u"Passings_R.csv"_s)), lines.mid(0, 101));
    EXPECT_EQ(
        linesOf(m_dir.filePath(u"Passings_Q.csv"_s)), QStringList {lines.first()} + lines.mid(101));

    // The pieces exist now: each is replaced only after its own question.
    questions.clear();
    runChangingCode();
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(questions.value(1),
        m_dir.filePath(u"Passings_R.csv"_s) + u" already exists. Replace it?"_s);
}

TEST_F(CsvImporterWindow, CancelInTheProgressBoxLeavesTheSessionAsItWas)
{
    window->show();
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        model().LiveSessionInfo.SessionCode = u"R"_s;
        model().LiveSessionInfo.StartTime = 5000;
        model().TrackData.TimeLines.setLength(1);
        model().TrackData.TimeLines[0].Name = u"SF"_s;
    }
    InsertTableRow(m_window->session().database().connection(), u"LineCrossingLog"_s,
        {{u"Number"_s, u"99"_s}});
    QStringList lines {u"CarNumber,FirstName,LastName,TimelineName,PassingTime,ElapsedTime,Pit,"
                       u"Lap,LeaderLap,Flag,PassingTOD"_s};
    for (int i = 1; i <= 5000; ++i)
        lines << u"%1,A,B,SF,%1,%1,False,0,0,G,0"_s.arg(i % 40 + 1);
    // A small page cache makes this report spill into the write-ahead log before it commits, as
    // a report of hundreds of megabytes does with the default cache.
    QSqlDatabase db = m_window->session().database().connection();
    ASSERT_TRUE(QSqlQuery(db).exec(u"PRAGMA cache_size = 10"_s));
    const QFileInfo wal(db.databaseName() + u"-wal"_s);
    const auto walSize = [&wal] {
        QFileInfo now(wal);
        now.refresh();
        return now.exists() ? now.size() : 0;
    };
    const qint64 walBefore = walSize();
    qint64 walWhileRunning = 0;
    answer = report(u"Passings.csv"_s, lines);
    child<QPushButton>(u"btnProcess"_s)->click();
    ASSERT_TRUE(window->running());
    // Cancel once the slices have filled the session and spilled into the log.
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, window, [&] {
        auto *box = window->findChild<QProgressDialog *>();
        if (clicked || !box || walSize() <= walBefore)
            return;
        walWhileRunning = walSize();
        poll.stop();
        {
            EXPECT_EQ(box->labelText(), u"Processing Passings.csv"_s);
            EXPECT_TRUE(test::SaveImageToLookAt(
                box->grab().toImage(), u"exchange_csvimporter_progress.png"_s));
            const QMutexLocker lock(&m_window->session().input().InputLock);
            EXPECT_GT(model().LiveCompetitors.length(), 0);
            box->cancel();
            clicked = true;
        }
    });
    poll.start(0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->running(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(clicked);
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        EXPECT_EQ(model().LiveCompetitors.length(), 0);
        EXPECT_EQ(model().LiveSessionInfo.StartTime, 5000);
    }
    QSqlQuery query(m_window->session().database().connection());
    ASSERT_TRUE(query.exec(u"SELECT \"Number\" FROM \"LineCrossingLog\""_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), u"99"_s);
    EXPECT_FALSE(query.next());
    EXPECT_EQ(memo().last(), u"Import cancelled; the session is as it was before this file."_s);
    // The log the run spilled into is given back.
    EXPECT_GT(walWhileRunning, walBefore);
    EXPECT_LE(walSize(), walBefore);
    EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(u"btnApply"_s)->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
}

TEST_F(CsvImporterWindow, ManyBadLinesEndWithOneBox)
{
    window->show();
    QStringList lines {ImporterSectionsHeader};
    for (int i = 0; i < 10000; ++i)
        lines << u"7,Ann,Lee,SF to T1,T1,1,0,1,2,bad,0,0,0,G,0"_s;
    process(report(u"Bad.csv"_s, lines));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"10000 lines"_s)) << qPrintable(messages[0]);
    EXPECT_EQ(memo().last(), u"Line 10000: Error processing Lap:<bad>"_s);
    EXPECT_EQ(
        window->windowTitle(), u"Sections-Detail Report processed. Process Results-Detail next."_s);
}

} // namespace
} // namespace vantrel

namespace vantrel {
namespace {

// Apply on a Sections report of three cars in the program's start-up database: the memo with a
// test clock, the team car, the session's own file, and a second Apply in that file.
TEST_F(CsvImporterWindow, ApplyFinishesTheImportInAFileNamedAfterTheSession)
{
    window->show();
    QStringList lines {ImporterSectionsHeader};
    const QString wide
        = u"Race,Speedway,Final,0,R,%1,%2,Team,Make,%3,%4,%5,%6,x,%7,%8,x,x,%9,x,G"_s;
    for (const QString &car : {u"7"_s, u"12"_s, u"3"_s}) {
        for (int lap = 0; lap < 3; ++lap) {
            const double start = 100.0 * lap + car.toInt();
            lines << wide.arg(car, u"Driver"_s + car, u"L1"_s, u"SF to SF"_s, u"2.0"_s)
                         .arg(90.25 + car.toInt() / 10.0)
                         .arg(start)
                         .arg(start + 90.25)
                         .arg(lap);
        }
    }
    process(report(u"Sections-RawData.csv"_s, lines));
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        TSessionInfo &info = model().LiveSessionInfo;
        info.EventName = u"Race"_s;
        info.RunName = u"Final"_s;
        info.SessionCode = u"R"_s;
    }
    m_window->settings().TeamCars = u"12,7"_s;
    window->setApplyClock([] { return 65.0; });
    const QString folder = m_window->session().database().databaseFolder();
    QPushButton *apply = child<QPushButton>(u"btnApply"_s);
    applyAndWait();

    const QStringList shown = memo();
    EXPECT_EQ(shown.first(), u"Finalizing Import..."_s);
    EXPECT_TRUE(shown.contains(u"Finalize Import. (1:05 s.)"_s)) << qPrintable(shown.join(u'\n'));
    EXPECT_TRUE(shown.contains(u"GapOnTrack applied to 9 Lap Crossings. (1:05 s.)"_s));
    EXPECT_EQ(shown.mid(shown.size() - 2),
        (QStringList {QString(41, u'-'), u"Import applied. Close window to continue."_s}));
    EXPECT_EQ(window->windowTitle(), u"Import applied. Close window to continue."_s);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    EXPECT_EQ(QFileInfo(m_window->session().database().fileName()).absoluteFilePath(),
        QFileInfo(QDir(folder).filePath(u"Race_Final_R.db"_s)).absoluteFilePath());
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        ASSERT_GE(model().TeamCarIndex, 0);
        EXPECT_EQ(model().LiveCompetitors[model().TeamCarIndex].Number, u"12"_s);
        EXPECT_EQ(model().TeamCarInfo.Number, u"12"_s);
    }

    // Again, with an empty team list: the file keeps its name and holds one header row.
    m_window->settings().TeamCars.clear();
    applyAndWait();
    EXPECT_EQ(QFileInfo(m_window->session().database().fileName()).fileName(), u"Race_Final_R.db"_s);
    QSqlQuery query(m_window->session().database().connection());
    ASSERT_TRUE(query.exec(u"SELECT COUNT(*), MAX(RunName) FROM SessionInfo WHERE SessionCode = 'R'"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 1);
    EXPECT_EQ(query.value(1).toString(), u"Final"_s);
    ASSERT_TRUE(query.exec(u"SELECT COUNT(*) FROM SessionLog WHERE Rank > 0"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 9);
    const QMutexLocker lock(&m_window->session().input().InputLock);
    EXPECT_EQ(model().TeamCarIndex, -1);
    EXPECT_EQ(model().TeamCarInfo.Number, u"12"_s); // left as it was
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_csvimporter_apply.png"_s));
}

} // namespace
} // namespace vantrel

namespace vantrel {
namespace {

// The totals run from the event loop: between slices the window answers and the model lock is
// free, and clearing "Sections" there ends pass B at the current row while the pit lane's walk
// still reports.
TEST_F(CsvImporterWindow, ClearingSectionsWhileApplyRunsEndsThePassAtTheCurrentRow)
{
    constexpr int rowCount = 1000;
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &m = model();
        TSectionData s1;
        s1.Name = u"S1"_s;
        s1.SectionType = u"S"_s;
        TSectionData pit;
        pit.Name = u"L2"_s;
        pit.SectionType = u"LP"_s;
        m.TrackData.SectionList = {s1, pit};
        m.TrackData.Sections = 2;
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.DisplayNumber = u"7"_s;
        car.LastName = u"Lee"_s;
        car.Laps = 1;
        car.LapList.setLength(2);
        car.LapList[1].Lap = 1;
        car.LapList[1].LapTime = 90000;
        m.LiveCompetitors = {car};
    }
    const QSqlDatabase db = m_window->session().database().connection();
    {
        QSqlQuery begin(db);
        ASSERT_TRUE(begin.exec(u"BEGIN"_s));
        for (int i = 1; i <= rowCount; ++i)
            InsertTableRow(db, u"SectionLog"_s,
                {{u"Section"_s, u"S1"_s}, {u"Number"_s, u"7"_s}, {u"Lap"_s, 1}, {u"TOD"_s, i * 10}});
        InsertTableRow(db, u"SectionLog"_s,
            {{u"Section"_s, u"L2"_s}, {u"Number"_s, u"7"_s}, {u"Lap"_s, 1}, {u"TOD"_s, 5}});
        ASSERT_TRUE(begin.exec(u"COMMIT"_s));
    }
    window->show();
    auto *sections = child<QCheckBox>(u"cbxSections"_s);
    sections->setChecked(true);
    child<QCheckBox>(u"cbxLaps"_s)->setChecked(false);
    child<QCheckBox>(u"cbxRaceRank"_s)->setChecked(false);

    bool midRun = false;
    bool lockFree = false;
    window->ApplyImport();
    // Posted after Apply's first slice: it runs between that slice and the next.
    QTimer::singleShot(0, window, [&] {
        midRun = window->applying();
        std::thread other([&] {
            lockFree = m_window->session().input().InputLock.tryLock();
            if (lockFree)
                m_window->session().input().InputLock.unlock();
        });
        other.join();
        sections->setChecked(false);
    });
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->applying(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(midRun);
    EXPECT_TRUE(lockFree);

    QSqlQuery query(m_window->session().database().connection());
    ASSERT_TRUE(query.exec(
        u"SELECT Section, COUNT(GapOnTrack), COUNT(*) FROM SectionLog GROUP BY Section ORDER BY Section"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), u"L2"_s);
    EXPECT_EQ(query.value(1).toInt(), 0); // its walk began with the box cleared
    ASSERT_TRUE(query.next());
    const int written = query.value(1).toInt();
    EXPECT_GT(written, 0);
    EXPECT_LT(written, rowCount);
    // The gaps written were committed: the first row's is its own TOD, each later one 10.
    ASSERT_TRUE(query.exec(u"SELECT GapOnTrack FROM SectionLog WHERE Section = 'S1' AND "
                           u"GapOnTrack IS NOT NULL ORDER BY TOD LIMIT 2"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 10);
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 10);

    const QStringList shown = memo();
    const qsizetype s1Line = shown.indexOf(QRegularExpression(
        u"^GapOnTrack for Section: S1 complete, %1 sections\\. \\(\\d+ s\\.\\)$"_s.arg(rowCount)));
    ASSERT_GE(s1Line, 0) << qPrintable(shown.join(u'\n'));
    EXPECT_TRUE(shown.value(s1Line + 1).startsWith(u"GapOnTrack for Section: L2 complete, 1 sections."_s));
    EXPECT_TRUE(shown.value(s1Line + 2).startsWith(u"GapOnTrack applied to 2 Sections, 1001 records."_s));
    EXPECT_EQ(shown.last(), u"Import applied. Close window to continue."_s);
    EXPECT_TRUE(child<QPushButton>(u"btnProcess"_s)->isEnabled());
}

} // namespace
} // namespace vantrel

namespace vantrel {
namespace {


// The four reports of a two-lap race of three cars, processed in the order the window asks for
// them and applied with every box checked: the session's tables as the analyses read them, in a
// database named after the session.
TEST_F(CsvImporterWindow, ProcessedReportsAppliedGiveTheSessionTablesInItsOwnDatabase)
{
    processRaceReports();
    {
        // The program's new session had no line: the reports brought them, and the Passings
        // report, processed before the Sections report named its lines, kept every crossing.
        // Without a track map there is no control line, so no line has a known place: they
        // stand by name.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        QStringList lines;
        for (const TTimeLine &line : model().TrackData.TimeLines)
            lines << line.Name;
        EXPECT_EQ(lines, (QStringList {u"I1"_s, u"PI"_s, u"PO"_s, u"SF"_s}));
    }
    EXPECT_EQ(tableRows(m_window->session().database().connection(),
                  u"SELECT COUNT(*) FROM LineCrossingLog"_s),
        QStringList {u"12"_s});
    EXPECT_TRUE(child<QCheckBox>(u"cbxRaceRank"_s)->isChecked()); // a race
    child<QCheckBox>(u"cbxCrossings"_s)->setChecked(true);
    child<QCheckBox>(u"cbxSections"_s)->setChecked(true);
    const QString folder = m_window->session().database().databaseFolder();
    applyAndWait();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    EXPECT_EQ(memo().last(), u"Import applied. Close window to continue."_s);

    const QSqlDatabase db = m_window->session().database().connection();
    EXPECT_EQ(QFileInfo(m_window->session().database().fileName()).absoluteFilePath(),
        QFileInfo(QDir(folder).filePath(u"Race_Final_R.db"_s)).absoluteFilePath());
    const QStringList sessionLog = tableRows(db,
        u"SELECT Number, Laps, TOD, LapTime, GapOnTrack, MinimumGap, LapStatus, Status, PitStops, "
        u"Rank, FastLap, FastTime, TimeBPrec, TimeBLeader, ClassRank, LapsLed, StartPosition "
        u"FROM SessionLog WHERE SessionCode = 'R' ORDER BY TOD"_s);
    const QStringList session = tableRows(db,
        u"SELECT Number, Rank, Laps, ElapsedTime, FastLap, FastTime, PitStops, LastPitLap, "
        u"LapsLed, StartPosition FROM Session WHERE SessionCode = 'R' ORDER BY Rank"_s);
    // Times in the session's units (1/10000 s). Gaps on track are the TOD less the row before
    // (the first row's own TOD); the smallest gap of a lap comes from its crossings and
    // sections; car 3's pit-lane passage makes lap 2 a pit lap; pass D ranks each lap by the
    // order of completing it, with car 7 leading both laps.
    EXPECT_EQ(sessionLog,
        (QStringList {
            u"7|1|10900000|900000|10900000|10400000|T|Active|0|1|1|900000|10900000|0|-|1|2"_s,
            u"12|1|10910000|910000|10000|6000|T|Active|0|2|1|910000|10000|10000|-|0|1"_s,
            u"3|1|10930000|930000|20000|9000|T|Active|0|3|1|930000|20000|30000|-|0|3"_s,
            u"7|2|11780000|880000|850000|850000|T|Active|0|1|2|880000|850000|0|-|2|2"_s,
            u"12|2|11805000|895000|25000|15000|T|Active|0|2|2|895000|25000|25000|-|0|1"_s,
            u"3|2|11870000|940000|65000|35000|P|In Pit|1|3|1|930000|65000|90000|-|0|3"_s}));
    // The session ranked by laps and time, not as the grid the start positions make.
    EXPECT_EQ(session,
        (QStringList {u"7|1|2|1780000|2|880000|0|0|2|2"_s, u"12|2|2|1805000|2|895000|0|0|0|1"_s,
            u"3|3|2|1870000|1|930000|1|2|0|3"_s}));
    EXPECT_EQ(tableRows(db,
                  u"SELECT GapOnTrack FROM LineCrossingLog WHERE TimeLine = 'SF' ORDER BY TOD"_s),
        (QStringList {u"10900000"_s, u"10000"_s, u"20000"_s, u"850000"_s, u"25000"_s, u"65000"_s}));
    EXPECT_EQ(tableRows(db, u"SELECT EventName, RunName, RunType FROM SessionInfo WHERE SessionCode = 'R'"_s),
        QStringList {u"Race|Final|R"_s});
    // The reports' "Running" is a car in the race: its gap shows, not the word.
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        for (int32_t car = 0; car < model().LiveCompetitors.length(); ++car)
            EXPECT_EQ(model().LiveCompetitors[car].Status, u"Active"_s);
        // Each lap knows the leader's lap it was run in; car 3, last on both laps, ran them on
        // the leader's laps.
        const auto leaderLaps = [this](const QString &number) {
            const TCompetitorInfo &car
                = model().LiveCompetitors[FindOrAddCompetitor(model(), number, -1, false)];
            QStringList laps;
            for (int64_t lap = 1; lap < car.LapList.length(); ++lap)
                laps << QString::number(car.LapList[lap].LeaderLap);
            return laps.join(u',');
        };
        EXPECT_EQ(leaderLaps(u"7"_s), u"1,2"_s);
        EXPECT_EQ(leaderLaps(u"3"_s), u"1,2"_s);
        // The last lap's driver names the car once, as the pit windows show it in full.
        const TCompetitorInfo &ann
            = model().LiveCompetitors[FindOrAddCompetitor(model(), u"7"_s, -1, false)];
        EXPECT_EQ(ann.FirstName + u' ' + ann.LastName, u"Ann Lee"_s);
    }
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_csvimporter_endtoend.png"_s));
}

// Lines without a car number, or with a quote never closed, are each refused with a message
// and counted; the good lines give the same session as the reports without them.
TEST_F(CsvImporterWindow, EveryRefusedLineIsReportedAndTheGoodOnesImportAsBefore)
{
    const std::map<QString, QStringList> bad {
        {u"Race Session-Detail.csv"_s,
            {u"Race,Speedway,Final,0,R,,\"Ray, Eve\",Team X,X/H/,,4"_s,
                u"Race,Speedway,Final,0,R,  ,\"Ray, Eve\",Team X,X/H/,,4"_s}},
        {u"Race Passings-Detail.csv"_s,
            {u",Eve,Ray,SF,1095.0,95.0,False,0,0,Green,1095.0"_s,
                u"7,Ann,Lee,SF,1095.0,95.0,False,5000,0,Green,1095.0"_s}},
        {u"Race Results-Detail.csv"_s,
            {u"4,,Ray,Eve,Dallara,4,2,12.0,3.0,2,95.0,0,0,0,0,0,Running"_s,
                u"2,12,\"Kim,Bo,Dallara,1,2,2.5,2.5,2,89.5,0,0,0,0,0,Running"_s}},
    };
    QStringList passings;
    processRaceReports(bad, [this, &passings](const QString &name) {
        if (name == u"Race Passings-Detail.csv"_s)
            passings = memo();
    });
    EXPECT_EQ(messages,
        (QStringList {u"2 lines of the report could not be processed; the list names them."_s,
            u"2 lines of the report could not be processed; the list names them."_s,
            u"2 lines of the report could not be processed; the list names them."_s}));
    const QStringList shown = memo();
    for (const QString &line : {u"Line 4: Error processing Car Number:<>"_s,
             u"Line 5: Error processing line: a quote is not closed"_s})
        EXPECT_TRUE(shown.contains(line)) << qPrintable(line) << qPrintable(shown.join(u'\n'));
    // A crossing whose lap lies far past the session's cannot be placed: the list says why.
    for (const QString &line : {u"Line 13: Error processing Car Number:<>"_s,
             u"Line 14: Error processing Lap:<5000> beyond the session's laps"_s})
        EXPECT_TRUE(passings.contains(line))
            << qPrintable(line) << qPrintable(passings.join(u'\n'));
    messages.clear();
    applyAndWait();
    const QSqlDatabase db = m_window->session().database().connection();
    EXPECT_EQ(tableRows(db,
                  u"SELECT Number, Rank, Laps, ElapsedTime, FastLap, FastTime, PitStops, "
                  u"LastPitLap, LapsLed, StartPosition, Status FROM Session "
                  u"WHERE SessionCode = 'R' ORDER BY Rank"_s),
        (QStringList {u"7|1|2|1780000|2|880000|0|0|2|2|Active"_s,
            u"12|2|2|1805000|2|895000|0|0|0|1|Active"_s,
            u"3|3|2|1870000|1|930000|1|2|0|3|Active"_s}));
    const QMutexLocker lock(&m_window->session().input().InputLock);
    EXPECT_EQ(model().LiveCompetitors.length(), 3);
}

// The importer in the program with its results and session status grids, installed and wired as
// the program's main file does.
class CsvImporterWithGrids : public CsvImporterWindow
{
protected:
    CsvImporterWithGrids()
    {
        m_hooks.updateSessionInfo = &UpdateSessionStatusGrid;
        m_hooks.updateScoreboard = &UpdateResultsGrid;
        m_hooks.setDefaultResultsColumns = &SetDefaultResultsColumns;
        m_install = [](TfrmMain &main) {
            InstallResultsGrid(main);
            InstallSessionStatusGrid(main);
        };
    }

    // One display tick of the main window.
    void refreshDisplays()
    {
        m_window->displayRefresh()->UpdateDisplays();
        QApplication::processEvents();
    }

    // Car number, then the texts of the columns, per row of the results grid.
    std::string resultsRows(const QStringList &columns)
    {
        const QAbstractItemModel *grid = m_window->ui().sgdSessionResults->model();
        const QStringList titles = GridModelOf(m_window->ui().sgdSessionResults)->titles();
        QStringList rows;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->index(row, int(titles.indexOf(u"Nr"_s))).data().toString().isEmpty())
                continue;
            QStringList texts;
            for (const QString &column : QStringList {u"Nr"_s} + columns) {
                const int at = int(titles.indexOf(column));
                EXPECT_GE(at, 0) << qPrintable(column);
                texts << grid->index(row, at).data().toString();
            }
            rows << texts.join(u'|');
        }
        return rows.join(u"; "_s).toStdString();
    }

    std::string statusValue(int column)
    {
        const QTableWidgetItem *item = m_window->ui().sgdSessionStatus->item(0, column);
        return item ? item->text().toStdString() : std::string();
    }
};

// After Apply the grid shows the times behind the leader and the car ahead with the results
// digits, as a live session shows them, and they follow a later change of the digits; the
// session clock stands at the end of the race the reports hold.
TEST_F(CsvImporterWithGrids, AppliedRaceShowsGapsByTheResultsDigitsAndItsClockAtTheEnd)
{
    m_window->settings().ResultsDigits = 3;
    m_window->applySessionSettings();
    processRaceReports();
    applyAndWait();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    m_window->frameCommands().setResultsColumns({{{u"Nr"_s, 30}, {u"Diff"_s, 60}, {u"Gap"_s, 60}}});
    refreshDisplays();

    EXPECT_EQ(resultsRows({u"Diff"_s, u"Gap"_s}), "7|0.000|---; 12|2.500|2.500; 3|9.000|6.500");
    // The last lap of the reports ended 1187 s into the day, 187 s after the start the passings
    // give. A race over with its two laps run leaves none to go.
    EXPECT_EQ(statusValue(0), SecondsToTimeText(1187, true, 0).toStdString());
    EXPECT_EQ(statusValue(1), SecondsToTimeText(187, true, 0).toStdString());
    EXPECT_EQ(statusValue(2), "*0 / 2*");

    m_window->settings().ResultsDigits = 2;
    m_window->applySessionSettings();
    refreshDisplays();
    EXPECT_EQ(resultsRows({u"Diff"_s, u"Gap"_s}), "7|0.00|---; 12|2.50|2.50; 3|9.00|6.50");
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"exchange_csvimport_applied_grids.png"_s));
}

// A race run live to its end, File > New > Session, then the reports imported and applied
// through the Import command while the server still sends its idle heartbeat of the race
// before (as the simulator does): the parse passes after the importer closes leave the
// imported session as it was applied.
TEST_F(CsvImporterWithGrids, AppliedImportOutlivesTheIdleHeartbeatOfTheLiveSessionBefore)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray race = demo.readAll();
    QByteArray heartbeat;
    for (const QByteArray &line : race.split('\n')) {
        if (line.startsWith("$H"))
            heartbeat = line + '\n';
    }
    ASSERT_FALSE(heartbeat.isEmpty());
    LiveSession &session = m_window->session();
    const auto parse = [&session](const QByteArray &lines) {
        session.input().append(lines);
        session.decodeBuffered();
    };
    parse(race);
    {
        const QMutexLocker lock(&session.input().InputLock);
        ASSERT_EQ(model().LiveSessionInfo.SessionCode, u"R1"_s);
        ASSERT_EQ(model().LiveCompetitors.length(), 20);
    }
    m_window->sessionCommands().ClearData();
    parse(heartbeat); // the first code after a clear starts nothing

    QTimer::singleShot(0, window, [this, &session, &heartbeat] {
        processRaceReports();
        applyAndWait();
        // The parse timer is held while the importer shows: the heartbeats wait in the input.
        session.input().append(heartbeat + heartbeat);
        window->reject();
    });
    m_window->openCommands().Import();
    EXPECT_EQ(memo().last(), u"Import applied. Close window to continue."_s);
    session.decodeBuffered();
    parse(heartbeat);
    parse(heartbeat);

    EXPECT_FALSE(session.announcements().lines().join(u'\n').contains(u"New Session found"_s))
        << qPrintable(session.announcements().lines().join(u'\n'));
    {
        const QMutexLocker lock(&session.input().InputLock);
        EXPECT_EQ(model().LiveSessionInfo.SessionCode, u"R"_s);
        EXPECT_EQ(model().LiveSessionInfo.EventName, u"Race"_s);
        EXPECT_EQ(model().LiveCompetitors.length(), 3);
    }
    m_window->frameCommands().setResultsColumns({{{u"Nr"_s, 30}, {u"Laps"_s, 40}}});
    refreshDisplays();
    EXPECT_EQ(resultsRows({u"Laps"_s}), "7|2; 12|2; 3|2");
    EXPECT_EQ(statusValue(0), SecondsToTimeText(1187, true, 0).toStdString());

    // File > New > Session gives the feed back its say: its session is taken again once the
    // feed moves on (its idle heartbeat, the same as before, still changes nothing).
    m_window->sessionCommands().ClearData();
    parse(heartbeat);
    {
        const QMutexLocker lock(&session.input().InputLock);
        EXPECT_TRUE(model().LiveSessionInfo.SessionCode.isEmpty());
    }
    parse(race.left(race.indexOf("\n$H", race.indexOf("$H")) + 1).mid(race.indexOf("$H")));
    const QMutexLocker lock(&session.input().InputLock);
    EXPECT_EQ(model().LiveSessionInfo.SessionCode, u"R1"_s);
}

// What an applied import leaves for the user: the flag of each car's laps, the session codes of
// every session table's rows, the file's name, the track's length and the status grid's clock.
struct AppliedImport
{
    QStringList lapFlags;
    QStringList sessionCodes;
    QString fileName;
    double trackLength = 0;
    std::string elapsed;

    bool operator==(const AppliedImport &) const = default;
};

void PrintTo(const AppliedImport &import, std::ostream *out)
{
    *out << "laps " << import.lapFlags.join(u' ').toStdString() << "; codes "
         << import.sessionCodes.join(u' ').toStdString() << "; file "
         << import.fileName.toStdString() << "; length " << import.trackLength << "; elapsed "
         << import.elapsed;
}

// Where the reports are imported: in a fresh program, or after a race run live to its end and
// File > New > Session, with the feed gone quiet or still sending its idle heartbeat of the race
// before (as a server does between sessions), or after the race live, its replay restored, New
// Session, the race live again and New Session.
enum class ImportAfter { FreshProgram, LiveRace, LiveRaceStillIdling, RestoreAndLiveRaces };

class ImportAfterLiveRace : public CsvImporterWithGrids, public testing::WithParamInterface<ImportAfter>
{
protected:
    AppliedImport applied()
    {
        refreshDisplays();
        AppliedImport import;
        const QMutexLocker lock(&m_window->session().input().InputLock);
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            QString flags;
            for (int64_t lap = 1; lap < car.LapList.length(); ++lap)
                flags += car.LapList[lap].TrackStatus;
            import.lapFlags << car.Number + u':' + flags;
        }
        import.lapFlags.sort();
        const QSqlDatabase db = m_window->session().database().connection();
        QSet<QString> codes;
        for (const TableDef &def : sessionTableDefs()) {
            if (db.tables().contains(def.name)
                && std::any_of(def.fields.begin(), def.fields.end(),
                    [](const FieldDef &field) { return field.name == u"SessionCode"_s; })) {
                for (const QString &code : tableRows(db,
                         u"SELECT DISTINCT SessionCode FROM \"%1\""_s.arg(def.name)))
                    codes.insert(def.name + u'=' + code);
            }
        }
        import.sessionCodes = codes.values();
        import.sessionCodes.sort();
        import.fileName = QFileInfo(m_window->session().database().fileName()).fileName();
        import.trackLength = model().TrackData.TrackLength;
        import.elapsed = statusValue(0);
        return import;
    }
};

// The import after the live race is the import in a fresh program: before, the track editor
// kept the race's lap length.
TEST_P(ImportAfterLiveRace, IsTheImportOfAFreshProgram)
{
    LiveSession &session = m_window->session();
    QByteArray idleHeartbeat;
    const auto parse = [&session](const QByteArray &lines) {
        session.input().append(lines);
        session.decodeBuffered();
    };
    if (GetParam() != ImportAfter::FreshProgram) {
        QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        const QByteArray race = demo.readAll();
        for (const QByteArray &line : race.split('\n')) {
            if (line.startsWith("$H"))
                idleHeartbeat = line + '\n';
        }
        parse(race);
        {
            const QMutexLocker lock(&session.input().InputLock);
            ASSERT_EQ(model().LiveSessionInfo.SessionCode, u"R1"_s);
            ASSERT_EQ(model().LiveCompetitors.length(), 20);
        }
        if (GetParam() == ImportAfter::RestoreAndLiveRaces) {
            restoreDemoRace();
            answerOpenDialogs(); // the restore lets go of the dialog's answer
            m_window->menus().item(u"mnuNew"_s)->trigger();
            parse(race);
        }
        m_window->menus().item(u"mnuNew"_s)->trigger();
    }
    const bool idling = GetParam() == ImportAfter::LiveRaceStillIdling;
    if (idling)
        parse(idleHeartbeat + idleHeartbeat);
    processRaceReports();
    applyAndWait();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    window->reject();
    if (idling)
        parse(idleHeartbeat + idleHeartbeat);

    const QStringList tables = {u"Competitors"_s, u"LineCrossingLog"_s, u"SectionInfo"_s,
        u"SectionLog"_s, u"Session"_s, u"SessionInfo"_s, u"SessionLog"_s};
    QStringList codes;
    for (const QString &table : tables)
        codes << table + u"=R"_s;
    EXPECT_EQ(applied(),
        (AppliedImport {{u"12:GG"_s, u"3:GG"_s, u"7:GG"_s}, codes, u"Race_Final_R.db"_s, 0,
            SecondsToTimeText(1187, true, 0).toStdString()}));
    if (GetParam() == ImportAfter::FreshProgram)
        return;

    // Every column of every table, against the same reports imported in a fresh program: before,
    // the series, qualifying laps and section count of the sessions before were kept.
    const QString imported = session.database().fileName();
    TearDown();
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    startProgram(fresh.path());
    processRaceReports();
    applyAndWait();
    window->reject();
    const QString freshImport = m_window->session().database().fileName();
    TearDown();
    const SessionComparison comparison = CompareSessionDatabases(imported, freshImport, 10);
    EXPECT_GT(comparison.rowsCompared, 0);
    EXPECT_TRUE(comparison.same()) << qPrintable(comparison.differences.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Import, ImportAfterLiveRace,
    testing::Values(ImportAfter::FreshProgram, ImportAfter::LiveRace,
        ImportAfter::LiveRaceStillIdling, ImportAfter::RestoreAndLiveRaces),
    [](const testing::TestParamInfo<ImportAfter> &info) {
        switch (info.param) {
        case ImportAfter::FreshProgram:
            return "InAFreshProgram";
        case ImportAfter::LiveRace:
            return "AfterALiveRace";
        case ImportAfter::LiveRaceStillIdling:
            return "AfterALiveRaceWhoseFeedIdles";
        case ImportAfter::RestoreAndLiveRaces:
            return "AfterARestoreAndTwoLiveRaces";
        }
        return "";
    });

} // namespace
} // namespace vantrel
