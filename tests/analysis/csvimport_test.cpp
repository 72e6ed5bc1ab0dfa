#include "analysis/exchange/csvimport.h"
#include "feed/feedlimits.h"
#include "model/sessioninfotables.h"
#include "model/tracklookups.h"
#include "store/rowstatements.h"
#include "store/sessiondatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringConverter>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel::testing_csvimport {
namespace {

const QString SectionsHeader = u"CarNumber,FirstName,LastName,SectionName,ShortName,Time,Speed,"
                               u"EntryTime,ExitTime,Lap,LeaderLap,AccumulatedTime,Difference,"
                               u"Flag,EntryTOD"_s;
const QString PassingsHeader = u"CarNumber,FirstName,LastName,TimelineName,PassingTime,"
                               u"ElapsedTime,Pit,Lap,LeaderLap,Flag,PassingTOD"_s;
const QString SessionHeader = u"EventName,TrackName,RunName,StartTime,RunType,No,LastName,"
                              u"TeamName,Equipment,License,StartPosition"_s;
const QString ResultsHeader = u"Position,CarNumber,LastName,FirstName,CET,StartPosition,Laps,"
                              u"Difference,GapRace,BestLap,BestLapTime,BestSpeed,AvgSpeed,"
                              u"PitStops,LastPitLap,SincePit,Comment"_s;

TTimeLine timeLine(const QString &name, double distance)
{
    TTimeLine line;
    line.Name = name;
    line.LapDistance = distance;
    return line;
}

TSectionData section(const QString &name, const QString &start, const QString &end)
{
    TSectionData s;
    s.Name = name;
    s.StartLine = start;
    s.EndLine = end;
    return s;
}

// A session database in a private folder and a track of the timing lines SF (control line), T1,
// PI, PO and PF, the section T1 and the pit-lane section L2 (PI to PO); time unit 1.
class CsvImport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database.setDatabaseFolder(m_dir.path());
        m_database.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_database, u"Import.db"_s, true);
        model.LiveSessionInfo.TimeUnit = 1;
        model.TrackData.ControlLine = u"SF"_s;
        model.TrackData.PitControlLine = u"SF"_s;
        model.TrackData.TimeLines = {timeLine(u"SF"_s, 0), timeLine(u"T1"_s, 800),
            timeLine(u"PI"_s, 3000), timeLine(u"PO"_s, 100), timeLine(u"PF"_s, 0)};
        model.TrackData.SectionList
            = {section(u"T1"_s, u"SF"_s, u"T1"_s), section(u"L2"_s, u"PI"_s, u"PO"_s)};
        model.TrackData.Sections = 2;
    }

    CsvImportTarget target()
    {
        return {
            model, m_database.connection(), CarSettingsFolders {m_dir.path(), QString()}, 46000.5};
    }

    QString run(QString (*writer)(CsvImportTarget &, const QString &), const QString &line)
    {
        CsvImportTarget t = target();
        return writer(t, line);
    }

    TCompetitorInfo &car(const QString &number)
    {
        const int32_t index = FindOrAddCompetitor(model, number, -1, false);
        EXPECT_GE(index, 0) << qPrintable(number);
        return model.LiveCompetitors[std::max(index, 0)];
    }

    int64_t rows(const QString &table)
    {
        QSqlQuery query(m_database.connection());
        EXPECT_TRUE(query.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table)));
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    QStringList column(const QString &table, const QString &name)
    {
        QSqlQuery query(m_database.connection());
        EXPECT_TRUE(query.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY rowid"_s.arg(name, table)));
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    // A run over the lines, written as a report with CR LF breaks and streamed from there.
    std::unique_ptr<CsvImportRun> openRun(
        CsvReportKind kind, const QStringList &lines, const QString &name = u"Report.csv"_s)
    {
        const QString path = file(name, (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
        CsvLineReader reader;
        EXPECT_TRUE(reader.open(path, CsvReportMaxBytes));
        QString header;
        EXPECT_TRUE(reader.next(header));
        return std::make_unique<CsvImportRun>(target(), kind, header, std::move(reader));
    }

    QString fileText(const QString &name)
    {
        QFile in(name);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << qPrintable(name);
        return QString::fromUtf8(in.readAll());
    }

    QTemporaryDir m_dir;
    SessionDatabase m_database {u"Vantrel"_s};
    SessionModel model;
};

struct HeaderCase
{
    QString header;
    CsvReportKind kind;
};

TEST(CsvReportRecognition, HeadersSelectTheirWriter)
{
    const HeaderCase cases[] {
        {SectionsHeader, CsvReportKind::Sections},
        {SectionsHeader + u",Extra,More"_s, CsvReportKind::Sections},
        {PassingsHeader, CsvReportKind::Passings},
        // The raw passings header stands later in line 0.
        {u"Id,Stamp,EventName,TrackName,RunName,StartTime,RunType,No,LastName,FirstName,TeamName,"
         u"Equipment,DecoderID,LoopID,Extra"_s,
            CsvReportKind::Passings},
        {SessionHeader + u",Rank"_s, CsvReportKind::SessionDetail},
        {ResultsHeader, CsvReportKind::ResultsDetail},
        {u" "_s + SectionsHeader, CsvReportKind::Unknown}, // not at the start
        {u"Position,CarNumber"_s, CsvReportKind::Unknown},
        {QString(), CsvReportKind::Unknown},
    };
    for (const HeaderCase &c : cases)
        EXPECT_EQ(IdentifyCsvReport(c.header), c.kind) << qPrintable(c.header);
}

TEST_F(CsvImport, ReportFilesOfEveryEncodingReadAlike)
{
    const QString text = u"CarNumber,Name\r\n7,Zoë\r\n8,Åke"_s;
    const auto utf16 = [&text](QStringConverter::Encoding encoding) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        return bytes;
    };
    const QStringList expected {u"CarNumber,Name"_s, u"7,Zoë"_s, u"8,Åke"_s};
    EXPECT_EQ(ReadCsvReportFile(file(u"le.csv"_s, utf16(QStringConverter::Utf16LE))), expected);
    EXPECT_EQ(ReadCsvReportFile(file(u"be.csv"_s, utf16(QStringConverter::Utf16BE))), expected);
    EXPECT_EQ(ReadCsvReportFile(file(u"bom.csv"_s, "\xEF\xBB\xBF" + text.toUtf8())), expected);
    EXPECT_EQ(ReadCsvReportFile(file(u"plain.csv"_s, text.toUtf8() + "\r\n")), expected);
    // Not UTF-8: the bytes are Windows-1252.
    EXPECT_EQ(
        ReadCsvReportFile(file(u"ansi.csv"_s, "CarNumber,Name\n7,Zo\xEB\n8,\xC5ke")), expected);
    EXPECT_FALSE(ReadCsvReportFile(m_dir.filePath(u"missing.csv"_s)).has_value());
}

TEST_F(CsvImport, ReportReadingKeepsEveryLineBreakAndRefusesWhatItCannotHold)
{
    // Lone CR, CR LF and LF alike, an empty line kept, the last break giving no line.
    EXPECT_EQ(ReadCsvReportFile(file(u"mixed.csv"_s, "H\r7,A\r\n\r\n8,B\n9,C\r\n")),
        (QStringList {u"H"_s, u"7,A"_s, QString(), u"8,B"_s, u"9,C"_s}));

    // A file past the limit is refused with a message, before it is read.
    const QString huge = file(u"huge.csv"_s, "H\r\n");
    ASSERT_TRUE(QFile::resize(huge, CsvReportMaxBytes + 1));
    QString error;
    EXPECT_FALSE(ReadCsvReportFile(huge, &error));
    EXPECT_TRUE(error.endsWith(u" is too large to import: a report may have at most 256 MB."_s))
        << error.toStdString();

    // Progress comes about every megabyte, and answering false cancels the reading.
    QByteArray lines;
    while (lines.size() < 3 * 1024 * 1024)
        lines += "7,Ann,Lee,SF,36000.123,0.456,False,1,41.234,Green,217.5\r\n";
    const QString big = file(u"big.csv"_s, lines);
    std::vector<qint64> seen;
    const auto counted = ReadCsvReportFile(big, &error, [&seen, &lines](qint64 done, qint64 total) {
        EXPECT_EQ(total, lines.size());
        seen.push_back(done);
        return true;
    });
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->size(), lines.count('\n'));
    ASSERT_EQ(seen.size(), 2u); // after each whole megabyte but the last
    EXPECT_GE(seen[0], 1024 * 1024);
    EXPECT_FALSE(ReadCsvReportFile(big, &error, [](qint64, qint64) { return false; }));
    EXPECT_TRUE(error.endsWith(u" was cancelled"_s)) << error.toStdString();
}

TEST(CsvImportProgress, CaptionEveryHundredLinesInTheLocale)
{
    EXPECT_EQ(CsvImportProgressText(CsvReportKind::Passings, 100, 251),
        u"Processing Passings-Detail Report 39.8%"_s);
    EXPECT_EQ(CsvImportProgressText(CsvReportKind::Passings, 200, 251),
        u"Processing Passings-Detail Report 79.7%"_s);
    EXPECT_EQ(CsvImportProgressText(CsvReportKind::Sections, 100, 200),
        u"Processing Sections-RawData Report 50.0%"_s);
    EXPECT_EQ(CsvImportProgressText(CsvReportKind::SessionDetail, 100, 200), QString());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = CsvImportProgressText(CsvReportKind::ResultsDetail, 100, 251);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(german, u"Processing Results-Detail Report 39,8%"_s);
}

TEST_F(CsvImport, BeforeStepsEmptyTheKindsTablesEvenForAHeaderOnlyFile)
{
    const QSqlDatabase db = m_database.connection();
    for (const QString &table : {u"SessionLog"_s, u"SectionLog"_s, u"LineCrossingLog"_s})
        InsertTableRow(db, table, {{u"Number"_s, u"7"_s}});
    model.LiveSessionInfo.StartTime = 5000;

    const auto sections = openRun(CsvReportKind::Sections, {SectionsHeader});
    sections->prepare();
    EXPECT_EQ(sections->step(100), CsvImportRun::State::Finished);
    EXPECT_EQ(rows(u"SessionLog"_s), 0);
    EXPECT_EQ(rows(u"SectionLog"_s), 0);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 1);
    EXPECT_EQ(model.LiveSessionInfo.StartTime, 5000);

    const auto passings = openRun(CsvReportKind::Passings, {PassingsHeader});
    passings->prepare();
    EXPECT_EQ(passings->step(100), CsvImportRun::State::Finished);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 0);
    EXPECT_EQ(model.LiveSessionInfo.StartTime, -1);
    EXPECT_EQ(model.LiveCompetitors.length(), 0);
}

