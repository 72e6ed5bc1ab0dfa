// The demo race live through the program's main window, its primary track map and the track
// editor: a change of map, definition or track at the middle of the race leaves the session file
// holding every crossing and section passage of an untouched run, once each, under the line or
// section it was made at. The feed sends its track record once; nothing it said may be lost.

#include "setupfixture.h"

#include "analysis/trackmap/maplayer.h"
#include "model/trackdefinitioninstall.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "support/demofeed.h"
#include "grids/gridtablemodel.h"
#include "trackmap/tfrmcartracker.h"
#include "windows/tfrmtimecard.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>

#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using test_setup::SetupWindow;

enum class TrackChange {
    None,
    LoadSameMap, // the map of the track being raced, its definition written by the program
    LoadOtherMap, // a map whose definition names another track
    SuppliedYes, // the map's definition supplies the feed's own track record, answered Yes
    SuppliedNo,
    SuppliedOtherTrackYes, // the supplied record describes another track, answered Yes
    ApplyTimeline, // Apply Timeline to Sections: the split sections are generated under new names
    DeleteLine, // the track editor deletes line I1
    EditorSave, // the track editor's Save
    ApplyTimelineDeleteLine, // the two, one after the other
    SetSF, // the map's Set S/F moves the control line to I2, the pit control line stays
};

const char *changeName(TrackChange change)
{
    switch (change) {
    case TrackChange::None:
        return "None";
    case TrackChange::LoadSameMap:
        return "LoadSameMap";
    case TrackChange::LoadOtherMap:
        return "LoadOtherMap";
    case TrackChange::SuppliedYes:
        return "SuppliedYes";
    case TrackChange::SuppliedNo:
        return "SuppliedNo";
    case TrackChange::SuppliedOtherTrackYes:
        return "SuppliedOtherTrackYes";
    case TrackChange::ApplyTimeline:
        return "ApplyTimeline";
    case TrackChange::DeleteLine:
        return "DeleteLine";
    case TrackChange::EditorSave:
        return "EditorSave";
    case TrackChange::ApplyTimelineDeleteLine:
        return "ApplyTimelineDeleteLine";
    case TrackChange::SetSF:
        return "SetSF";
    }
    return "?";
}

void PrintTo(TrackChange change, std::ostream *out)
{
    *out << changeName(change);
}

// What the session file holds at the finish: one text per LineCrossingLog row and per SectionLog
// row, sorted, and the sections the track editor renamed (old name to new); and what the Time
// Card, Lap Times and Pit Windows show then, one text per cell (window, row, column title, text).
struct RaceRows
{
    QStringList crossings;
    QStringList passages;
    QHash<QString, QString> renames;
    QStringList shown;
    QHash<QString, int32_t> lapsAtChange; // each car's completed laps when the change was made
    QStringList listed; // the session's section list (SectionInfo)
    QStringList stored; // the sections the passages are stored under
    QString file; // the session's file, closed with its program and kept (keepSessionFile)
};

// The session files the runs leave, kept while the suite runs.
QDir keptFiles()
{
    static QTemporaryDir dir;
    return QDir(dir.path());
}

// The windows the comparison reads, by the class names the program's registry makes them under.
const QStringList comparedWindows {u"TfrmTimeCard"_s, u"TF3"_s, u"TfrmPitWindows"_s};

// The program started offline with the demo map, as the setup tests start it, and the demo race
// fed through its live session with one change of track at the middle.
class RaceRun : public SetupWindow
{
public:
    RaceRun()
    {
        m_withTrackMap = true;
        m_withDemoMap = true;
        m_withTimeCards = true;
        m_withReports = true;
        m_withPitWindows = true;
    }
    void TestBody() override { }
    void start() { SetupWindow::SetUp(); }
    void stop() { SetupWindow::TearDown(); }

    RaceRows play(TrackChange change)
    {
        test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
        EXPECT_TRUE(feed.loaded());
        feed.feed(feed.lineCount() / 2);
        QCoreApplication::processEvents();
        applyChange(change);
        QHash<QString, int32_t> lapsAtChange;
        {
            const QMutexLocker guard(&lock());
            for (const TCompetitorInfo &car : model().LiveCompetitors)
                lapsAtChange.insert(car.Number, car.Laps);
        }
        feed.feedAll();
        QCoreApplication::processEvents();
        RaceRows played = rows();
        played.lapsAtChange = lapsAtChange;
        played.shown = shown();
        return played;
    }

