/*
 * Checks how cars are found in a session's field, how new ones are added, and which settings files
 * feed their records. Most tests share the fixture's model and its two temporary folders. Files
 * are usually written before the car is added, because colours, images, fuel figures, practice
 * times and points are read at that moment; a later change needs a call with the reload flag.
 * Results are indexes into the live field, with -1 for no match.
 */
#include "model/competitorregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A data folder and a program folder of their own for each test.
class Registry : public testing::Test
{
protected:
    // One folder is passed with a closing slash and the other without, so both spellings have to
    // work. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_program.isValid());
        m_folders = {m_data.path() + u'/', m_program.path()};
    }

    // QFile does not create missing folders, hence the mkpath. The file is closed when the
    // function returns, so its contents are on disk before the registry looks for them. Writing
    // the same name again replaces the old contents.
    void writeFile(const QString &path, const QByteArray &contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    void writeData(const QString &name, const QByteArray &contents)
    {
        writeFile(m_data.filePath(name), contents);
    }

    // The fixed arguments mean: any class (-1), add the car if it is missing (true), any
    // qualifying id (-1) and no reload of settings for a car already there (false).
    int32_t add(const QString &number, int32_t transponder = -1)
    {
        return FindOrAddCompetitor(m_model, number, -1, true, transponder, -1, false, m_folders);
    }
    // The reference points into the field's storage, which a later added car may move. Tests that
    // hold one finish their checks on it before they add the next car.
    const TCompetitorInfo &car(int32_t index) const { return m_model.LiveCompetitors[index]; }

    QTemporaryDir m_data;
    QTemporaryDir m_program;
    CarSettingsFolders m_folders;
    SessionModel m_model;
};

TEST_F(Registry, NumbersAreComparedExactlyAndBlankNumbersRefused)
{
    EXPECT_EQ(add(u"7"_s), 0);
    EXPECT_EQ(add(u" 7"_s), 1);
    EXPECT_EQ(add(u"7"_s), 0);
    EXPECT_EQ(car(1).Number, u" 7"_s);
    EXPECT_EQ(car(1).DisplayNumber, u" 7"_s);

    EXPECT_EQ(add(QString()), -1);
    EXPECT_EQ(add(u"   "_s), -1);
    EXPECT_EQ(m_model.LiveCompetitors.length(), 2);

    // With adding switched off an unknown number gives -1 and the field keeps its length.
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"8"_s, -1, false, -1, -1, false, m_folders), -1);
    EXPECT_EQ(m_model.LiveCompetitors.length(), 2);

    // Numbers of one length that share their first digit are still told apart.
    EXPECT_EQ(add(u"12"_s), 2);
    EXPECT_EQ(add(u"13"_s), 3);
    EXPECT_EQ(add(u"12"_s), 2);
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"17"_s, -1, false, -1, -1, false, m_folders), -1);
    EXPECT_EQ(m_model.LiveCompetitors.length(), 4);
}

// Two known, different transponders are what makes the second "7" a car of its own. The look-up by
// number alone then returns index 1, the later of the two, and " 7" with its blank remains another
// number.
TEST_F(Registry, LiveCarLookupTakesTheLastCarOfTheNumberAndAddsNone)
{
    EXPECT_EQ(add(u"7"_s, 1), 0);
    EXPECT_EQ(add(u"7"_s, 2), 1);
    EXPECT_EQ(add(u" 7"_s), 2);

    EXPECT_EQ(FindLiveCar(m_model, u"7"_s), 1);
    EXPECT_EQ(FindLiveCar(m_model, u" 7"_s), 2);
    EXPECT_EQ(FindLiveCar(m_model, u"8"_s), -1);
    EXPECT_EQ(FindLiveCar(m_model, u" "_s), -1);
    EXPECT_EQ(m_model.LiveCompetitors.length(), 3);
}