TEST_F(CsvImport, SessionDetailStoresHeaderNamesAndStanding)
{
    EXPECT_EQ(run(ImportSessionDetail,
                  u"Grand Prix,Speedway,Race 1,12:00,R,7,\"Smith, John\",Team A,DW12/H/2.2,"
                  u"Rookie,3,1,50,,85.5,210.5,12,84.0,,,+1.2,+0.5,3600.25,2,Running,50,40,30,x"_s),
        QString());
    EXPECT_EQ(model.LiveSessionInfo.EventName, u"Grand Prix"_s);
    EXPECT_EQ(model.TrackData.TrackName, u"Grand Prix"_s);
    EXPECT_EQ(model.LiveSessionInfo.Title2, u"Speedway"_s);
    EXPECT_EQ(model.LiveSessionInfo.RunName, u"Race 1"_s);
    EXPECT_EQ(model.LiveSessionInfo.RunType, u"R"_s);
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"R"_s);
    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.LastName, u"Smith"_s);
    EXPECT_EQ(c.FirstName, u"John"_s);
    EXPECT_EQ(c.Driver, u"John Smith"_s);
    EXPECT_EQ(c.TeamName, u"Team A"_s);
    EXPECT_EQ(c.Engine, u"Honda"_s);
    EXPECT_TRUE(c.Rookie);
    EXPECT_EQ(c.StartPosition, 3);
    EXPECT_EQ(c.Rank, 1);
    EXPECT_EQ(c.Laps, 50);
    EXPECT_EQ(c.FastTime, 85500);
    EXPECT_DOUBLE_EQ(c.BestLapSpeed, 210.5);
    EXPECT_EQ(c.FastLap, 12);
    EXPECT_EQ(c.PracticeTime, 84000);
    EXPECT_EQ(c.Diff, u"+1.2"_s);
    EXPECT_EQ(c.Gap, u"+0.5"_s);
    EXPECT_EQ(c.ElapsedTime, 3600250);
    EXPECT_EQ(c.PitStops, 2);
    EXPECT_EQ(c.Status, u"Active"_s) << "the program's word for a car in the race";
    EXPECT_EQ(c.EntrantPoints, 50);
    EXPECT_EQ(c.DriverPoints, 40);
    EXPECT_EQ(c.ChassisPoints, 30);
}

TEST_F(CsvImport, SessionDetailEngineLicenceAndAnEmptyStartPosition)
{
    struct EngineCase
    {
        QString equipment, engine;
    };
    const EngineCase engines[] {{u"DW12/H/2.2"_s, u"Honda"_s}, {u"X/C/Y/H/"_s, u"Honda"_s},
        {u"DW12/C/"_s, u"Chevy"_s}, {u"Other"_s, u"Other"_s}, {u"/h/"_s, u"/h/"_s}};
    for (const EngineCase &e : engines) {
        run(ImportSessionDetail,
            u"E,T,R1,0,Q,9,\"Lee, Ann\",Team,%1,rookie,,4,3"_s.arg(e.equipment));
        const TCompetitorInfo &c = car(u"9"_s);
        EXPECT_EQ(c.Engine, e.engine) << qPrintable(e.equipment);
        EXPECT_FALSE(c.Rookie);
        // Without a start position none of the standing values is read.
        EXPECT_EQ(c.Rank, 0);
        EXPECT_EQ(c.Laps, 0);
        EXPECT_EQ(c.Driver, u"Ann Lee"_s);
    }
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"Q"_s);
}