    // Ends the program and keeps a copy of the session file it wrote, under name: a file the
    // program has closed, as a user reopens it.
    QString keepSessionFile(const QString &name)
    {
        const QString file = m_window->session().database().fileName();
        stop();
        const QString kept = keptFiles().filePath(name + u".db"_s);
        EXPECT_TRUE(QFile::copy(file, kept)) << qPrintable(file);
        if (QFile::exists(file + u"-wal"_s)) {
            EXPECT_TRUE(QFile::copy(file + u"-wal"_s, kept + u"-wal"_s));
        }
        return kept;
    }

    // What the compared windows show of a session file reopened by Restore Session.
    QStringList restoreAndShow(const QString &file)
    {
        const QString failed = test::RestoreThroughMenu(*m_window, file);
        EXPECT_TRUE(failed.isEmpty()) << qPrintable(failed);
        QCoreApplication::processEvents();
        return shown();
    }

protected:
    TfrmCarTracker *primary() const
    {
        TfrmCarTracker *map = PrimaryTrackMap(m_window.get());
        EXPECT_NE(map, nullptr);
        return map;
    }

    QString demoMap() const { return m_dir.filePath(u"demo_race.csv"_s); }

    // The feed's own track record, as the demo race sends it.
    static QString demoTrackRecord()
    {
        QFile log(QStringLiteral(VANTREL_DEMO_RACE));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        while (!log.atEnd()) {
            const QByteArray line = log.readLine().trimmed();
            if (line.startsWith("$T"))
                return QString::fromLatin1(line);
        }
        return {};
    }