// A transponder of -1 means unknown and fits whatever the other side holds. Car 9 with 1234 is
// therefore found without a transponder, while 5678 disagrees with 1234 and starts a second
// record.
TEST_F(Registry, UnknownTransponderOnEitherSideMatches)
{
    const int32_t noTransponder = add(u"7"_s);
    EXPECT_EQ(add(u"7"_s, 1234), noTransponder); // an entry record finds the car of a lap record
    const int32_t withTransponder = add(u"9"_s, 1234);
    EXPECT_EQ(add(u"9"_s), withTransponder);
    const int32_t other = add(u"9"_s, 5678); // two known transponders: two cars
    EXPECT_NE(other, withTransponder);
    EXPECT_EQ(car(other).TransponderID, 5678);
    // Both records match "9" without a transponder: the later one wins.
    EXPECT_EQ(add(u"9"_s), other);
}

TEST_F(Registry, ClassAndQualifyingIdNarrowTheMatch)
{
    // The calls below have adding switched off, so a condition that does not fit shows as -1
    // instead of quietly making a new car.
    const int32_t first = add(u"3"_s);
    m_model.LiveCompetitors[first].ClassIndex = 2;
    m_model.LiveCompetitors[first].QualId = 11;
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"3"_s, 2, false, -1, 11, false, m_folders), first);
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"3"_s, 1, false, -1, -1, false, m_folders), -1);
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"3"_s, -1, false, -1, 12, false, m_folders), -1);
    m_model.LiveCompetitors[first].QualId = 0; // none yet: any id matches
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"3"_s, -1, false, -1, 12, false, m_folders), first);
}

// The line named "PI" stands at index 1 and becomes the last line passed, although "SF" comes
// first in the list. Most fields not yet known start at -1, but the lap count starts at 0.
TEST_F(Registry, NewCarStartsInThePitAtThePitInLine)
{
    m_model.TrackData.TimeLines = {TTimeLine {}, TTimeLine {}};
    m_model.TrackData.TimeLines[0].Name = u"SF"_s;
    m_model.TrackData.TimeLines[1].Name = u"PI"_s;
    m_model.TrackData.SectionList = {TSectionData {}};
    m_model.TrackData.SectionList[0].Name = u"L2"_s;

    const TCompetitorInfo &c = car(add(u"12"_s, 77));
    EXPECT_EQ(c.Status, u"IN PIT"_s);
    EXPECT_EQ(c.TransponderID, 77);
    EXPECT_EQ(c.ClassIndex, -1);
    EXPECT_EQ(c.Marker, -1);
    EXPECT_EQ(c.ElapsedTime, -1);
    EXPECT_EQ(c.CurrentStint, -1);
    EXPECT_EQ(c.Laps, 0);
    EXPECT_EQ(c.Telemetry.LastLineIndex, 1);
    EXPECT_EQ(c.Telemetry.CurrentSectionIndex, 0);

    // Without track data the line index falls back to 0 and the section index to -1, so code that
    // uses them must check the lists first.
    SessionModel bare;
    const int32_t index = FindOrAddCompetitor(bare, u"12"_s, -1, true, -1, -1, false, m_folders);
    EXPECT_EQ(bare.LiveCompetitors[index].Telemetry.LastLineIndex, 0);
    EXPECT_EQ(bare.LiveCompetitors[index].Telemetry.CurrentSectionIndex, -1);
}

TEST_F(Registry, LiveViewFollowsTheGrowingField)
{
    add(u"1"_s);
    // The assignment makes both lists share one storage. Adding car 2 must carry the view along; a
    // plain copy on write would leave it with one car.
    m_model.ViewCompetitors = m_model.LiveCompetitors;
    add(u"2"_s);
    EXPECT_TRUE(m_model.ViewCompetitors.sharesWith(m_model.LiveCompetitors));
    EXPECT_EQ(m_model.ViewCompetitors.length(), 2);
}