// A line whose car number is no car number is refused with a message, and a standing cut by a
// value that cannot be read says so; no car is made from the rest of a line.
TEST_F(CsvImport, LinesWithoutACarNumberOrWithACutStandingAreReported)
{
    struct RefusedCase
    {
        QString (*writer)(CsvImportTarget &, const QString &);
        QString line;
        QString message;
    };
    const RefusedCase cases[] {
        // A quote that is never closed: the number runs to the end of the line.
        {ImportResults, u"3,\"9,Unclosed,Lee,Ann,Honda,1,5"_s,
            u"Error processing Car Number:<9,Unclosed,Lee,Ann,Honda,1,5"_s},
        // A name without quotes: the number runs to the end of the line.
        {ImportSessionDetail, u"E,T,R1,0,R,8,Roe Bo,Team,DW12,,1,1,5"_s,
            u"Error processing Car Number:<8,Roe Bo,Team,DW12,,1,1,5>"_s},
        // A Session-Detail line read as Results-Detail: the venue stands where the number is.
        {ImportResults, u"Grand Prix,Speedway,Race 1,12:00,R,7,\"Smith, John\",Team A"_s,
            u"Error processing Car Number:<Speedway>"_s},
        {ImportPassings, u"Zo Ann,Ann,Lee,SF,36000.1,0.5,False,1,41.2,Green,217"_s,
            u"Error processing Car Number:<Zo Ann>"_s},
    };
    for (const RefusedCase &c : cases) {
        const QString message = run(c.writer, c.line);
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_EQ(model.LiveCompetitors.length(), 0) << c.line.toStdString();
    }

    // A rank past 32 bits drops the rest of the standing, as before, and now says so.
    EXPECT_EQ(run(ImportSessionDetail,
                  u"E,T,R1,0,R,5,\"Lee, Ann\",Team,DW12,,3,99999999999,50,,85.5,210.5,12"_s),
        u"Error processing value:<99999999999>, the rest of the line is not taken"_s);
    EXPECT_EQ(car(u"5"_s).StartPosition, 3);
    EXPECT_EQ(car(u"5"_s).Laps, 0);
    EXPECT_EQ(run(ImportResults, u"1,12,Lee,Ann,Honda,x3,2"_s),
        u"Error processing value:<x3>, the rest of the line is not taken"_s);
    EXPECT_EQ(car(u"12"_s).Rank, 0);
}

TEST_F(CsvImport, PassingsFillCrossingsPitStopsAndRows)
{
    CsvImportTarget t = target();
    PrepareCsvImport(CsvReportKind::Passings, t);
    model.LiveSessionInfo.SessionCode = u"R"_s;
    model.TrackData.PitControlLine = u"PF"_s;
    const QStringList lines {
        u"7,Ann,Lee,SF,36000.5,100.25,False,0,0,Green,0"_s, // lap 0 counts in lap 1
        u"7,Ann,Lee,PI,36080,180,True,1,0,Green,0"_s,
        u"7,Ann,Lee,PO,36090,190,True,1,0,Green,0"_s, // same lap: still one stop
        u"7,Ann,Lee,PF,36095,195,True,2,0,PostSession,0"_s,
        u"7,Ann,Lee,SF,36100,200,True,3,0,Checker,0"_s, // the control line leaves "T"
        u"8,Bo,Ek,X9,36100,200,False,1,0,Green,0"_s, // a line the track lacks joins it
    };
    for (const QString &line : lines)
        EXPECT_EQ(ImportPassings(t, line), QString()) << qPrintable(line);

    const TCompetitorInfo &c = car(u"7"_s);
    ASSERT_EQ(c.LapList.length(), 5);
    const TCrossingInfo &first = c.LapList[1].Crossings[0];
    EXPECT_EQ(first.ElapsedTime, 100250);
    EXPECT_EQ(first.TOD, 36000500);
    EXPECT_EQ(first.Lap, 1);
    EXPECT_EQ(first.Number, u"7"_s);
    EXPECT_EQ(first.TrackStatus, u"Green"_s);
    EXPECT_EQ(c.LapList[2].LapStatus, u"P"_s);
    EXPECT_EQ(c.LapList[4].LapStatus, u"T"_s);
    EXPECT_EQ(c.LapList[4].Crossings[0].TrackStatus, u"K"_s);
    EXPECT_EQ(c.PitStops, 3); // laps 2, 3 and 4
    EXPECT_EQ(c.LastPitLap, 4);

    const int32_t x9 = FindOrAddTimeLine(model, u"X9"_s, false);
    ASSERT_EQ(x9, 5);
    EXPECT_LT(model.TrackData.TimeLines[x9].LapDistance, 0); // its place is not known
    ASSERT_EQ(car(u"8"_s).LapList.length(), 3);
    ASSERT_EQ(car(u"8"_s).LapList[2].Crossings.length(), 6);
    EXPECT_EQ(car(u"8"_s).LapList[2].Crossings[x9].ElapsedTime, 200000);
    EXPECT_EQ(column(u"LineCrossingLog"_s, u"TimeLine"_s),
        (QStringList {u"SF"_s, u"PI"_s, u"PO"_s, u"PF"_s, u"SF"_s, u"X9"_s}));
    EXPECT_EQ(column(u"LineCrossingLog"_s, u"CrossingStatus"_s),
        (QStringList {u"T"_s, u"P"_s, u"P"_s, u"P"_s, u"T"_s, u"T"_s}));

    // A track that can take no further line refuses the passage and says why.
    while (model.TrackData.TimeLines.length() < MaxFeedTimingLines)
        model.TrackData.TimeLines.append(
            timeLine(u"L"_s + QString::number(model.TrackData.TimeLines.length()), -1));
    EXPECT_EQ(ImportPassings(t, u"8,Bo,Ek,X10,36100,200,False,1,0,Green,0"_s),
        u"Error processing TimelineName:<X10>"_s);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 6);
    EXPECT_EQ(column(u"LineCrossingLog"_s, u"Driver"_s).value(0), u"Ann Lee"_s);
    EXPECT_EQ(column(u"LineCrossingLog"_s, u"Source"_s).value(0), u"A"_s);
    EXPECT_EQ(column(u"LineCrossingLog"_s, u"Lap"_s).value(0), u"1"_s);
    EXPECT_EQ(column(u"LineCrossingLog"_s, u"TrackStatus"_s).value(3), u"C"_s);
}