    void loadMap(const QString &file)
    {
        SetOpenFileHandler([file](const OpenFilePrompt &) { return std::optional<QString>(file); });
        primary()->LoadMap();
        SetOpenFileHandler({});
        // The question of a supplied definition waits for the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The map's definition as the program writes it, with a stored track record added.
    void writeDefinitionWithRecord(const QString &record)
    {
        ASSERT_TRUE(primary()->SaveTrackDefinition());
        IniFile ini(trackIniFileName(demoMap()));
        ini.writeString(u"Track"_s, u"TrackDefinition"_s, record);
        ASSERT_TRUE(ini.updateFile());
    }

    void showTrackEditor()
    {
        setup->show();
        setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabTrackEditor"_s));
        QCoreApplication::processEvents();
    }

    void applyTimeline()
    {
        showTrackEditor();
        auto *sections = setup->findChild<QTableWidget *>(u"sgdSections"_s);
        ASSERT_NE(sections, nullptr);
        auto *apply = sections->findChild<QAction *>(u"mnuApplyTimelineToSections"_s);
        ASSERT_NE(apply, nullptr);
        apply->trigger();
    }

    void deleteLine(const QString &name)
    {
        showTrackEditor();
        auto *lines = setup->findChild<QTableWidget *>(u"sgdTimeLines"_s);
        ASSERT_NE(lines, nullptr);
        int row = -1;
        for (int r = 0; r < lines->rowCount(); ++r) {
            if (lines->item(r, 0) && lines->item(r, 0)->text() == name)
                row = r;
        }
        ASSERT_GE(row, 0) << name.toStdString();
        lines->setCurrentCell(row, 0);
        answer = QuestionAnswer::Yes;
        QTest::keyClick(lines, Qt::Key_Delete);
        answer = QuestionAnswer::No;
    }

    void applyChange(TrackChange change)
    {
        switch (change) {
        case TrackChange::None:
            break;
        case TrackChange::LoadSameMap:
            ASSERT_TRUE(primary()->SaveTrackDefinition());
            loadMap(demoMap());
            break;
        case TrackChange::LoadOtherMap: {
            const QString other = m_dir.filePath(u"other.csv"_s);
            ASSERT_TRUE(QFile::copy(demoMap(), other));
            IniFile ini(trackIniFileName(other));
            ini.writeString(u"Track"_s, u"Name"_s, u"Other Circuit"_s);
            ini.writeString(u"Track"_s, u"Length"_s, u"3.1"_s);
            ASSERT_TRUE(ini.updateFile());
            loadMap(other);
            break;
        }
        case TrackChange::SuppliedYes:
        case TrackChange::SuppliedNo:
            writeDefinitionWithRecord(demoTrackRecord());
            answer = change == TrackChange::SuppliedYes ? QuestionAnswer::Yes : QuestionAnswer::No;
            loadMap(demoMap());
            answer = QuestionAnswer::No;
            EXPECT_TRUE(questions.contains(SuppliedDefinitionQuestion()));
            break;
        case TrackChange::SuppliedOtherTrackYes: {
            // Another track: an added line IX splits S2 and adds S4.
            QString record = demoTrackRecord();
            record.replace(u"Harrow Bay Circuit"_s, u"Other Circuit"_s);
            record.replace(u"\u00a68\u00a6"_s, u"\u00a69\u00a6"_s);
            record.replace(u"S2\u00a653222\u00a6I1\u00a6I2"_s,
                u"S2\u00a626611\u00a6I1\u00a6IX\u00a6S4\u00a626611\u00a6IX\u00a6I2"_s);
            writeDefinitionWithRecord(record);
            answer = QuestionAnswer::Yes;
            loadMap(demoMap());
            answer = QuestionAnswer::No;
            const QMutexLocker guard(&lock());
            EXPECT_EQ(model().TrackData.TrackName, u"Harrow Bay Circuit"_s);
            EXPECT_EQ(FindSectionIndex(model(), u"S4"_s), -1);
            EXPECT_TRUE(model().SuppliedTrackDefinition.isEmpty());
            break;
        }
        case TrackChange::ApplyTimeline:
            applyTimeline();
            break;
        case TrackChange::DeleteLine:
            deleteLine(u"I1"_s);
            break;
        case TrackChange::EditorSave:
            showTrackEditor();
            setup->findChild<QPushButton *>(u"btnTrackSave"_s)->click();
            break;
        case TrackChange::ApplyTimelineDeleteLine:
            applyTimeline();
            deleteLine(u"I1"_s);
            break;
        case TrackChange::SetSF: {
            // The first prompt asks for the control line, the second for the pit control line,
            // which keeps the value it is shown with.
            int prompts = 0;
            SetTextPromptHandler([&prompts](const TextPrompt &prompt) {
                return std::optional<QString>(++prompts == 1 ? u"I2"_s : prompt.value);
            });
            primary()->SetSF();
            SetTextPromptHandler({});
            EXPECT_EQ(prompts, 2);
            const QMutexLocker guard(&lock());
            EXPECT_EQ(model().TrackData.ControlLine, u"I2"_s);
            break;
        }
        }
        QCoreApplication::processEvents();
    }

    // One text per cell of a window's grid, its parts apart by tabs: the window, the row's key
    // (the texts of its key columns, or its place), the column's title and the text shown.
    static QStringList cells(
        const QString &window, const QAbstractItemModel &grid, const QStringList &keyTitles)
    {
        QStringList titles;
        for (int c = 0; c < grid.columnCount(); ++c)
            titles << grid.headerData(c, Qt::Horizontal).toString();
        QStringList texts;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList key;
            for (const QString &title : keyTitles) {
                if (const qsizetype c = titles.indexOf(title); c >= 0)
                    key << grid.index(r, int(c)).data().toString();
            }
            const QString row = key.isEmpty() ? QString::number(r) : key.join(u'/');
            for (int c = 0; c < grid.columnCount(); ++c) {
                texts << u"%1\t%2\t%3\t%4"_s.arg(
                    window, row, titles[c], grid.index(r, c).data().toString());
            }
        }
        return texts;
    }