TEST_F(Registry, NewCarsLeaveTheCarsBeforeThemInPlace)
{
    // The view on the field must not make every new car copy the whole field: where the
    // field's buffer has room, the cars already in it stay where they are.
    int grownInPlace = 0;
    for (int i = 0; i < 40; ++i) {
        const std::vector<TCompetitorInfo> &cars = m_model.LiveCompetitors.vector();
        // Room has to be noted before the car is added, since adding changes both size and
        // capacity. With no room the storage must move, so the address is not compared in that
        // round.
        const bool room = !cars.empty() && cars.capacity() > cars.size();
        const TCompetitorInfo *first = cars.empty() ? nullptr : &cars.front();
        ASSERT_EQ(add(QString::number(i)), i);
        EXPECT_TRUE(m_model.ViewCompetitors.sharesWith(m_model.LiveCompetitors));
        if (room) {
            // The old address is just compared and not read through, so it does no harm if the
            // storage has moved.
            EXPECT_EQ(&car(0), first) << "car " << i;
            ++grownInPlace;
        }
    }
    // Makes sure that the check above really ran. With a capacity that doubles, storage moves at
    // the sizes 0, 1, 2, 4, 8, 16 and 32, which leaves 33 of 40 cars added in place; the lower
    // bound leaves room for other growth steps.
    EXPECT_GT(grownInPlace, 20);
    EXPECT_EQ(m_model.ViewCompetitors.length(), 40);
    EXPECT_EQ(car(39).Number, u"39"_s);
}

// The number "PPS" is treated apart. Each file holds an entry that would show if it were read, yet
// the colours, fuel, points and pace laps stay 0, and even the model's default car colour is not
// applied.
TEST_F(Registry, ProjectedPostPitCarGetsNoSettings)
{
    m_model.DefaultCarColor = 0x008000;
    writeData(u"CarColors.ini"_s, "[PPS]\nCarColor=255\nGraphColor=4\n[default]\nPenColor=99\n");
    writeData(u"FuelEconomy.ini"_s, "[FuelEconomy]\nGreen=4.0\n");
    writeData(u"CurrentPoints.Txt"_s, "[CurrentPoints]\nPPS=50\n");
    const TCompetitorInfo &c = car(add(u"PPS"_s));
    EXPECT_EQ(c.CarColor, 0);
    EXPECT_EQ(c.PenColor, 0);
    EXPECT_EQ(c.GraphColor, 0);
    EXPECT_EQ(c.FuelGreen, 0.0);
    EXPECT_EQ(c.Points, 0);
    EXPECT_EQ(m_model.LiveSessionInfo.PaceLaps, 0);
}

struct ColorsFileCase
{
    const char *sessionCode;
    bool runTypeFileExists;
    int32_t expectedColor;
};

// The parameter comes in through WithParamInterface because Registry already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class CarColorsFile : public Registry, public testing::WithParamInterface<ColorsFileCase>
{
};

TEST_P(CarColorsFile, RunTypeFileNeedsALongSessionCode)
{
    const ColorsFileCase &c = GetParam();
    writeData(u"CarColors.ini"_s, "[7]\nCarColor=111\n");
    if (c.runTypeFileExists)
        writeData(u"CarColorsR.ini"_s, "[7]\nCarColor=222\n");
    m_model.LiveSessionInfo.SessionCode = QString::fromLatin1(c.sessionCode);
    m_model.LiveSessionInfo.RunType = u"R"_s;
    EXPECT_EQ(car(add(u"7"_s)).CarColor, c.expectedColor);
}

// The run type file CarColorsR.ini counts with the three-character code "R12" but not with "R1".
// If it is missing, CarColors.ini is used instead.
INSTANTIATE_TEST_SUITE_P(Cases, CarColorsFile,
    testing::Values(ColorsFileCase {"R12", true, 222}, ColorsFileCase {"R1", true, 111},
        ColorsFileCase {"R12", false, 111}));