// What a new session holds after the race's four reports were imported in the given order: the
// lines refused, every table of its database with every column the table has, row by row, the
// track's timing lines and sections in their order, and each car's laps with their crossings,
// section times and statuses.
QStringList importedSession(const QString &folder, const QStringList &order)
{
    const QDir reports(
        QDir::cleanPath(QStringLiteral(VANTREL_TEST_DATA_DIR) + u"/../../exchange/data"_s));
    SessionDatabase database {u"Vantrel"_s};
    database.setDatabaseFolder(folder);
    database.setDataFolder(folder);
    OpenSessionDatabase(database, order.join(u'-') + u".db"_s, true);
    SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    model.TrackData.ControlLine = u"SF"_s; // the control lines a track map names by default
    model.TrackData.PitControlLine = u"SFP"_s;
    CsvImportTarget target {model, database.connection(), {folder, QString()}, 46000.5};
    QStringList held;
    int64_t refused = 0;
    for (const QString &report : order) {
        CsvLineReader reader;
        EXPECT_TRUE(reader.open(
            reports.filePath(u"Race "_s + report + u"-Detail.csv"_s), CsvReportMaxBytes));
        QString header;
        EXPECT_TRUE(reader.next(header));
        CsvImportRun run(target, IdentifyCsvReport(header), header, std::move(reader));
        run.prepare();
        while (run.step(1000) == CsvImportRun::State::Running) { }
        EXPECT_EQ(run.state(), CsvImportRun::State::Finished);
        refused += run.badLineCount();
    }
    held << u"refused "_s + QString::number(refused);

    const QSqlDatabase db = database.connection();
    QSqlQuery tables(db);
    EXPECT_TRUE(tables.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                            u"LIKE 'sqlite_%' ORDER BY name"_s));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    tables.finish();
    EXPECT_TRUE(names.contains(u"LineCrossingLog"_s));
    for (const QString &table : names) {
        QSqlQuery info(db);
        EXPECT_TRUE(info.exec(u"PRAGMA table_info(\"%1\")"_s.arg(table)));
        QStringList columns;
        while (info.next())
            columns << info.value(1).toString();
        info.finish();
        QSqlQuery rows(db);
        EXPECT_TRUE(rows.exec(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table)));
        while (rows.next()) {
            QStringList values;
            for (qsizetype i = 0; i < columns.size(); ++i)
                values << columns[i] + u'=' + rows.value(int(i)).toString();
            held << table + u": "_s + values.join(u' ');
        }
    }

    for (const TTimeLine &line : model.TrackData.TimeLines)
        held << u"line %1 at %2"_s.arg(line.Name).arg(line.LapDistance);
    for (const TSectionData &section : model.TrackData.SectionList)
        held << u"section %1 %2 to %3"_s.arg(section.Name, section.StartLine, section.EndLine);
    QList<const TCompetitorInfo *> cars;
    for (const TCompetitorInfo &car : model.LiveCompetitors)
        cars << &car;
    std::sort(cars.begin(), cars.end(),
        [](const auto *a, const auto *b) { return a->Number.toInt() < b->Number.toInt(); });
    for (const TCompetitorInfo *car : cars) {
        held << u"car %1 laps %2 time %3 elapsed %4 fast %5/%6 pits %7 last %8 status %9/%10"_s
                    .arg(car->Number)
                    .arg(car->Laps)
                    .arg(car->LapTime)
                    .arg(car->ElapsedTime)
                    .arg(car->FastLap)
                    .arg(car->FastTime)
                    .arg(car->PitStops)
                    .arg(car->LastPitLap)
                    .arg(car->LapStatus, car->Status)
             + u" rank %1 best %2 pit lane %3"_s.arg(car->Rank)
                   .arg(car->BestLap.LapTime)
                   .arg(car->PitLanePassages.length());
        for (qsizetype lap = 0; lap < car->LapList.length(); ++lap) {
            const TLapTimes &times = car->LapList[lap];
            QStringList parts {u"car %1 lap %2 %3 time %4 elapsed %5 tod %6 flag %7"_s
                    .arg(car->Number)
                    .arg(lap)
                    .arg(times.LapStatus)
                    .arg(times.LapTime)
                    .arg(times.ElapsedTime)
                    .arg(times.TOD)
                    .arg(times.TrackStatus)};
            // A lap's crossings by line; how far its list runs past its last crossing is no
            // part of the session.
            for (qsizetype line = 0; line < times.Crossings.length(); ++line) {
                const TCrossingInfo &crossing = times.Crossings[line];
                if (crossing.TOD == 0 && crossing.ElapsedTime == 0)
                    continue;
                parts << u"[%1 %2 %3 %4]"_s.arg(model.TrackData.TimeLines[line].Name)
                             .arg(crossing.ElapsedTime)
                             .arg(crossing.TOD)
                             .arg(crossing.Lap);
            }
            for (qsizetype i = 0; i < times.SectionTimes.length(); ++i)
                parts << u"{%1 %2}"_s.arg(times.SectionTimes[i].Section)
                             .arg(times.SectionTimes[i].SectionTime);
            held << parts.join(u' ');
        }
    }
    database.releaseThreadConnections();
    return held;
}

