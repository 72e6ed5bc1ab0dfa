/*
 * Checks the lap CSV from its text up to its files. buildRace sets up one race whose car has laps
 * chosen for particular cases, and the header and line tests vary that race through parameter
 * tables and compare whole strings. Each line case also counts its fields against the header for
 * the same model and options, so a column added to one but not the other is caught. The file tests
 * then take LapCsvHeader and LapCsvLine as given and check names, line ends, the choice of laps
 * and failures to open.
 */
#include "common/csvtext.h"
#include "model/sessionmodel.h"
#include "store/lapcsv.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

constexpr int32_t Unit = 10; // time units per millisecond

// Adding 0.5 before the cast rounds a time that is not negative to the nearest unit: 90.1234 s
// becomes 901234 even if the product lands just below it. Without it the cast would cut off the
// last digit in such a case.
int64_t units(double seconds)
{
    return int64_t(seconds * 1000.0 * Unit + 0.5);
}

TSectionData section(const char *name, const char *type, double length)
{
    TSectionData s;
    s.Name = QString::fromLatin1(name);
    s.SectionType = QString::fromLatin1(type);
    s.Length = length;
    return s;
}

TSectionTimes sectionTime(double seconds, const char *status = "T")
{
    TSectionTimes t;
    // The longest time used, 3600 s, is 36000000 units and fits 32 bits; so does the start time of
    // 14 h, 504000000 units.
    t.SectionTime = int32_t(units(seconds));
    t.Status = QString::fromLatin1(status);
    return t;
}

// A road-course race at 2.5 miles, started at 14:00, in tenths of milliseconds with four
// decimals. Car 12 has laps 0 to 6 (6 is in progress); the section list is LAP, a plain section,
// a speed trap, a pit section and a lap section.
void buildRace(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    info.EventName = u"Grand Prix"_s;
    info.RunName = u"Race 1"_s;
    info.RunType = u"R"_s;
    info.TimeUnit = Unit;
    info.Decimals = 4;
    info.TrackLength = 2.5;
    info.StartTime = int32_t(units(14 * 3600));
    model.TrackData.IsOval = false;
    model.TrackData.ControlLine = u"SF"_s;
    model.TrackData.PitControlLine = u"SFP"_s;
    model.TrackData.SectionList = {section("LAP", "L", 2.5), section("S1", "S", 1.0),
        section("T1", "T", 0.25), section("PIT", "SP", 0.1), section("L2", "L", 1.0)};

    TCompetitorInfo car;
    car.Number = u"12"_s;
    car.LastName = u"Rossi"_s;
    car.Laps = 5;
    // Seven entries are laps 0 to 6. The loop starts at 1, so lap 0 keeps its default values and
    // serves as the lap without a time.
    car.LapList.setLength(7);
    for (int32_t lap = 1; lap <= 6; ++lap) {
        TLapTimes &l = car.LapList[lap];
        l.Lap = lap;
        l.LapTime = units(88.0);
        l.ElapsedTime = units(88.0 * lap);
        l.TrackStatus = u"G"_s;
        l.LapStatus = u"T"_s;
        l.PushToPass = 100;
    }
    TLapTimes &l3 = car.LapList[3];
    // 90 lies below the 100 of lap 4, so the amount rises from lap 3 to lap 4 and the used count
    // there must be 0 instead of -10. From lap 4 to lap 5 it falls from 100 to 97, which gives 3
    // used.
    l3.PushToPass = 90;
    TLapTimes &l4 = car.LapList[4];
    // This is lap 5's elapsed time less its lap time, 333.3333 - 90.1234. Added to the 14:00 start
    // it gives the expected 14:04:03.2099.
    l4.ElapsedTime = units(243.2099);
    l4.TireType = u"A"_s;
    TLapTimes &l5 = car.LapList[5];
    l5.LapTime = units(90.1234);
    l5.ElapsedTime = units(333.3333);
    l5.TrackStatus = u"Y"_s;
    l5.LapStatus = u"In Pit"_s;
    l5.TireType = u"P"_s;
    l5.PushToPass = 97;
    l5.TrackTemp = 86;
    l5.AmbTemp = 70.2;
    // Humidity is held as a fraction and written as a whole percentage, so 0.456 becomes 46.
    l5.Humidity = 0.456;
    l5.Pressure = 29.92;
    l5.WindSpeed = 10;
    l5.WindDirection = u"NNE"_s;
    // One entry for each section of the list, in its order. The trap covers 0.25 miles in 5 s and
    // is written as a speed, 0.25 * 3600 / 5 = 180; the section of 3600 s is written as 0.0000.
    l5.SectionTimes = {sectionTime(90.1234), sectionTime(30.5), sectionTime(5.0),
        sectionTime(0, ""), sectionTime(3600.0)};
    model.LiveCompetitors.append(car);
}