TEST_F(Registry, RunTypeCannotLeadOutOfTheDataFolder)
{
    writeData(u"CarColors.ini"_s, "[7]\nCarColor=111\n");
    // This is the path that results if the run type "/sub/" is put into the file name unchanged.
    // The file exists, so colour 333 would give away that it was read.
    writeFile(m_data.filePath(u"CarColors/sub/.ini"_s), "[7]\nCarColor=333\n");
    m_model.LiveSessionInfo.SessionCode = u"R12"_s;
    m_model.LiveSessionInfo.RunType = u"/sub/"_s;
    EXPECT_EQ(car(add(u"7"_s)).CarColor, 111);
    EXPECT_EQ(
        QFileInfo(CarColorsFileName(m_model.LiveSessionInfo, m_folders.dataFolder)).fileName(),
        u"CarColors.ini"_s);
}

// The car's own PenColor goes before the one in [default]. Graph settings missing from its section
// become -1, which keeps "not given" apart from colour 0, black.
TEST_F(Registry, OwnColourSectionGivesColoursAndGraphStyle)
{
    m_model.DefaultCarColor = 0x008000;
    writeData(u"CarColors.ini"_s,
        "[7]\nSelected=1\nCarColor=255\nPenColor=65535\nGraphShape=3\n[default]\nPenColor=99\n");
    const TCompetitorInfo &c = car(add(u"7"_s));
    EXPECT_TRUE(c.Selected);
    EXPECT_EQ(c.CarColor, 255);
    EXPECT_EQ(c.PenColor, 65535);
    EXPECT_EQ(c.GraphShape, 3);
    EXPECT_EQ(c.GraphColor, -1);
    EXPECT_EQ(c.GraphWidth, -1);
}

struct DefaultPenCase
{
    int32_t defaultCarColor;
    const char *file;
    int32_t expectedPen;
};

class DefaultPen : public Registry, public testing::WithParamInterface<DefaultPenCase>
{
};

TEST_P(DefaultPen, CarWithoutSectionTakesTheDefaults)
{
    const DefaultPenCase &c = GetParam();
    m_model.DefaultCarColor = c.defaultCarColor;
    writeData(u"CarColors.ini"_s, c.file);
    const TCompetitorInfo &added = car(add(u"7"_s));
    EXPECT_EQ(added.CarColor, c.defaultCarColor);
    EXPECT_EQ(added.PenColor, c.expectedPen);
    EXPECT_FALSE(added.Selected);
    EXPECT_EQ(added.GraphColor, -1);
    EXPECT_EQ(added.GraphSize, -1);
}

// The pen depends on the car colour: black (0) gets 0xFFFFFF and the green 0x008000 gets 0. A
// PenColor in [default] replaces that choice. A section for car 8 does nothing for car 7.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultPen,
    testing::Values(DefaultPenCase {0, "", 0xFFFFFF}, // a black car gets a white number
        DefaultPenCase {0x008000, "", 0}, DefaultPenCase {0, "[default]\nPenColor=42\n", 42},
        DefaultPenCase {0x008000, "[8]\nCarColor=1\n", 0}));

// For car 7, which has no colour section, the png in the data folder goes before the bmp there and
// the jpg in the program folder. Car 8 shows that the program folder is searched as well. Car 9
// has a section without a bitmap entry, and then the bmp goes before the png.
TEST_F(Registry, NumberImagesAreFoundInPreferenceOrder)
{
    writeData(u"CarNumbers/7.png"_s, "png7");
    writeData(u"CarNumbers/7.bmp"_s, "bmp7");
    writeFile(m_program.filePath(u"CarNumbers/7.jpg"_s), "jpg7");
    writeFile(m_program.filePath(u"CarNumbers/8.jpg"_s), "jpg8");
    writeData(u"CarColors.ini"_s, "[9]\nCarColor=5\n");
    writeData(u"CarNumbers/9.png"_s, "png9");
    writeData(u"CarNumbers/9.bmp"_s, "bmp9");

    const TCompetitorInfo &withoutSection = car(add(u"7"_s));
    ASSERT_TRUE(withoutSection.CarImage);
    EXPECT_EQ(withoutSection.CarImage->bytes, QByteArray("png7"));
    const TCompetitorInfo &programFolderOnly = car(add(u"8"_s));
    ASSERT_TRUE(programFolderOnly.CarImage);
    EXPECT_EQ(programFolderOnly.CarImage->bytes, QByteArray("jpg8"));
    const TCompetitorInfo &withSection = car(add(u"9"_s));
    ASSERT_TRUE(withSection.CarImage);
    EXPECT_EQ(withSection.CarImage->bytes, QByteArray("bmp9"));
}