// The order the importer's instructions give (Session-Detail, Passings, Sections, Results) on a
// session whose track holds no line yet keeps every passing, and every other order of the four
// reports gives the very same session.
TEST(CsvImportOrder, EveryOrderOfTheReportsGivesTheSameSession)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList order {u"Session"_s, u"Passings"_s, u"Sections"_s, u"Results"_s};
    const QStringList memoOrder = importedSession(folder.path(), order);
    EXPECT_EQ(memoOrder.filter(u"LineCrossingLog: "_s).size(), 12);
    EXPECT_EQ(memoOrder.filter(u"SessionLog: "_s).size(), 6);
    EXPECT_EQ(memoOrder.filter(u"Session: "_s).size(), 3);
    EXPECT_TRUE(memoOrder.contains(u"refused 0"_s)) << qPrintable(memoOrder.join(u'\n'));
    // The track's lines by their place on the lap (the Sections report puts I1 where SF is), then
    // by name; car 3's pit-lane passage and its crossing of SF with Pit True make lap 2 a pit
    // lap: the pit lane has a finish line of its own, but lap 1 ended before the car entered it.
    EXPECT_EQ(memoOrder.filter(u"line "_s),
        (QStringList {
            u"line I1 at 0"_s, u"line SF at 0"_s, u"line PI at -1"_s, u"line PO at -1"_s}));
    EXPECT_EQ(memoOrder.filter(QRegularExpression(u"^car 3 lap [12] "_s)).replaceInStrings(
                  QRegularExpression(u" time .*"_s), QString()),
        (QStringList {u"car 3 lap 1 T"_s, u"car 3 lap 2 P"_s}));
    EXPECT_EQ(memoOrder.filter(u"SessionLog: "_s).filter(u"Number=3 "_s).filter(u"LapStatus=P"_s)
                  .size(),
        1);
    // Times since the start as the passings give them (the race began 1000 s into the day): car
    // 12's first lap, and its passage of S1 on that lap, in the lap's time.
    EXPECT_EQ(memoOrder.filter(u"SessionLog: "_s).filter(u"Number=12 "_s).filter(u" Laps=1 "_s)
                  .filter(u" ElapsedTime=91000 "_s)
                  .size(),
        1);
    EXPECT_EQ(memoOrder.filter(u"SectionLog: "_s).filter(u"Number=12 "_s).filter(u" Lap=1 "_s)
                  .filter(u" ElapsedTime=40600 "_s)
                  .size(),
        1);
    EXPECT_EQ(memoOrder.filter(u"Session: "_s).filter(u"Number=12 "_s).filter(u" ElapsedTime=180500 "_s)
                  .size(),
        1);
    std::sort(order.begin(), order.end());
    do {
        const QStringList other = importedSession(folder.path(), order);
        for (qsizetype i = 0; i < std::max(other.size(), memoOrder.size()); ++i) {
            if (other.value(i) != memoOrder.value(i)) {
                ADD_FAILURE() << qPrintable(order.join(u", "_s)) << " gives "
                              << qPrintable(other.value(i)) << "\ninstead of "
                              << qPrintable(memoOrder.value(i));
                break;
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(CsvImport, PassingsRejectLapsOutsideTheBounds)
{
    EXPECT_EQ(run(ImportPassings, u"7,Ann,Lee,SF,1,1,False,-3,0,Green,0"_s),
        u"Error processing Lap:<-3>"_s);
    EXPECT_EQ(run(ImportPassings, u"7,Ann,Lee,SF,1,1,False,1000000000,0,Green,0"_s),
        u"Error processing Lap:<1000000000>"_s);
    EXPECT_EQ(run(ImportPassings, u"7,Ann,Lee,SF,1,1,False,x,0,Green,0"_s),
        u"Error processing Lap:<x>"_s);
    EXPECT_EQ(car(u"7"_s).LapList.length(), 0);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 0);
    // A time that is no number keeps the crossing's fields from there on.
    EXPECT_EQ(run(ImportPassings, u"7,Ann,Lee,T1,x,2.5,False,0,0,Green,0"_s), QString());
    const TCrossingInfo &crossing = car(u"7"_s).LapList[1].Crossings[1];
    EXPECT_EQ(crossing.ElapsedTime, 2500);
    EXPECT_EQ(crossing.TOD, 0);
    EXPECT_EQ(crossing.Number, QString());
}

TEST_F(CsvImport, ResultsStoreTheStandingAndOneSessionRowPerCar)
{
    model.LiveSessionInfo.SessionCode = u"R"_s;
    model.LiveSessionInfo.StartTime = -1; // after a Passings run: unknown
    TCompetitorInfo c;
    c.Number = u"7"_s;
    c.LapList.setLength(3);
    c.LapList[1].LapTime = 81000;
    c.LapList[2].LapTime = 82000;
    c.LapList[2].ElapsedTime = 163000;
    c.LapList[2].LapStatus = u"T"_s;
    c.LapList[2].TrackStatus = u"G"_s;
    model.LiveCompetitors = {c};

    const QString line = u"1,7,Smith,John,Honda,3,2,+0.1,+0.2,1,80.5,,,1,2,,Running"_s;
    EXPECT_EQ(run(ImportResults, line), QString());
    const TCompetitorInfo &r = car(u"7"_s);
    EXPECT_EQ(r.Rank, 1);
    EXPECT_EQ(r.LastName, u"Smith"_s);
    EXPECT_EQ(r.FirstName, u"John"_s);
    EXPECT_EQ(r.Make, u"Honda"_s);
    EXPECT_EQ(r.StartPosition, 3);
    EXPECT_EQ(r.FastTime, 80500);
    EXPECT_EQ(r.PracticeTime, 80500);
    EXPECT_EQ(r.BestLap.LapTime, 81000);
    EXPECT_EQ(r.LapTime, 82000);
    EXPECT_EQ(r.ElapsedTime, 163000);
    EXPECT_EQ(r.LapStatus, u"T"_s);
    EXPECT_EQ(r.LastPitLap, 2);
    EXPECT_EQ(r.Status, u"Active"_s) << "the program's word for a car in the race";
    EXPECT_EQ(column(u"Session"_s, u"TOD"_s), QStringList {u"163000"_s});

    // A second run updates the row; a best lap beyond the laps leaves BestLap alone.
    EXPECT_EQ(run(ImportResults, u"2,7,Smith,John,Honda,3,2,,,9,80.5,,,1,2,,Out"_s), QString());
    EXPECT_EQ(car(u"7"_s).BestLap.LapTime, 81000);
    EXPECT_EQ(rows(u"Session"_s), 1);
    EXPECT_EQ(column(u"Session"_s, u"Rank"_s), QStringList {u"2"_s});
    EXPECT_EQ(column(u"Session"_s, u"Status"_s), QStringList {u"Out"_s});
}

TEST_F(CsvImport, WideSectionsLineAddsASectionWithDistancesAndLines)
{
    model.TrackData.TrackLength = 2.0;
    const QString line = u"Event,Track,Run,x,R,7,Lee,Team,Make,L5,L5 to SF,0.5,10.0,x,100.0,"
                         u"110.0,x,x,0,x,G"_s;
    EXPECT_EQ(run(ImportSections, line), QString());
    ASSERT_EQ(model.TrackData.SectionList.length(), 3);
    const TSectionData &added = model.TrackData.SectionList[2];
    EXPECT_EQ(added.Name, u"L5"_s);
    EXPECT_DOUBLE_EQ(added.Length, 0.5);
    EXPECT_NEAR(added.StartDistance, 2414.016, 1e-9);
    EXPECT_NEAR(added.EndDistance, 3218.688, 1e-9);
    EXPECT_EQ(model.TrackData.Sections, 3);
    const int32_t l5 = FindOrAddTimeLine(model, u"L5"_s, false);
    ASSERT_GE(l5, 0);
    EXPECT_NEAR(model.TrackData.TimeLines[l5].LapDistance, 2414.016, 1e-9);
    EXPECT_EQ(model.TrackData.TimeLines.length(), 6);
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"R"_s);
    EXPECT_EQ(model.TrackData.Venue, u"Track"_s);
    EXPECT_EQ(car(u"7"_s).TeamName, u"Team"_s);
    EXPECT_EQ(car(u"7"_s).Make, u"Make"_s);
    // The line that introduced the section recorded no time; the next one does.
    EXPECT_EQ(rows(u"SectionLog"_s), 0);
    EXPECT_EQ(run(ImportSections, line), QString());
    EXPECT_EQ(column(u"SectionLog"_s, u"Section"_s), QStringList {u"L5"_s});
    EXPECT_EQ(car(u"7"_s).LapList[1].SectionTimes[2].SectionTime, 10000);

    // No " to ": no timing line without a name.
    EXPECT_EQ(run(ImportSections, u"7,Ann,Lee,Pit Road,PR,1,0,1,2,0,0,0,0,G,0"_s), QString());
    EXPECT_EQ(model.TrackData.SectionList[3].StartLine, u"Pit Road"_s);
    EXPECT_EQ(model.TrackData.TimeLines.length(), 7);
    EXPECT_EQ(FindOrAddTimeLine(model, QString(), false), -1);
    EXPECT_EQ(model.TrackData.TrapSections.length(), 1); // PR: two letters, begins with "P"
    EXPECT_EQ(model.TrackData.SPSections, 1);
}

TEST_F(CsvImport, NewSectionsJoinTheSpeedTrapsByTheModelsRule)
{
    // Splits ("S.."), speed traps (two-letter "T."/"P.", "TSF", "SPD", three-letter "P..") and an
    // intermediate, each introduced by the first line that names it.
    const QStringList names {
        u"S1"_s, u"T2"_s, u"SPD"_s, u"S2"_s, u"PIC"_s, u"TSF"_s, u"SFT"_s, u"I1"_s, u"P7"_s};
    for (const QString &name : names) {
        const QString line = u"7,Ann,Lee,SF to T1,%1,1,0,1,2,0,0,0,0,G,0"_s.arg(name);
        EXPECT_EQ(run(ImportSections, line), QString()) << qPrintable(name);
    }
    const QStringList traps {u"T2"_s, u"SPD"_s, u"PIC"_s, u"TSF"_s, u"P7"_s};
    QStringList imported;
    for (const TSectionData &trap : model.TrackData.TrapSections)
        imported << trap.Name;
    EXPECT_EQ(imported, traps);
    EXPECT_EQ(model.TrackData.SPSections, traps.size());

    // The same session read back from its database types its sections by the same rule.
    SessionModel restored;
    for (const QString &name : names)
        restored.TrackData.SectionList.append(section(name, u"SF"_s, u"T1"_s));
    for (int64_t i = 0; i < restored.TrackData.SectionList.length(); ++i)
        typeRestoredSection(restored, i);
    QStringList restoredTraps;
    for (const TSectionData &trap : restored.TrackData.TrapSections)
        restoredTraps << trap.Name;
    EXPECT_EQ(restoredTraps, traps);
}

TEST_F(CsvImport, SectionsLapsBestLapsAndTheShortLayout)
{
    model.LiveSessionInfo.SessionCode = u"R"_s;
    // A three-word first name and "SF to T1": blanks inside names do not separate values.
    EXPECT_EQ(run(ImportSections, u"7,Jo Ann Mae,Lee,SF to T1,T1,12.5,150,100,112.5,3,0,0,0,U,0"_s),
        QString());
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"R"_s);
    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.LapList[3].SectionTimes[0].SectionTime, 12500); // "U" keeps the lap
    EXPECT_EQ(
        run(ImportSections, u"7,Jo,Lee,SF to T1,T1,12.4,150,100,112.4,3,0,0,0,G,0"_s), QString());
    EXPECT_EQ(car(u"7"_s).LapList[4].SectionTimes[0].SectionTime, 12400); // others add 1
    EXPECT_EQ(model.SessionBestSections.SectionTimes[0].SectionTime, 12400);
    EXPECT_EQ(model.SessionBestSections.SectionTimes[0].Section, u"7"_s);

    EXPECT_EQ(run(ImportSections, u"7,Jo,Lee,SF to SF,L1,70,0,0,170,1,0,0,0,Y,0"_s), QString());
    EXPECT_EQ(car(u"7"_s).FastTime, 0); // a yellow lap never becomes the best
    EXPECT_EQ(run(ImportSections, u"7,Jo,Lee,SF to SF,L1,80,0,0,250,2,0,0,0,g,0"_s), QString());
    EXPECT_EQ(car(u"7"_s).FastTime, 80000);
    EXPECT_EQ(car(u"7"_s).FastLap, 3);
    EXPECT_EQ(car(u"7"_s).BestLap.LapTime, 80000);
    EXPECT_EQ(car(u"7"_s).LapList[3].Driver, u"Jo Lee"_s);
    EXPECT_EQ(column(u"SessionLog"_s, u"Laps"_s), (QStringList {u"2"_s, u"3"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"TrackStatus"_s), (QStringList {u"Y"_s, u"g"_s}));
}