    // What the compared windows show at the finish: the Time Card of every car, the Lap Times
    // and the Pit Windows, each as the program made it and refreshed as its command does.
    QStringList shown()
    {
        QStringList texts;
        QStringList cars;
        {
            const QMutexLocker guard(&lock());
            for (const TCompetitorInfo &car : model().LiveCompetitors)
                cars << car.Number;
        }
        for (const QString &className : comparedWindows) {
            EXPECT_TRUE(WindowRegistry::StartupOrder().contains(className)) << qPrintable(className);
            QWidget *window = m_window->startupWindow(WindowRegistry::FormName(className));
            EXPECT_NE(window, nullptr) << qPrintable(className);
            if (auto *card = qobject_cast<TfrmTimeCard *>(window)) {
                // The start-up card is never filled: the time card command opens the card.
                card = m_cards->ShowTimeCard(cars.join(u','));
                texts << cells(className, *card->gridModel(), {u"Car"_s, u"Lap"_s});
            } else if (auto *lapTimes = qobject_cast<TF3 *>(window)) {
                lapTimes->show();
                lapTimes->FormShow(nullptr);
                texts << cells(className, *lapTimes->gridModel(), {});
            } else if (auto *pit = qobject_cast<TfrmPitWindows *>(window)) {
                pit->show();
                pit->UpdatePitStops();
                texts << cells(className, *pit->table()->model(), {});
            } else {
                ADD_FAILURE() << "no grid read for " << qPrintable(className);
            }
        }
        return texts;
    }