// The fields of a CSV line, quoted commas not counted.
qsizetype columns(const QString &line)
{
    // Fields are one more than the commas between them, so an empty last field counts too. A
    // doubled quote inside a field switches inQuotes twice and leaves it as it was.
    qsizetype count = 1;
    bool inQuotes = false;
    for (const QChar c : line) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (c == u',' && !inQuotes)
            ++count;
    }
    return count;
}

// ---- header ----

struct HeaderCase
{
    const char *label;
    bool oval;
    const char *runType;
    bool basic;
    const char *expected;
};

// GoogleTest finds this by the type's namespace and prints the label for a failing case; a struct
// it cannot print would be shown as raw bytes.
void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.label;
}

class LapCsvHeaderTest : public testing::TestWithParam<HeaderCase>
{
};

// The cases show that basic drops the PIT and L2 columns, an oval drops TIRE, and the two OT
// columns need a road course and a run type of exactly R. The LAP section has no column of its
// own.
TEST_P(LapCsvHeaderTest, TitlesFollowTrackRunTypeAndBasic)
{
    const HeaderCase &c = GetParam();
    SessionModel model;
    buildRace(model);
    model.TrackData.IsOval = c.oval;
    model.LiveSessionInfo.RunType = QString::fromLatin1(c.runType);
    LapCsvOptions options;
    options.basic = c.basic;
    EXPECT_EQ(LapCsvHeader(model, options), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Sessions, LapCsvHeaderTest,
    testing::Values(
        HeaderCase {"road race", false, "R", false,
            R"("Car","Driver Name","Lap","LapTime","MPH","S1","T1","PIT","L2","Status","TOD",)"
            R"("TIRE","OT Remain","OT Used","TrackTemp","AmbTemp","Humidity","AtmPressure",)"
            R"("WindSpeed","WindDirection")"},
        HeaderCase {"road practice basic", false, "P", true,
            R"("Car","Driver Name","Lap","LapTime","MPH","S1","T1","Status","TOD","TIRE",)"
            R"("TrackTemp","AmbTemp","Humidity","AtmPressure","WindSpeed","WindDirection")"},
        HeaderCase {"oval race", true, "R", false,
            R"("Car","Driver Name","Lap","LapTime","MPH","S1","T1","PIT","L2","Status","TOD",)"
            R"("TrackTemp","AmbTemp","Humidity","AtmPressure","WindSpeed","WindDirection")"},
        HeaderCase {"run type not exactly R", false, "RR", false,
            R"("Car","Driver Name","Lap","LapTime","MPH","S1","T1","PIT","L2","Status","TOD",)"
            R"("TIRE","TrackTemp","AmbTemp","Humidity","AtmPressure","WindSpeed",)"
            R"("WindDirection")"}));

// ---- lines ----

struct LineCase
{
    const char *label;
    int32_t lap;
    // Edits the race or the options before the line is written. An empty function means the race
    // as built; calling it would throw, hence the test before the call.
    std::function<void(SessionModel &, LapCsvOptions &)> change;
    const char *expected;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.label;
}

class LapCsvLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(LapCsvLineTest, WritesTheLap)
{
    const LineCase &c = GetParam();
    SessionModel model;
    buildRace(model);
    LapCsvOptions options;
    if (c.change)
        c.change(model, options);
    const QString line = LapCsvLine(model, model.LiveCompetitors[0], c.lap, options);
    EXPECT_EQ(line, QString::fromLatin1(c.expected));
    // Every line has the header's columns.
    EXPECT_EQ(columns(line), columns(LapCsvHeader(model, options))) << line.toStdString();
}

TCompetitorInfo &car0(SessionModel &model)
{
    return model.LiveCompetitors[0];
}

INSTANTIATE_TEST_SUITE_P(Laps, LapCsvLineTest,
    testing::Values(
        LineCase {"trap, zero and one-hour sections, yellow pit lap, push to pass used", 5, {},
            R"("12","Rossi",5,90.1234,99.863,30.5000,180.000,0.0000,0.0000,"YP",14:05:33.3333,)"
            R"(P,97,3,86,70,46,29.92,10,NNE)"},
        LineCase {"metric", 5,
            [](SessionModel &m, LapCsvOptions &) { m.LiveSessionInfo.Metric = true; },
            R"("12","Rossi",5,90.1234,160.714,30.5000,289.682,0.0000,0.0000,"YP",)"
            R"(14:05:33.3333,P,97,3,30,21,46,101.32,16,NNE)"},
        LineCase {"green lap, short section list, push to pass rose", 4, {},
            R"("12","Rossi",4,88.0000,102.273,0.0000,0.0000,0.0000,0.0000,,14:04:03.2099,A,)"
            R"(100,0,0,0,0,0.00,0,)"},
        LineCase {"lap 0 without time", 0, {},
            R"("12","Rossi",0,0.0000,"n/a",0.0000,0.0000,0.0000,0.0000,,14:00:00.0000,,0,,0,)"
            R"(0,0,0.00,0,)"},
        LineCase {"basic, speed digits", 5,
            [](SessionModel &, LapCsvOptions &o) {
                // Basic leaves out PIT and L2 but keeps the OT columns of a race. The digits
                // setting shortens the lap's speed to 99.9, while the trap speed stays at 180.000.
                o.basic = true;
                o.liveSectionsDigits = 1;
            },
            R"("12","Rossi",5,90.1234,99.9,30.5000,180.000,"YP",14:05:33.3333,P,97,3,86,70,46,)"
            R"(29.92,10,NNE)"},
        LineCase {"oval, three decimals in milliseconds", 4,
            [](SessionModel &m, LapCsvOptions &) {
                m.TrackData.IsOval = true;
                // The time of day is rounded, not cut: 14:04:03.2099 becomes 14:04:03.210.
                m.LiveSessionInfo.Decimals = 3;
            },
            R"("12","Rossi",4,88.000,102.273,0.000,0.000,0.000,0.000,,14:04:03.210,0,0,0,)"
            R"(0.00,0,)"},
        LineCase {"pit section on a track whose pit lane shares the finish line", 4,
            [](SessionModel &m, LapCsvOptions &) {
                // With one name for both control lines, the status P of a section is enough to
                // mark the lap as a pit lap, although the lap's own status is still T.
                m.TrackData.PitControlLine = u"SF"_s;
                car0(m).LapList[4].SectionTimes = {sectionTime(0), sectionTime(0, "P")};
            },
            R"("12","Rossi",4,88.0000,102.273,0.0000,0.0000,0.0000,0.0000,"P",14:04:03.2099,)"
            R"(A,100,0,0,0,0,0.00,0,)"},
        LineCase {"pit status P ignored while the pit lane has its own line", 4,
            [](SessionModel &m, LapCsvOptions &) {
                car0(m).LapList[4].SectionTimes = {sectionTime(0), sectionTime(0, "P")};
            },
            R"("12","Rossi",4,88.0000,102.273,0.0000,0.0000,0.0000,0.0000,,14:04:03.2099,A,)"
            R"(100,0,0,0,0,0.00,0,)"},
        LineCase {"quotes doubled, formula text defused, negative count", 4,
            [](SessionModel &m, LapCsvOptions &) {
                car0(m).Number = u"7\"A"_s;
                // The parenthesis followed by a quote in the expected text would end a plain raw
                // string, so that literal uses the delimiter x.
                car0(m).LastName = u"=cmd()"_s;
                // A negative remainder is written as 0, yet the used count still works with the
                // real value: 90 - (-5) = 95.
                car0(m).LapList[4].PushToPass = -5;
                car0(m).LapList[4].TireType = u"soft,new"_s;
            },
            R"x("7""A","'=cmd()",4,88.0000,102.273,0.0000,0.0000,0.0000,0.0000,,14:04:03.2099,)x"
            R"("soft,new",0,95,0,0,0,0.00,0,)"}));

TEST(LapCsvLine, NumbersUseAPointWhateverTheLocale)
{
    const QLocale previous;
    // German writes a decimal comma, which would split 90.1234 into two fields. The default locale
    // belongs to the whole process, so it is put back before the comparison for the sake of the
    // tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SessionModel model;
    buildRace(model);
    const QString line = LapCsvLine(model, model.LiveCompetitors[0], 5, {});
    QLocale::setDefault(previous);
    EXPECT_EQ(line,
        QString::fromLatin1(
            R"("12","Rossi",5,90.1234,99.863,30.5000,180.000,0.0000,0.0000,"YP",14:05:33.3333,)"
            R"(P,97,3,86,70,46,29.92,10,NNE)"));
}

TEST(LapCsvLine, LapTheCarDoesNotHaveThrows)
{
    SessionModel model;
    buildRace(model);
    // The list holds laps 0 to 6, so 7 is the first number past its end.
    EXPECT_THROW(LapCsvLine(model, model.LiveCompetitors[0], 7, {}), std::out_of_range);
}

// ---- files ----

class LapCsvFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        buildRace(m_model);
    }

    QTemporaryDir m_dir;
    SessionModel m_model;
    // A fixed day makes the dated file names predictable.
    const QDate m_day {2026, 5, 3};
};