TEST_F(CsvImport, SectionsPitPassagesMarkThePitLapOnce)
{
    model.TrackData.PitControlLine = u"PF"_s; // the pit lane has its own finish line
    const QString pit = u"7,Ann,Lee,PI to PO,L2,30,0,100,130,4,0,0,0,G,0"_s;
    EXPECT_EQ(run(ImportSections, pit), QString());
    EXPECT_EQ(run(ImportSections, pit), QString());
    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.LapList[4].LapStatus, u"P"_s); // the lap before the passage's lap 5
    EXPECT_EQ(c.LapList[5].LapStatus, QString());
    ASSERT_EQ(c.PitLanePassages.length(), 1);
    EXPECT_EQ(c.PitLanePassages[0].Lap, 4);
    EXPECT_EQ(c.PitLanePassages[0].SectionTime, 30000);
    EXPECT_EQ(column(u"SectionLog"_s, u"LapStatus"_s), (QStringList {u"P"_s, u"P"_s}));
    // The passage's own time since the start (none known: its time of day), which places it in
    // its lap, whose line has not come yet.
    EXPECT_EQ(column(u"SectionLog"_s, u"ElapsedTime"_s).value(0), u"130000"_s);
}

TEST_F(CsvImport, SectionsBadValuesGoToMessages)
{
    struct BadCase
    {
        QString line, message;
    };
    const BadCase cases[] {
        {u",Ann,Lee,SF to T1,T1,1,0,1,2,0,0,0,0,G,0"_s, u"Error processing line"_s},
        {u"7,Ann,Lee,SF to T1,T1,1,0,1,2,x,0,0,0,G,0"_s, u"Error processing Lap:<x>"_s},
        {u"7,Ann,Lee,SF to T1,T1,1,0,1,2,99999999,0,0,0,G,0"_s,
            u"Error processing Lap:<99999999>"_s},
        {u"7,Ann,Lee,SF to T1,T1,a,0,1,2,0,0,0,0,G,0"_s, u"Error processing Section Time:<a>"_s},
        {u"7,Ann,Lee,SF to T1,T1,1,0,b,2,0,0,0,0,G,0"_s, u"Error processing Entry Time:<b>"_s},
        {u"7,Ann,Lee,SF to T1,T1,1,0,1,9e9,0,0,0,0,G,0"_s, u"Error processing Exit Time:<9e9>"_s},
        {u"   "_s, QString()},
    };
    for (const BadCase &c : cases)
        EXPECT_EQ(run(ImportSections, c.line), c.message) << qPrintable(c.line);
    EXPECT_EQ(rows(u"SectionLog"_s), 0);
}

TEST_F(CsvImport, SectionsLapsFarPastTheSessionAreRefused)
{
    // Each line alone would give its car a list of ten thousand laps.
    for (int number = 1; number <= 20; ++number)
        EXPECT_EQ(
            run(ImportSections, u"%1,Ann,Lee,SF to T1,T1,1,0,1,2,9999,0,0,0,G,0"_s.arg(number)),
            u"Error processing Lap:<9999> beyond the session's laps"_s);
    for (int number = 1; number <= 20; ++number)
        EXPECT_EQ(car(QString::number(number)).LapList.length(), 0) << number;
    // Laps in order catch up lap by lap, and a car may start as far past the longest list as
    // a late start needs.
    EXPECT_EQ(run(ImportSections, u"1,Ann,Lee,SF to T1,T1,1,0,1,2,249,0,0,0,G,0"_s), QString());
    EXPECT_EQ(car(u"1"_s).LapList.length(), 251);
    EXPECT_EQ(run(ImportSections, u"2,Ann,Lee,SF to T1,T1,1,0,1,2,499,0,0,0,G,0"_s), QString());
    EXPECT_EQ(car(u"2"_s).LapList.length(), 501);
    // A Passings line names its lap too.
    EXPECT_EQ(run(ImportPassings, u"3,Ann,Lee,SF,1,1,False,9998,0,Green,0"_s),
        u"Error processing Lap:<9998> beyond the session's laps"_s);
    EXPECT_EQ(car(u"3"_s).LapList.length(), 0);
}

// The field's lap records have one bound whatever fills them: a report's lap that would grow a
// list past it is refused with the reason, as the bridge refuses its objects.
TEST_F(CsvImport, LapsPastTheSessionsLapRecordsAreRefused)
{
    for (int number = 1; number <= 20; ++number) {
        const int32_t added = FindOrAddCompetitor(model, QString::number(number), -1, true, -1, -1,
            false, CarSettingsFolders {m_dir.path(), QString()});
        ASSERT_GE(added, 0);
        model.LiveCompetitors[added].LapList.setLength(MaxSessionLapRecords / 20);
    }
    ASSERT_EQ(SessionLapRecords(model), MaxSessionLapRecords);
    EXPECT_EQ(run(ImportPassings, u"21,Ann,Lee,SF,1,1,False,0,0,Green,0"_s),
        u"Error processing Lap:<0> beyond the session's lap records"_s);
    EXPECT_EQ(run(ImportSections, u"21,Ann,Lee,SF to T1,T1,1,0,1,2,0,0,0,0,G,0"_s),
        u"Error processing Lap:<0> beyond the session's lap records"_s);
    EXPECT_EQ(car(u"21"_s).LapList.length(), 0);
    // A lap the list holds already is no growth.
    EXPECT_EQ(run(ImportPassings, u"1,Ann,Lee,SF,1,1,False,5,0,Green,0"_s), QString());
    EXPECT_EQ(SessionLapRecords(model), MaxSessionLapRecords);
}