    RaceRows rows()
    {
        RaceRows rows;
        {
            const QMutexLocker guard(&lock());
            rows.renames = model().SectionRenames;
        }
        EXPECT_TRUE(m_window->session().database().isOpen());
        if (!m_window->session().database().isOpen())
            return rows;
        const QSqlDatabase db = m_window->session().database().connection();
        QSqlQuery query(db);
        // A crossing is its car, line and time, a passage its car, section, time and length of
        // time: a lap number may follow a moved start/finish line, the passage stays the same.
        EXPECT_TRUE(query.exec(u"SELECT Number, TimeLine, ElapsedTime FROM LineCrossingLog"_s));
        while (query.next()) {
            rows.crossings << u"%1 %2 at %3"_s.arg(
                query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        }
        EXPECT_TRUE(
            query.exec(u"SELECT Number, Section, ElapsedTime, SectionTime FROM SectionLog"_s));
        while (query.next()) {
            rows.passages << u"%1 %2 at %3 time %4"_s.arg(query.value(0).toString(),
                query.value(1).toString(), query.value(2).toString(), query.value(3).toString());
        }
        rows.crossings.sort();
        rows.passages.sort();
        EXPECT_TRUE(query.exec(u"SELECT Name FROM SectionInfo ORDER BY ID"_s));
        while (query.next())
            rows.listed << query.value(0).toString();
        EXPECT_TRUE(query.exec(u"SELECT DISTINCT Section FROM SectionLog ORDER BY Section"_s));
        while (query.next())
            rows.stored << query.value(0).toString();
        return rows;
    }
};

// The rows of the untouched run, played once for the whole suite by a program of its own.
const RaceRows &untouchedRace()
{
    static const RaceRows rows = [] {
        RaceRun run;
        run.start();
        RaceRows played = run.play(TrackChange::None);
        played.file = run.keepSessionFile(u"untouched"_s);
        return played;
    }();
    return rows;
}

// A passage's text with its section under the name the changed run's editor gave it.
QString renamed(QString passage, const QHash<QString, QString> &renames)
{
    QStringList words = passage.split(u' ');
    if (words.size() > 1)
        words[1] = renames.value(words[1], words[1]);
    return words.join(u' ');
}

// The texts of one list missing from the other (a multiset difference), at most ten.
QStringList missingFrom(const QStringList &from, QStringList in)
{
    QStringList missing;
    for (const QString &text : from) {
        if (!in.removeOne(text) && missing.size() < 10)
            missing << text;
    }
    return missing;
}

// Window cells (RaceRun::cells) with a column of a section the track editor renamed titled with
// its new name.
QStringList titled(QStringList texts, const QHash<QString, QString> &renames)
{
    for (QString &text : texts) {
        QStringList parts = text.split(u'\t');
        if (parts.size() > 2)
            parts[2] = renames.value(parts[2], parts[2]);
        text = parts.join(u'\t');
    }
    return texts;
}

void expectSameCells(const QStringList &expected, const QStringList &shown)
{
    EXPECT_EQ(missingFrom(expected, shown).join(u"; "_s).toStdString(), "")
        << "shown in the untouched run only";
    EXPECT_EQ(missingFrom(shown, expected).join(u"; "_s).toStdString(), "")
        << "shown in the changed run only";
}

class TrackChangesMidRace : public RaceRun, public testing::WithParamInterface<TrackChange>
{
protected:
    void SetUp() override
    {
        untouchedRace();
        start();
    }
    void TearDown() override { stop(); }
};

TEST_P(TrackChangesMidRace, EveryCrossingAndPassageIsStoredOnce)
{
    const RaceRows &untouched = untouchedRace();
    ASSERT_GT(untouched.crossings.size(), 500);
    ASSERT_GT(untouched.passages.size(), 500);
    const RaceRows changed = play(GetParam());

    EXPECT_EQ(missingFrom(untouched.crossings, changed.crossings).join(u"; "_s).toStdString(), "")
        << "crossings lost";
    EXPECT_EQ(missingFrom(changed.crossings, untouched.crossings).join(u"; "_s).toStdString(), "")
        << "crossings stored twice or under another line";
    EXPECT_EQ(changed.crossings.size(), untouched.crossings.size());

    QStringList expected;
    for (const QString &passage : untouched.passages)
        expected << renamed(passage, changed.renames);
    QStringList stored;
    for (const QString &passage : changed.passages)
        stored << renamed(passage, changed.renames);
    EXPECT_EQ(missingFrom(expected, stored).join(u"; "_s).toStdString(), "") << "passages lost";
    EXPECT_EQ(missingFrom(stored, expected).join(u"; "_s).toStdString(), "")
        << "passages stored twice or under another section";
    EXPECT_EQ(stored.size(), expected.size());

    // The file's section list names every section a passage is stored under: a passage stored
    // before the editor renamed its section is stored under the new name.
    QStringList unlisted;
    for (const QString &section : changed.stored) {
        if (!changed.listed.contains(section))
            unlisted << section;
    }
    EXPECT_EQ(unlisted.join(u", "_s).toStdString(), "") << qPrintable(changed.listed.join(u", "_s));
}

TEST_P(TrackChangesMidRace, EveryWindowShowsTheUntouchedRacesLaps)
{
    const RaceRows &untouched = untouchedRace();
    for (const QString &className : comparedWindows)
        ASSERT_FALSE(untouched.shown.filter(className + u'\t').isEmpty()) << qPrintable(className);
    const RaceRows changed = play(GetParam());
    // A moved control line changes where the laps after it begin: the laps run before it are
    // the time card's rows of those laps, and the pit windows' stops made in them (a stop's
    // "<lap>(<stint>)" cell and the pit time after it, by car). The lap times hold every lap of
    // a car in one column, and a car's fuel and next stop count its laps after the change.
    const auto ranBefore = [this, &changed](QStringList texts) {
        if (GetParam() != TrackChange::SetSF)
            return texts;
        QStringList kept;
        QString pitCar; // the car of the pit windows' row being read
        bool stopRanBefore = false; // the last stop cell read is of a lap run before the change
        for (const QString &text : texts) {
            const QStringList parts = text.split(u'\t');
            const QString &window = parts.value(0);
            const QString &title = parts.value(2);
            const QString &shown = parts.value(3);
            const QStringList key = parts.value(1).split(u'/');
            if (window == u"TfrmTimeCard"_s && key.size() == 2
                && key[1].toInt() <= changed.lapsAtChange.value(key[0], -1))
                kept << text;
            if (window != u"TfrmPitWindows"_s)
                continue;
            if (title == u"Nr"_s)
                pitCar = shown;
            if (title.startsWith(u"Stop"_s)) {
                stopRanBefore = !shown.isEmpty()
                    && shown.section(u'(', 0, 0).toInt() <= changed.lapsAtChange.value(pitCar, -1);
            }
            if (stopRanBefore && (title.startsWith(u"Stop"_s) || title == u"Pit Time"_s))
                kept << u"%1\t%2\t%3\t%4"_s.arg(window, pitCar, title, shown);
            if (title == u"Pit Time"_s)
                stopRanBefore = false;
        }
        return kept;
    };
    const QStringList expected = ranBefore(titled(untouched.shown, changed.renames));
    for (const QString &className : comparedWindows) {
        if (className != u"TF3"_s) {
            EXPECT_FALSE(expected.filter(className + u'\t').isEmpty()) << qPrintable(className);
        }
    }
    expectSameCells(expected, ranBefore(titled(changed.shown, changed.renames)));
}

INSTANTIATE_TEST_SUITE_P(Changes, TrackChangesMidRace,
    testing::Values(TrackChange::LoadSameMap, TrackChange::LoadOtherMap, TrackChange::SuppliedYes,
        TrackChange::SuppliedNo, TrackChange::SuppliedOtherTrackYes, TrackChange::ApplyTimeline,
        TrackChange::DeleteLine, TrackChange::EditorSave, TrackChange::ApplyTimelineDeleteLine,
        TrackChange::SetSF),
    [](const testing::TestParamInfo<TrackChange> &info) {
        return std::string(changeName(info.param));
    });

class SectionsRenamedMidRace : public RaceRun
{
protected:
    void SetUp() override
    {
        untouchedRace();
        start();
    }
    void TearDown() override { stop(); }