TEST_F(LapCsvFileTest, NamesAreCleanedAndDated)
{
    EXPECT_EQ(LiveCsvFileName(m_model.LiveSessionInfo, m_dir.path(), m_day),
        m_dir.filePath(u"Grand Prix-Race 1_R_2026-05-03_live.csv"_s));
    // The slash, the colon and the quotes each become an underscore, while dots and spaces stay. A
    // slash left in the name would lead out of the folder.
    m_model.LiveSessionInfo.EventName = u"../Up: \"There\""_s;
    EXPECT_EQ(SessionCsvFileName(m_model.LiveSessionInfo, m_dir.path(), m_day),
        m_dir.filePath(u".._Up_ _There_-Race 1_R_2026-05-03.csv"_s));
    m_model.LiveSessionInfo.EventName = QString(400, u'e');
    const QString longName = LiveCsvFileName(m_model.LiveSessionInfo, m_dir.path(), m_day);
    EXPECT_EQ(QFileInfo(longName).path(), m_dir.path());
    // The limit is measured in UTF-8 bytes of the file name alone, and the shortening must take
    // from the event name, not from the ending.
    EXPECT_LE(QFileInfo(longName).fileName().toUtf8().size(), 200);
    EXPECT_TRUE(longName.endsWith(u"_live.csv"_s));
}