// Passings lines of cars 1 to 4; the session code changes while the run waits between steps.
class CsvImportSplit : public CsvImport
{
protected:
    QStringList lines() const
    {
        return {PassingsHeader, u"1,A,A,SF,1,1,False,0,0,G,0"_s, u"2,B,B,SF,1,1,False,0,0,G,0"_s,
            u"3,C,C,SF,1,1,False,0,0,G,0"_s, u"4,D,D,SF,1,1,False,0,0,G,0"_s};
    }
    QString report() const { return m_dir.filePath(u"Passings.csv"_s); }
    std::unique_ptr<CsvImportRun> openPassings()
    {
        return openRun(CsvReportKind::Passings, lines(), u"Passings.csv"_s);
    }
};

TEST_F(CsvImportSplit, AnswerSplitWritesOnePiecePerSessionAskingOnce)
{
    model.LiveSessionInfo.SessionCode = u"R"_s;
    const auto run = openPassings();
    run->prepare();
    EXPECT_EQ(run->step(2), CsvImportRun::State::Running);
    model.LiveSessionInfo.SessionCode = u"Q"_s;
    EXPECT_EQ(run->step(100), CsvImportRun::State::NeedsSplitAnswer);
    EXPECT_EQ(run->nextLine(), 4);
    EXPECT_EQ(run->answerSplit(CsvSplitAnswer::Split), CsvImportRun::State::Running);
    model.LiveSessionInfo.SessionCode = u"../x"_s;
    EXPECT_EQ(run->step(100), CsvImportRun::State::Finished); // no second question

    // Each piece is read again from the report as it is written.
    const std::vector<CsvSplitPiece> pieces = run->takePieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].fileName, m_dir.filePath(u"Passings_R.csv"_s));
    run->writePiece(pieces[0]);
    EXPECT_EQ(fileText(pieces[0].fileName),
        PassingsHeader + u"\r\n1,A,A,SF,1,1,False,0,0,G,0\r\n"_s
            + u"2,B,B,SF,1,1,False,0,0,G,0\r\n"_s);
    EXPECT_EQ(pieces[1].fileName, m_dir.filePath(u"Passings_Q.csv"_s));
    run->writePiece(pieces[1]);
    EXPECT_EQ(fileText(pieces[1].fileName), PassingsHeader + u"\r\n3,C,C,SF,1,1,False,0,0,G,0\r\n"_s);
    run->writePiece(pieces[2]);
    EXPECT_EQ(fileText(pieces[2].fileName), PassingsHeader + u"\r\n4,D,D,SF,1,1,False,0,0,G,0\r\n"_s);
    // A code with path characters names a file inside the report's folder.
    EXPECT_EQ(QFileInfo(pieces[2].fileName).absolutePath(), QFileInfo(report()).absolutePath());
    EXPECT_EQ(QFileInfo(pieces[2].fileName).fileName(), u"Passings_.._x.csv"_s);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 4);
}

TEST_F(CsvImportSplit, AbortStopsAtOnceAndIgnoreGoesOnWithoutPieces)
{
    model.LiveSessionInfo.SessionCode = u"R"_s;
    const auto aborted = openPassings();
    aborted->prepare();
    aborted->step(1);
    model.LiveSessionInfo.SessionCode = u"Q"_s;
    EXPECT_EQ(aborted->step(100), CsvImportRun::State::NeedsSplitAnswer);
    EXPECT_EQ(aborted->answerSplit(CsvSplitAnswer::Abort), CsvImportRun::State::Aborted);
    EXPECT_EQ(aborted->step(100), CsvImportRun::State::Aborted);
    EXPECT_TRUE(aborted->takePieces().empty());
    EXPECT_EQ(FindOrAddCompetitor(model, u"3"_s, -1, false), -1);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 2); // what was taken stays

    model.LiveSessionInfo.SessionCode = u"R"_s;
    const auto ignored = openPassings();
    ignored->prepare();
    ignored->step(1);
    model.LiveSessionInfo.SessionCode = u"Q"_s;
    EXPECT_EQ(ignored->step(100), CsvImportRun::State::NeedsSplitAnswer);
    EXPECT_EQ(ignored->answerSplit(CsvSplitAnswer::Ignore), CsvImportRun::State::Running);
    EXPECT_EQ(ignored->step(100), CsvImportRun::State::Finished);
    EXPECT_TRUE(ignored->takePieces().empty());
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 4);
}