    // What the compared windows show of a session file restored by a program of its own, which
    // knows nothing of what the program that wrote it renamed.
    static QStringList shownRestored(const QString &file)
    {
        RaceRun fresh;
        fresh.start();
        QStringList shown = fresh.restoreAndShow(file);
        fresh.stop();
        return shown;
    }
};

// Apply Timeline to Sections at the middle of the race renames the split sections; the session
// file reopened by Restore Session shows every lap with its section times, the laps before the
// rename as well, as the untouched run's file does.
TEST_F(SectionsRenamedMidRace, ReopenedFileShowsEveryLapsSections)
{
    const RaceRows changed = play(TrackChange::ApplyTimeline);
    ASSERT_FALSE(changed.renames.isEmpty());
    const QStringList reopened = shownRestored(keepSessionFile(u"renamed"_s));
    const QStringList untouched = shownRestored(untouchedRace().file);
    for (const QString &className : comparedWindows)
        ASSERT_FALSE(untouched.filter(className + u'\t').isEmpty()) << qPrintable(className);
    expectSameCells(titled(untouched, changed.renames), titled(reopened, changed.renames));
}

} // namespace

namespace {

// The session file's track rows, every column, one text per row.
QStringList storedTrackRows(const QSqlDatabase &db)
{
    QStringList rows;
    for (const QString &table : {u"SessionInfo"_s, u"SectionInfo"_s}) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(u"SELECT * FROM %1 ORDER BY rowid"_s.arg(table)));
        while (query.next()) {
            QStringList values {table};
            for (int col = 0; col < query.record().count(); ++col)
                values << query.record().fieldName(col) + u'=' + query.value(col).toString();
            rows << values.join(u' ');
        }
    }
    return rows;
}

class TrackKeptMidRace : public RaceRun, public testing::WithParamInterface<TrackChange>
{
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    bool hasStopTimeSection()
    {
        const QMutexLocker guard(&lock());
        return FindSectionIndex(model(), u"STOPTIME"_s) >= 0;
    }

    // Every timing line's distance in the model, to the micrometre, sorted by name.
    QString lineDistances()
    {
        const QMutexLocker guard(&lock());
        QStringList lines;
        for (const TTimeLine &line : model().TrackData.TimeLines)
            lines << line.Name + u'=' + QString::number(line.LapDistance, 'f', 6);
        lines.sort();
        return lines.join(u' ');
    }

    // The track editor's line grid: each row's name and distance, as shown.
    QString editorLineDistances()
    {
        showTrackEditor();
        auto *grid = setup->findChild<QTableWidget *>(u"sgdTimeLines"_s);
        QStringList lines;
        for (int r = 0; grid && r < grid->rowCount(); ++r) {
            if (grid->item(r, 0) && grid->item(r, 1))
                lines << grid->item(r, 0)->text() + u'=' + grid->item(r, 1)->text();
        }
        lines.sort();
        return lines.join(u' ');
    }
};