TEST_F(LapCsvFileTest, LiveFileGetsItsHeaderOncePerDay)
{
    const TCompetitorInfo &car = m_model.LiveCompetitors[0];
    // The second line of the day finds the file in place and adds no header. The next day has
    // another file name, so its first line starts a new file with a header.
    AppendLiveCsvLine(m_model, car, 4, m_dir.path(), {}, m_day);
    AppendLiveCsvLine(m_model, car, 5, m_dir.path(), {}, m_day);
    AppendLiveCsvLine(m_model, car, 5, m_dir.path(), {}, m_day.addDays(1));

    const QByteArray header = LapCsvHeader(m_model, {}).toUtf8() + "\r\n";
    const QByteArray lap4 = LapCsvLine(m_model, car, 4, {}).toUtf8() + "\r\n";
    const QByteArray lap5 = LapCsvLine(m_model, car, 5, {}).toUtf8() + "\r\n";
    EXPECT_EQ(test::FileContents(LiveCsvFileName(m_model.LiveSessionInfo, m_dir.path(), m_day)),
        header + lap4 + lap5);
    EXPECT_EQ(test::FileContents(LiveCsvFileName(m_model.LiveSessionInfo, m_dir.path(), m_day.addDays(1))),
        header + lap5);
}

TEST_F(LapCsvFileTest, LiveFileThatCannotBeOpenedThrows)
{
    // A missing folder is not created; the failure reaches the caller as an exception.
    EXPECT_THROW(AppendLiveCsvLine(m_model, m_model.LiveCompetitors[0], 5,
                     m_dir.filePath(u"missing/folder"_s), {}, m_day),
        FileWriteError);
}