// Only a value that opens with a quote is quoted; a quote further in is text.
TEST(CsvImportQuotes, AQuoteOpensAValueOnlyAtItsStart)
{
    struct Case
    {
        CsvReportKind kind;
        QString line;
        bool open;
    };
    const Case cases[] = {
        {CsvReportKind::ResultsDetail, u"1,7,Lee,Ann,Dallara 12\" rims,2,2"_s, false},
        {CsvReportKind::ResultsDetail, u"2,12,\"Kim,Bo,Dallara,1,2"_s, true},
        {CsvReportKind::ResultsDetail, u"2,12,\"Kim, Bo\",Dallara,1,2"_s, false},
        {CsvReportKind::ResultsDetail, u"2,12,Kim,\"Bo\""_s, false},
        {CsvReportKind::ResultsDetail, u"2,12,Kim,\""_s, true},
        {CsvReportKind::Passings, u"7,Ann,Lee,SF,1,1,False,0,0,Green,1 2\"\""_s, false},
        {CsvReportKind::SessionDetail, u"Race,Speedway,Final,0,R,7,\"Lee, Ann\",Team 12\" A,X,,2"_s,
            false},
        {CsvReportKind::SessionDetail, u"Race,Speedway,Final,0,R,7,\"Lee, Ann,Team A,X,,2"_s, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvLineHasOpenQuote(c.kind, c.line), c.open) << qPrintable(c.line);
}

// A value that opens with a quote is read as the reports write it: a doubled quote inside is one
// quote; a quote further into a value is text.
TEST_F(CsvImport, QuotedValuesAreImportedAsTheReportsWriteThem)
{
    struct Case
    {
        QString team;
        QString stored;
    };
    const Case cases[] = {
        {u"Team 12\" A"_s, u"Team 12\" A"_s},
        {u"\"He said \"\"go\"\"\""_s, u"He said \"go\""_s},
        {u"\"Team, A\""_s, u"Team, A"_s},
        {u"\"\"\"\""_s, u"\""_s},
    };
    for (const Case &c : cases) {
        const auto run = openRun(CsvReportKind::SessionDetail,
            {SessionHeader, u"Race,Speedway,Final,0,R,7,\"Lee, Ann\","_s + c.team + u",X/H/,,2"_s});
        run->prepare();
        EXPECT_EQ(run->step(100), CsvImportRun::State::Finished);
        EXPECT_EQ(run->badLineCount(), 0) << qPrintable(run->takeMessages().join(u'\n'));
        EXPECT_EQ(car(u"7"_s).TeamName, c.stored) << qPrintable(c.team);
        EXPECT_EQ(car(u"7"_s).Engine, u"Honda"_s) << qPrintable(c.team);
        EXPECT_EQ(car(u"7"_s).StartPosition, 2) << qPrintable(c.team);
    }
    const auto results = openRun(CsvReportKind::ResultsDetail,
        {ResultsHeader, u"1,7,Lee,Ann,\"Dallara \"\"IR\"\"\",2,2,,,2,88.0,0,0,0,0,0,Running"_s});
    results->prepare();
    EXPECT_EQ(results->step(100), CsvImportRun::State::Finished);
    EXPECT_EQ(car(u"7"_s).Make, u"Dallara \"IR\""_s);
    EXPECT_EQ(car(u"7"_s).Laps, 2);
}

TEST_F(CsvImport, RunCountsBadLinesAndReportsProgress)
{
    QStringList lines {SectionsHeader};
    for (int i = 0; i < 250; ++i)
        lines << u"7,Ann,Lee,SF to T1,T1,1,0,1,2,x,0,0,0,G,0"_s;
    const auto run = openRun(CsvReportKind::Sections, lines);
    run->prepare();
    EXPECT_EQ(run->step(100), CsvImportRun::State::Running);
    EXPECT_EQ(run->takeProgress(), u"Processing Sections-RawData Report 39.8%"_s);
    EXPECT_EQ(run->takeProgress(), QString());
    EXPECT_EQ(run->step(1000), CsvImportRun::State::Finished);
    EXPECT_EQ(run->badLineCount(), 250);
    const QStringList messages = run->takeMessages();
    ASSERT_EQ(messages.size(), 250);
    EXPECT_EQ(messages.first(), u"Line 1: Error processing Lap:<x>"_s);
}

TEST_F(CsvImport, CancelPutsTheModelAndTheTablesBackAsTheyWere)
{
    // Car 7 holds lap 1 with a passage at T1 before the run; the run changes that very lap in
    // place, adds car 8, makes the start time unknown and empties LineCrossingLog.
    model.LiveSessionInfo.SessionCode = u"R"_s;
    model.LiveSessionInfo.StartTime = 5000;
    ASSERT_EQ(run(ImportPassings, u"7,Ann,Lee,T1,111,111,False,0,0,Green,0"_s), QString());
    ASSERT_EQ(rows(u"LineCrossingLog"_s), 1);
    const int32_t tod = car(u"7"_s).LapList[1].Crossings[1].TOD;
    ASSERT_NE(tod, 0);

    const auto cancelled = openRun(CsvReportKind::Passings,
        {PassingsHeader, u"7,Ann,Lee,T1,222,222,True,0,0,Green,0"_s,
            u"8,Bo,Ek,SF,223,223,False,0,0,Green,0"_s, u"8,Bo,Ek,SF,224,224,False,1,0,Green,0"_s});
    cancelled->prepare();
    EXPECT_EQ(cancelled->step(2), CsvImportRun::State::Running);
    EXPECT_EQ(model.LiveCompetitors.length(), 2);
    EXPECT_EQ(car(u"7"_s).PitStops, 1);
    cancelled->cancel();
    EXPECT_EQ(cancelled->state(), CsvImportRun::State::Cancelled);
    EXPECT_EQ(cancelled->step(100), CsvImportRun::State::Cancelled);

    EXPECT_EQ(model.LiveCompetitors.length(), 1);
    EXPECT_EQ(model.LiveSessionInfo.StartTime, 5000);
    EXPECT_EQ(car(u"7"_s).PitStops, 0);
    EXPECT_EQ(car(u"7"_s).LapList[1].Crossings[1].TOD, tod);
    EXPECT_NE(car(u"7"_s).LapList[1].LapStatus, u"P"_s);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 1);

    // A run that ends keeps what it took.
    const auto finished = openRun(CsvReportKind::Passings,
        {PassingsHeader, u"8,Bo,Ek,SF,223,223,False,0,0,Green,0"_s}, u"Other.csv"_s);
    finished->prepare();
    EXPECT_EQ(finished->step(100), CsvImportRun::State::Finished);
    finished->cancel();
    EXPECT_EQ(model.LiveCompetitors.length(), 2);
    EXPECT_EQ(rows(u"LineCrossingLog"_s), 1);
}

TEST_F(CsvImport, StreamedLinesKeepTheirBreaksAcrossReadsAndOffsets)
{
    // A CR LF split between two reads of a megabyte is one break; a line past the limit comes
    // cut and the next line whole.
    const qsizetype megabyte = 1 << 20;
    QByteArray bytes = "H\r\n" + QByteArray(megabyte - 4, 'a') + "\r\nb\rc\n";
    bytes += QByteArray(CsvLineReader::MaxLineBytes + 10, 'x') + "\r\nlast";
    CsvLineReader reader;
    ASSERT_TRUE(reader.open(file(u"breaks.csv"_s, bytes), CsvReportMaxBytes));
    EXPECT_EQ(reader.lineCount(), 6);
    EXPECT_EQ(reader.encoding(), CsvLineReader::Encoding::Utf8);
    QString line;
    std::vector<std::pair<qsizetype, qint64>> seen; // length and start
    std::vector<bool> cut;
    while (reader.next(line)) {
        seen.emplace_back(line.size(), reader.lineStart());
        cut.push_back(reader.lineCut());
    }
    const std::vector<std::pair<qsizetype, qint64>> expected {{1, 0}, {megabyte - 4, 3},
        {1, megabyte + 1}, {1, megabyte + 3}, {CsvLineReader::MaxLineBytes, megabyte + 5},
        {4, megabyte + 5 + CsvLineReader::MaxLineBytes + 12}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cut, (std::vector<bool> {false, false, false, false, true, false}));
    EXPECT_TRUE(reader.error().isEmpty());

    // Read again from an offset a line gave, as a split piece is.
    CsvLineReader again;
    ASSERT_TRUE(again.openLike(reader, megabyte + 1));
    ASSERT_TRUE(again.next(line));
    EXPECT_EQ(line, u"b"_s);

    // UTF-16 with its breaks on both sides of a read; a Windows-1252 byte far into the file.
    QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    QByteArray wide = encoder.encode(u"H\r"_s + QString(megabyte / 2 - 3, u'w') + u"\r\nZo\u00EB"_s);
    ASSERT_TRUE(reader.open(file(u"wide.csv"_s, wide), CsvReportMaxBytes));
    EXPECT_EQ(reader.lineCount(), 3);
    QStringList lines;
    while (reader.next(line))
        lines << line;
    EXPECT_EQ(lines, (QStringList {u"H"_s, QString(megabyte / 2 - 3, u'w'), u"Zo\u00EB"_s}));
    ASSERT_TRUE(reader.open(
        file(u"ansi.csv"_s, QByteArray(3 * megabyte, 'a') + "\n7,Zo\xEB"), CsvReportMaxBytes));
    EXPECT_EQ(reader.encoding(), CsvLineReader::Encoding::Windows1252);
}

} // namespace
} // namespace vantrel::testing_csvimport