TEST_F(Registry, SettingsFilesChangedSinceTheLastReadAreReadAgain)
{
    // The lambda returns a copy of the car, as its deduced return type drops the reference. The
    // true before the folders asks for the settings to be read again.
    const auto reload = [this](const QString &number) {
        return car(FindOrAddCompetitor(m_model, number, -1, true, -1, -1, true, m_folders));
    };
    // A file that appears after a car was added counts at the car's next reload.
    EXPECT_EQ(add(u"7"_s), 0);
    writeData(u"CarColors.ini"_s, "[7]\nCarColor=5\n");
    EXPECT_EQ(reload(u"7"_s).CarColor, 5);

    // A change of the same size that keeps the modification time (within one time-stamp
    // step) still shows.
    const QString path = m_data.filePath(u"CarColors.ini"_s);
    const QDateTime modified = QFileInfo(path).lastModified();
    // Car 8 is added while the file still says 5, so anything remembered about the file dates from
    // before the rewrite. It has no section of its own and gets the default colour.
    EXPECT_EQ(car(add(u"8"_s)).CarColor, m_model.DefaultCarColor);
    writeData(u"CarColors.ini"_s, "[7]\nCarColor=6\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // "CarColor=5" and "CarColor=6" are equally long, and with the old time put back neither
        // size nor modification time tells the two files apart. ReadWrite opens the file without
        // emptying it.
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(reload(u"7"_s).CarColor, 6);

    // A file taken away is no file.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(reload(u"7"_s).CarColor, m_model.DefaultCarColor);
}

// For car 8 the named bitmap does not exist while CarNumbers/8.png does. A named file that is
// missing must not lead back to the general images.
TEST_F(Registry, NamedBitmapWinsAndAMissingOneMeansNoImage)
{
    writeData(u"pictures/seven.bmp"_s, "own7");
    writeData(u"CarNumbers/7.png"_s, "png7");
    writeData(u"CarNumbers/8.png"_s, "png8");
    const QByteArray colors = "[7]\nbitmap=" + m_data.filePath(u"pictures/seven.bmp"_s).toUtf8()
        + "\n[8]\nbitmap=" + m_data.filePath(u"pictures/gone.bmp"_s).toUtf8() + "\n";
    writeData(u"CarColors.ini"_s, colors);

    const TCompetitorInfo &named = car(add(u"7"_s));
    ASSERT_TRUE(named.CarImage);
    EXPECT_EQ(named.CarImage->bytes, QByteArray("own7"));
    EXPECT_FALSE(car(add(u"8"_s)).CarImage);
}

TEST_F(Registry, CarNumberCannotReachOutsideTheNumberFolder)
{
    // Put into the path unchanged, "../7" would climb out of CarNumbers and find this file. With
    // the slash turned into an underscore the name becomes ".._7.png".
    writeData(u"7.png"_s, "outside");
    writeData(u"CarNumbers/.._7.png"_s, "cleaned");
    const TCompetitorInfo &c = car(add(u"../7"_s));
    ASSERT_TRUE(c.CarImage);
    EXPECT_EQ(c.CarImage->bytes, QByteArray("cleaned"));
}

TEST_F(Registry, EmptyImageFileLeavesNoImageAndIsLogged)
{
    // The log needs its path before the car is added, because the message is written during the
    // adding.
    m_model.DiagnosticLog.setFilePath(m_data.filePath(u"diag.log"_s));
    writeData(u"CarNumbers/7.png"_s, "");
    EXPECT_FALSE(car(add(u"7"_s)).CarImage);
    QFile log(m_data.filePath(u"diag.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("*** Could not load "));
}

// Car 7 takes Green and Capacity from its own section. Car 9 has none and falls back to the common
// Green of 4.0 and the model's capacity of 18.5. PaceLaps goes to the session and not to a car.
TEST_F(Registry, OwnFuelSectionOverridesTheCommonOne)
{
    m_model.FuelCapacity = 18.5;
    writeData(u"FuelEconomy.ini"_s,
        "[FuelEconomy]\nGreen=4.0\nPaceLaps=4\n[Car_7]\nGreen=5\nCapacity=22\n");
    const TCompetitorInfo &seven = car(add(u"7"_s));
    EXPECT_EQ(seven.FuelGreen, 5.0);
    EXPECT_EQ(seven.FuelYellow, 7.0);
    EXPECT_EQ(seven.FuelCapacity, 22.0);
    const TCompetitorInfo &nine = car(add(u"9"_s));
    EXPECT_EQ(nine.FuelGreen, 4.0);
    EXPECT_EQ(nine.FuelCapacity, 18.5);
    EXPECT_EQ(m_model.LiveSessionInfo.PaceLaps, 4);
}

// Pace laps of 0 count as not set and any earlier value is kept, so the first car that brings a
// value decides. With no file at all the session gets 2 pace laps and the car a green fuel figure
// of 3.25.
TEST_F(Registry, PaceLapsAlreadySetAreKept)
{
    m_model.LiveSessionInfo.PaceLaps = 3;
    writeData(u"FuelEconomy.ini"_s, "[FuelEconomy]\nPaceLaps=4\n");
    add(u"7"_s);
    EXPECT_EQ(m_model.LiveSessionInfo.PaceLaps, 3);
    SessionModel fresh;
    FindOrAddCompetitor(fresh, u"7"_s, -1, true, -1, -1, false, {m_data.filePath(u"none/"_s), {}});
    EXPECT_EQ(fresh.LiveSessionInfo.PaceLaps, 2);
    EXPECT_EQ(fresh.LiveCompetitors[0].FuelGreen, 3.25);
}

TEST_F(Registry, FieldStopsGrowingAtItsLimitWithoutReadingSettings)
{
    // A full field but for one car; the car settings would set the pace laps.
    writeData(u"FuelEconomy.ini"_s, "[FuelEconomy]\nPaceLaps=4\n");
    // The records are made directly, which saves 999 rounds of settings reading. They take the
    // indexes 0 to 998 with the numbers 1 to 999, so car 1000 gets index 999.
    m_model.LiveCompetitors.setLength(MaxFieldCars - 1);
    for (int32_t i = 0; i < MaxFieldCars - 1; ++i)
        m_model.LiveCompetitors[i].Number = QString::number(i + 1);

    EXPECT_EQ(add(u"1000"_s), 999); // the last place is taken
    EXPECT_EQ(m_model.LiveSessionInfo.PaceLaps, 4);
    // Set back to 0 so that another read of the fuel file would show as 4 again.
    m_model.LiveSessionInfo.PaceLaps = 0;

    // Written as try and catch because the message is checked too. Without an exception FAIL ends
    // the test at once.
    try {
        add(u"1001"_s);
        FAIL() << "a car beyond the limit was added";
    } catch (const FieldFullError &e) {
        EXPECT_STREQ(e.what(), "car 1001 not added: the field already holds 1000 cars");
    }
    EXPECT_EQ(m_model.LiveCompetitors.length(), 1000);
    EXPECT_EQ(m_model.LiveSessionInfo.PaceLaps, 0); // no settings file was read

    // Cars already in the field are found as before, with or without add.
    EXPECT_EQ(add(u"1"_s), 0);
    EXPECT_EQ(add(u"1000"_s), 999);
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"1001"_s, -1, false, -1, -1, false, m_folders), -1);
}

// The two files are laid out differently: practice times have a section per car number, points
// have one section with the number as key.
TEST_F(Registry, PracticeTimeAndPointsOfANewCar)
{
    writeData(u"PracticeTimes.ini"_s, "[7]\nPracticeTime=91234\n");
    writeData(u"CurrentPoints.Txt"_s, "[CurrentPoints]\n7=120\n");
    const TCompetitorInfo &c = car(add(u"7"_s));
    EXPECT_EQ(c.PracticeTime, 91234);
    EXPECT_EQ(c.Points, 120);
}

// When first added the car has neither class nor driver name, so its points come from the number:
// 120. After class and name are filled in, the reload looks for "Anna Berg" under [GTD] and finds
// 75, ahead of the 10 and 120 in the common section.
TEST_F(Registry, ReloadReadsClassPointsByDriverName)
{
    writeData(
        u"CurrentPoints.Txt"_s, "[GTD]\nAnna Berg=75\n[CurrentPoints]\n7=120\nAnna Berg=10\n");
    const int32_t index = add(u"7"_s);
    ASSERT_EQ(car(index).Points, 120);
    m_model.ClassList.setLength(2);
    m_model.ClassList[0].Name = u"LMP2"_s;
    m_model.ClassList[1].Name = u"GTD"_s;
    TCompetitorInfo &c = m_model.LiveCompetitors[index];
    c.ClassIndex = 1;
    c.FirstName = u"Anna"_s;
    c.LastName = u"Berg"_s;
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"7"_s, -1, false, -1, -1, true, m_folders), index);
    EXPECT_EQ(car(index).Points, 75);
}