TEST_F(LapCsvFileTest, SessionFileHoldsCompletedLapsWithATime)
{
    // Lap 2 is completed but has no time, so it is left out. Lap 6 has a time but lies beyond the
    // five completed laps, so it is left out as well; car 12 keeps laps 1, 3, 4 and 5.
    car0(m_model).LapList[2].LapTime = 0;
    TCompetitorInfo noLaps;
    noLaps.Number = u"3"_s;
    m_model.LiveCompetitors.append(noLaps);
    TCompetitorInfo onlyInProgress;
    onlyInProgress.Number = u"4"_s;
    onlyInProgress.LapList.setLength(1);
    m_model.LiveCompetitors.append(onlyInProgress);
    // Lap 2 is done and no section of lap 3 has arrived: the list ends with the completed lap.
    TCompetitorInfo notGrown;
    // The lap list ends at the last completed lap here, with no entry for a lap in progress. Both
    // laps have to be saved, so the last entry must not be dropped merely for being last.
    notGrown.Number = u"8"_s;
    notGrown.Laps = 2;
    notGrown.LapList.setLength(3);
    notGrown.LapList[1].LapTime = units(91);
    notGrown.LapList[2].LapTime = units(92);
    m_model.LiveCompetitors.append(notGrown);
    const QString file = m_dir.filePath(u"session.csv"_s);

    EXPECT_EQ(SaveSessionCsv(m_model, file, {}), 6);

    const QList<QByteArray> lines = test::FileContents(file).split('\n');
    // The file ends with a line break, which gives the split its empty last part. The check is
    // fatal because the lines are read by index below.
    ASSERT_EQ(lines.size(), 8); // the header, six laps and the empty end
    EXPECT_EQ(lines[0], LapCsvHeader(m_model, {}).toUtf8() + '\r');
    QList<QByteArray> laps;
    // Splitting at commas works since the car and driver fields hold none; part 0 is the quoted
    // car number and part 2 the lap.
    for (qsizetype i = 1; i <= 6; ++i)
        laps << lines[i].split(',').value(0) + ':' + lines[i].split(',').value(2);
    EXPECT_EQ(laps,
        (QList<QByteArray> {"\"12\":1", "\"12\":3", "\"12\":4", "\"12\":5", "\"8\":1", "\"8\":2"}));
}

TEST_F(LapCsvFileTest, SessionWithoutCarsWritesTheHeaderOnly)
{
    SessionModel empty;
    buildRace(empty);
    empty.LiveCompetitors = {};
    const QString file = m_dir.filePath(u"empty.csv"_s);
    EXPECT_EQ(SaveSessionCsv(empty, file, {}), 0);
    EXPECT_EQ(test::FileContents(file), LapCsvHeader(empty, {}).toUtf8() + "\r\n");
}

} // namespace