// Past the first pit stops, which add their stop-time section to the track: saving the track
// editor untouched, or loading the map of the track being raced, leaves the session file's
// header and section rows as the track record wrote them, and every line where the feed put it.
TEST_P(TrackKeptMidRace, SessionFileKeepsItsTrackRows)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    QString fedDistances;
    ASSERT_TRUE(feed.feedUntil([&] {
        if (hasStopTimeSection())
            return true;
        fedDistances = lineDistances();
        return false;
    }));
    ASSERT_FALSE(fedDistances.isEmpty());
    EXPECT_EQ(lineDistances().toStdString(), fedDistances.toStdString())
        << "the stop-time section moved the lines";
    feed.feed(feed.lineCount() / 2 - feed.linesFed());
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_window->session().database().isOpen());
    const QSqlDatabase db = m_window->session().database().connection();
    const QStringList before = storedTrackRows(db);
    ASSERT_FALSE(before.isEmpty());
    const QString shownBefore = editorLineDistances();
    applyChange(GetParam());
    EXPECT_EQ(storedTrackRows(db).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    EXPECT_EQ(lineDistances().toStdString(), fedDistances.toStdString());
    EXPECT_EQ(editorLineDistances().toStdString(), shownBefore.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Changes, TrackKeptMidRace,
    testing::Values(TrackChange::EditorSave, TrackChange::LoadSameMap),
    [](const testing::TestParamInfo<TrackChange> &info) {
        return std::string(changeName(info.param));
    });

} // namespace

namespace {

class DeletedLineMidRace : public RaceRun
{
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    QStringList listedLines() const
    {
        auto *lines = setup->findChild<QTableWidget *>(u"sgdTimeLines"_s);
        QStringList names;
        for (int r = 0; lines && r < lines->rowCount(); ++r) {
            if (lines->item(r, 0))
                names << lines->item(r, 0)->text();
        }
        return names;
    }
};

// I1 deleted in the editor at the middle of the race: the feed goes on crossing it and its
// sections go on being timed, but neither the editor nor the map shows it again, and the pit
// lines stay tied to the track lines they were tied to.
TEST_F(DeletedLineMidRace, LeavesTheEditorAndTheMap)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feed(feed.lineCount() / 2);
    QCoreApplication::processEvents();
    const auto trackLines = [this] {
        const QMutexLocker guard(&lock());
        QStringList tied;
        for (const TTimeLine &line : model().TrackData.TimeLines)
            tied << line.Name + u'>' + line.TrackLine;
        tied.sort();
        return tied;
    };
    QStringList before = trackLines();
    before.removeAll(u"I1>I1"_s);
    showTrackEditor();
    ASSERT_TRUE(listedLines().contains(u"I1"_s));

    deleteLine(u"I1"_s);
    EXPECT_FALSE(listedLines().contains(u"I1"_s)) << listedLines().join(u' ').toStdString();
    feed.feedAll();
    QCoreApplication::processEvents();
    setup->tabTrackEditorShow(true);
    EXPECT_FALSE(listedLines().contains(u"I1"_s)) << listedLines().join(u' ').toStdString();
    QStringList after = trackLines();
    after.removeAll(u"I1>I1"_s);
    EXPECT_EQ(after, before);

    // The map's line names, drawn along a track of one point per metre.
    std::vector<QPoint> points;
    for (int metre = 0; metre < 4000; ++metre)
        points.emplace_back(metre % 800, metre / 800 * 100);
    MapLayerOptions options;
    options.AreaWidth = 800;
    options.AreaHeight = 600;
    QStringList drawn;
    {
        const QMutexLocker guard(&lock());
        for (const MapText &text : BuildMapLayer(model(), points, points, options).texts)
            drawn << text.text;
    }
    EXPECT_TRUE(drawn.contains(u"I2"_s)) << drawn.join(u' ').toStdString();
    EXPECT_FALSE(drawn.contains(u"I1"_s)) << drawn.join(u' ').toStdString();
}

} // namespace