// The result counts the matching cars, not the entries written. Car 5 stands at 0, 2 and 3, so the
// answer is 3 while the array of two receives 0 and 2. A caller must not read as many entries as
// the result says without checking its own array size.
TEST_F(Registry, IndicesFillTheCallersArrayAsFarAsItReaches)
{
    add(u"5"_s, 1);
    add(u"6"_s);
    add(u"5"_s, 2);
    add(u"5"_s, 3);
    std::array<int32_t, 2> room {-9, -9};
    EXPECT_EQ(FindCompetitorIndices(m_model, u"5"_s, room, -1, -1, -1), 3);
    EXPECT_EQ(room, (std::array<int32_t, 2> {0, 2}));
    EXPECT_EQ(FindCompetitorIndices(m_model, u"5"_s, room, -1, 3, -1), 1);
    EXPECT_EQ(room[0], 3);
    EXPECT_EQ(FindCompetitorIndices(m_model, QString(), room, -1, -1, -1), 0);
}

// Listing treats a stored transponder of -7 as unknown, so 44 fits. FindOrAddCompetitor accepts
// just -1 as unknown and finds no car.
TEST_F(Registry, AnyNegativeTransponderMatchesOnlyWhenListingIndices)
{
    const int32_t index = add(u"5"_s);
    m_model.LiveCompetitors[index].TransponderID = -7;
    std::array<int32_t, 1> room1 {-1};
    EXPECT_EQ(FindCompetitorIndices(m_model, u"5"_s, room1, -1, 44, -1), 1);
    EXPECT_EQ(FindOrAddCompetitor(m_model, u"5"_s, -1, false, 44, -1, false, m_folders), -1);
}

// An exact repeat returns the existing index, while a different case adds a second driver and
// keeps the name as it was given.
TEST(TeamDriver, NamesAreMatchedCaseSensitively)
{
    TCompetitorInfo car;
    EXPECT_EQ(FindOrAddTeamDriver(u"Anna Berg"_s, car), 0);
    EXPECT_EQ(FindOrAddTeamDriver(u"Anna Berg"_s, car), 0);
    EXPECT_EQ(FindOrAddTeamDriver(u"anna berg"_s, car), 1);
    ASSERT_EQ(car.Drivers.length(), 2);
    EXPECT_EQ(car.Drivers[1].DisplayName, u"anna berg"_s);
}

} // namespace
