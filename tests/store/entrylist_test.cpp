/*
 * Checks saving and loading of entry lists against real files in a temporary folder. A save turns
 * the session model into a main text and INI pair plus files for the classes, compared byte for
 * byte in the text files and key by key in the INI files. Loading goes the other way: it starts
 * from a car already filled with known values, so a field the file does not give shows its old
 * content. Which file is read depends on the car's class, and the INI file goes before the text
 * file. Each test gets its own folder and model from its fixture, so tests share no files.
 */
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "store/entrylist.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// The tables of cases hold plain char pointers; decoding them here lets them be compared with the
// QString results.
QString text(const char *value)
{
    return QString::fromUtf8(value);
}

TTeamDriver driver(const char *name, const char *town, const char *nation, const char *grade)
{
    TTeamDriver d;
    d.DisplayName = text(name);
    d.Hometown = text(town);
    d.Nationality = text(nation);
    d.Grade = text(grade);
    return d;
}

// Number and DisplayNumber start out equal. Loading tells them apart, so LoadEntryListTest
// overrides DisplayNumber afterwards. ClassName stays empty; only the index links the car to a
// class.
TCompetitorInfo car(const char *number, int32_t classIndex)
{
    TCompetitorInfo c;
    c.Number = text(number);
    c.DisplayNumber = c.Number;
    c.ClassIndex = classIndex;
    return c;
}

// The order of the calls matters: a car's ClassIndex is the position in ClassList, so the first
// class added is 0, the second 1.
void addClass(SessionModel &model, const char *name)
{
    TClassLeader leader;
    leader.Name = text(name);
    model.ClassList.append(leader);
}

// ---- file names ----

struct ClassFileCase
{
    const char *className;
    const char *expected;
};

class EntryListClassFile : public testing::TestWithParam<ClassFileCase>
{
};

// The outer blanks go before the inner ones are replaced, or " LMP2 " would give "-LMP2-.txt". In
// "GT Pro/Am" the blank becomes '-' and the slash '_', which gives "GT-Pro_Am.txt". A name with
// nothing left gives an empty result without the extension, so no file called just ".txt" can come
// of it.
TEST_P(EntryListClassFile, NamesTheFileInsideItsFolder)
{
    const ClassFileCase &c = GetParam();
    EXPECT_EQ(EntryListClassFileName(text(c.className), u".txt"_s), text(c.expected))
        << c.className;
}

// In "../../etc/x" the dots stay but both kinds of slash are replaced, so the result is a single
// file name and never a path.
INSTANTIATE_TEST_SUITE_P(Names, EntryListClassFile,
    testing::Values(ClassFileCase {"GT Pro/Am", "GT-Pro_Am.txt"},
        ClassFileCase {" LMP2 ", "LMP2.txt"}, ClassFileCase {"../../etc/x", ".._.._etc_x.txt"},
        ClassFileCase {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i.txt"},
        ClassFileCase {"GT\tD", "GT-D.txt"}, ClassFileCase {"", ""}, ClassFileCase {"   ", ""}));

// The cut applies to the class part alone: 500 characters become 120, and the four of ".ini"
// follow, 124 in all. Cutting after the extension was added would lose it.
TEST(EntryListClassFileName, LongNameIsCutKeepingTheExtension)
{
    const QString name = EntryListClassFileName(QString(500, u'x'), u".ini"_s);
    EXPECT_EQ(name, QString(120, u'x') + u".ini"_s);
}

// ---- saving ----

class SaveEntryListTest : public testing::Test
{
protected:
    // Classes 0 and 1 get one numbered car each and class 2 gets none. A failed ASSERT here makes
    // GoogleTest skip the test body, so no test runs without a folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        addClass(m_model, "GT Pro/Am");
        addClass(m_model, "LMP2");
        addClass(m_model, "Empty");

        // A slash in the last name together with a semicolon in the home town marks a shared car,
        // which changes how the driver field is written.
        TCompetitorInfo a = car("7", 0);
        a.FirstName = u"Ann"_s;
        a.LastName = u"Smith/Jones"_s;
        a.HomeTown = u"Leeds;York"_s;
        a.TeamName = u"Red | Team"_s; // the pipe must not make a field
        a.Make = u"Ferrari 296"_s;
        a.Sponsor = u"Acme"_s;
        a.Drivers = {driver("A. Smith", "Leeds", "GBR", "Gold"),
            driver("B. Jones", "York", "GBR", "Silver")};
        m_model.LiveCompetitors.append(a);

        TCompetitorInfo b = car("22", 1);
        b.FirstName = u"Bo"_s;
        b.LastName = u"Berg"_s;
        b.HomeTown = u"Malmo"_s;
        b.TeamName = u"Nord"_s;
        m_model.LiveCompetitors.append(b);

        // Index -1 points at no class, so this car appears in the main files with an empty class
        // field and in no class file.
        TCompetitorInfo none = car("99", -1); // no class yet
        none.FirstName = u"Cy"_s;
        none.LastName = u"Doe"_s;
        m_model.LiveCompetitors.append(none);
        // Without a number the entry is left out of every file, although its class index is valid.
        m_model.LiveCompetitors.append(car("", 1)); // an unused entry
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    SessionModel m_model;
    // A fixed time makes the closing line and the backup names predictable. The hour 9 has one
    // digit in the closing line, "9:04:05", but two in a backup name, "090405".
    const QDateTime m_now {QDate(2026, 5, 3), QTime(9, 4, 5)};
};

TEST_F(SaveEntryListTest, WritesMainAndClassFiles)
{
    SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now);

    // The pipe in "Red | Team" turns into a blank, and with the blanks on either side that makes
    // three in a row.
    const QByteArray lineA = "7|GT Pro/Am|Leeds;York|Red   Team|Ferrari 296|Acme|2|"
                             "A. Smith|Leeds|GBR|Gold|B. Jones|York|GBR|Silver\r\n";
    // For a single driver the third field is the full name, a comma and the residence. The comma
    // stays when the residence is empty, as in "Cy Doe," below.
    const QByteArray lineB = "22|LMP2|Bo Berg,Malmo|Nord|||0\r\n";
    const QByteArray lineNone = "99||Cy Doe,||||0\r\n";
    const QByteArray closing = "Entry List saved at 2026-05-03 9:04:05\r\n";
    EXPECT_EQ(test::FileContents(path(u"EntryList.txt"_s)).toStdString(),
        (lineA + lineB + lineNone + closing).toStdString());
    // Seven fields come first, the driver count being the last of them, and each driver adds four:
    // 7 + 2 * 4 = 15. No pipe follows the last field, hence the count of pipes plus one.
    EXPECT_EQ(lineA.count('|') + 1, 15);
    EXPECT_EQ(lineB.count('|') + 1, 7);
    EXPECT_EQ(test::FileContents(path(u"GT-Pro_Am.txt"_s)), lineA + closing);
    EXPECT_EQ(test::FileContents(path(u"LMP2.txt"_s)), lineB + closing);
    // A class without cars still gets a text file holding the closing line, but no INI file.
    EXPECT_EQ(test::FileContents(path(u"Empty.txt"_s)), closing);
    EXPECT_FALSE(QFile::exists(path(u"Empty.ini"_s)));

    const IniFile mainIni(path(u"EntryList.ini"_s));
    // Sections are named by car number, in the order of the cars in the model.
    EXPECT_EQ(mainIni.readSections(), (QStringList {u"7"_s, u"22"_s, u"99"_s}));
    EXPECT_EQ(mainIni.readSection(u"7"_s),
        (QStringList {u"ClassName"_s, u"Residence"_s, u"Driver"_s, u"Team"_s, u"Make"_s,
            u"Sponsor"_s, u"NumDrivers"_s, u"Driver0_DisplayName"_s, u"Driver0_Hometown"_s,
            u"Driver0_Nationality"_s, u"Driver0_Grade"_s, u"Driver1_DisplayName"_s,
            u"Driver1_Hometown"_s, u"Driver1_Nationality"_s, u"Driver1_Grade"_s}));
    EXPECT_EQ(mainIni.readString(u"7"_s, u"Driver"_s, {}), u"Ann Smith/Jones"_s);
    EXPECT_EQ(mainIni.readString(u"7"_s, u"Team"_s, {}), u"Red | Team"_s);
    EXPECT_EQ(mainIni.readString(u"7"_s, u"Driver1_Grade"_s, {}), u"Silver"_s);
    // The fallback "?" differs from the expected value, so an empty answer means the key is there
    // with nothing in it.
    EXPECT_EQ(mainIni.readString(u"99"_s, u"ClassName"_s, u"?"_s), QString());

    const IniFile gt(path(u"GT-Pro_Am.ini"_s));
    EXPECT_EQ(gt.readSections(), QStringList {u"7"_s});
    // NumDrivers is written for a car without drivers too; the fallback -1 would show if it were
    // not.
    EXPECT_EQ(IniFile(path(u"LMP2.ini"_s)).readInteger(u"22"_s, u"NumDrivers"_s, -1), 0);
}

// The residence stands alone only if the last name has a slash and the residence a semicolon. With
// just one of the two, the field is the usual name, comma and residence.
TEST_F(SaveEntryListTest, DriverFieldTakesTheResidenceAloneForJointNames)
{
    struct Case
    {
        const char *lastName;
        const char *residence;
        const char *field;
    };
    for (const Case &c : {Case {"Smith/Jones", "Leeds;York", "Leeds;York"},
             Case {"Smith/Jones", "Leeds", "Ann Smith/Jones,Leeds"},
             Case {"Smith", "Leeds;York", "Ann Smith,Leeds;York"}}) {
        m_model.LiveCompetitors[0].LastName = text(c.lastName);
        m_model.LiveCompetitors[0].HomeTown = text(c.residence);
        SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now);
        // Car 7 is the only one in this class file, so index 2 of the whole split text is the
        // third field of its line. value() gives an empty array if the file is too short, which
        // fails the comparison instead of stopping the program.
        const QList<QByteArray> fields = test::FileContents(path(u"GT-Pro_Am.txt"_s)).split('|');
        EXPECT_EQ(fields.value(2), QByteArray(c.field)) << c.lastName << " " << c.residence;
    }
}

// The files are treated differently. The main text file and the class INI files are copied to a
// dated backup and written anew, while the main INI file is updated where it is. Empty.ini is
// backed up and then gone, as its class has no car to write.
TEST_F(SaveEntryListTest, BackupsKeepTheOldFilesAndTheFirstBackupOfTheSecond)
{
    test::WriteFile(path(u"EntryList.txt"_s), "old main");
    test::WriteFile(path(u"EntryList.ini"_s), "[5]\nTeam=Gone\n");
    test::WriteFile(path(u"LMP2.ini"_s), "[old]\nTeam=x\n");
    test::WriteFile(path(u"Empty.ini"_s), "[old]\nTeam=y\n");

    SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now);
    // Car 22 changes between the saves, so the text file shows the second save. Both saves lead to
    // the same backup name; "old main" must survive there, or the second save would put the first
    // save's output in its place.
    m_model.LiveCompetitors[1].TeamName = u"Changed"_s;
    SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now); // the same second

    EXPECT_EQ(test::FileContents(path(u"EntryList_2026-05-03_090405.bak"_s)), "old main");
    EXPECT_TRUE(test::FileContents(path(u"EntryList.txt"_s)).contains("|Changed|"));
    // The main INI is updated in place: a car no longer in the field keeps its section.
    EXPECT_EQ(IniFile(path(u"EntryList.ini"_s)).readString(u"5"_s, u"Team"_s, {}), u"Gone"_s);
    EXPECT_EQ(test::FileContents(path(u"LMP2_2026-05-03_090405.bak"_s)), "[old]\nTeam=x\n");
    EXPECT_FALSE(IniFile(path(u"LMP2.ini"_s)).sectionExists(u"old"_s));
    EXPECT_EQ(test::FileContents(path(u"Empty_2026-05-03_090405.bak"_s)), "[old]\nTeam=y\n");
    EXPECT_FALSE(QFile::exists(path(u"Empty.ini"_s)));
}

// The second class must add to the file the first one began; starting it again would lose car 7.
// Each line keeps its own class name, so the two classes can still be told apart.
TEST_F(SaveEntryListTest, ClassesThatCleanToOneNameShareTheirFiles)
{
    addClass(m_model, "GT Pro_Am"); // cleans to the name of "GT Pro/Am"
    // Index 3 is the class just added, after the three of SetUp.
    TCompetitorInfo c = car("8", 3);
    m_model.LiveCompetitors.append(c);

    SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now);

    const QList<QByteArray> lines = test::FileContents(path(u"GT-Pro_Am.txt"_s)).split('\n');
    ASSERT_EQ(lines.size(), 4); // two cars, the closing line and the empty end
    EXPECT_TRUE(lines[0].startsWith("7|"));
    EXPECT_TRUE(lines[1].startsWith("8|GT Pro_Am|"));
}

// The main text file is written before the class files and stays in place when a later one fails:
// a throw does not mean that nothing was saved.
TEST_F(SaveEntryListTest, FileThatCannotBeWrittenFailsTheSave)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"LMP2.txt"_s)); // a folder where the file goes
    EXPECT_THROW(SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now), EntryListSaveError);
    EXPECT_TRUE(test::FileContents(path(u"EntryList.txt"_s)).startsWith("7|"));
}

TEST_F(SaveEntryListTest, WhatIsSavedLoadsBack)
{
    SaveEntryList(m_model, path(u"EntryList.txt"_s), m_now);
    // The INI file keeps the pipe; the text file has a blank in its place.
    for (const auto &[extension, team] :
        {std::pair {u".ini"_s, u"Red | Team"_s}, std::pair {u".txt"_s, u"Red   Team"_s}}) {
        // While the INI file exists it is the one read, so the second round needs it gone to reach
        // the text file.
        if (extension == u".txt"_s)
            QFile::remove(path(u"GT-Pro_Am.ini"_s)); // only the text file is left
        // The car starts without drivers, so both must come from the file. "Ferrari" does not
        // contain "Ferrari 296", which is why the text file's longer make replaces it.
        TCompetitorInfo loaded = car("7", 0);
        loaded.ClassName = u"GT Pro/Am"_s;
        loaded.Make = u"Ferrari"_s;
        LoadEntryListEntry(loaded, m_model.ClassList, m_dir.path());
        EXPECT_EQ(loaded.TeamName, team) << extension.toStdString();
        EXPECT_EQ(loaded.Make, u"Ferrari 296"_s) << extension.toStdString();
        EXPECT_EQ(loaded.Sponsor, u"Acme"_s) << extension.toStdString();
        // The list is indexed next, so a wrong length has to end the test here.
        ASSERT_EQ(loaded.Drivers.length(), 2) << extension.toStdString();
        EXPECT_EQ(loaded.Drivers[1].DisplayName, u"B. Jones"_s) << extension.toStdString();
        EXPECT_EQ(loaded.Drivers[1].Grade, u"Silver"_s) << extension.toStdString();
    }
}

// ---- loading ----

class LoadEntryListTest : public testing::Test
{
protected:
    // Number "7" and DisplayNumber "07" differ on purpose of the checks: INI sections are looked
    // up by the first, text lines by the second. The old drivers carry their index in each field,
    // so a result shows which parts were left alone.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        addClass(m_classes, "GT");
        m_car = car("7", 0);
        m_car.DisplayNumber = u"07"_s;
        m_car.ClassName = u"GT"_s;
        m_car.TeamName = u"Before"_s;
        m_car.Make = u"Make"_s;
        m_car.Drivers = {driver("Old 0", "T0", "N0", "G0"), driver("Old 1", "T1", "N1", "G1")};
    }

    // Hides the function of the same name above within this fixture; it takes the bare class list,
    // as there is no model here.
    void addClass(ArrayOfLeaders &classes, const char *name)
    {
        TClassLeader leader;
        leader.Name = text(name);
        classes.append(leader);
    }

    // Changes m_car in place, so a second call in one test starts from what the first one left.
    void load() { LoadEntryListEntry(m_car, m_classes, m_dir.path()); }

    // Joins the four fields of each driver with slashes, so one list comparison covers them all.
    // "New///" is a driver with only a name.
    QStringList driverNames() const
    {
        QStringList names;
        for (const TTeamDriver &d : m_car.Drivers)
            names << d.DisplayName + u'/' + d.Hometown + u'/' + d.Nationality + u'/' + d.Grade;
        return names;
    }

    QTemporaryDir m_dir;
    ArrayOfLeaders m_classes;
    TCompetitorInfo m_car;
};

struct IniCase
{
    const char *label;
    // The lines below the "[7]" heading, which the test puts in front.
    const char *section;
    const char *team;
    QStringList drivers;
};

// GoogleTest finds this by the argument's type, so it must be in the same namespace as IniCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const IniCase &c, std::ostream *os)
{
    *os << c.label;
}

class LoadEntryListIni : public LoadEntryListTest, public testing::WithParamInterface<IniCase>
{
};

TEST_P(LoadEntryListIni, ReadsTheCarsSection)
{
    const IniCase &c = GetParam();
    test::WriteFile(m_dir.filePath(u"GT.ini"_s), QByteArray("[7]\n") + c.section);
    test::WriteFile(m_dir.filePath(u"GT.txt"_s), "07|GT|x|From Text|||0\r\n"); // the INI file wins
    load();
    EXPECT_EQ(m_car.TeamName, text(c.team));
    EXPECT_EQ(driverNames(), c.drivers);
}

// Without NumDrivers both drivers stay, and Driver1_Grade changes just "G1" to "Pro". A count of 3
// adds an empty driver that gets only a name, 1 drops the second driver and 0 drops both. Counts
// of -4 and 2000000000 are ignored, so a bad file can neither empty the list nor make it huge.
INSTANTIATE_TEST_SUITE_P(Sections, LoadEntryListIni,
    testing::Values(IniCase {"count kept", "Team=Ini\nDriver1_Grade=Pro\n", "Ini",
                        {u"Old 0/T0/N0/G0"_s, u"Old 1/T1/N1/Pro"_s}},
        IniCase {"count zero", "NumDrivers=0\n", "Before", {}},
        IniCase {"count grows", "NumDrivers=3\nDriver2_DisplayName=New\n", "Before",
            {u"Old 0/T0/N0/G0"_s, u"Old 1/T1/N1/G1"_s, u"New///"_s}},
        IniCase {"count shrinks", "NumDrivers=1\n", "Before", {u"Old 0/T0/N0/G0"_s}},
        IniCase {"negative count", "NumDrivers=-4\n", "Before",
            {u"Old 0/T0/N0/G0"_s, u"Old 1/T1/N1/G1"_s}},
        IniCase {"huge count", "NumDrivers=2000000000\n", "Before",
            {u"Old 0/T0/N0/G0"_s, u"Old 1/T1/N1/G1"_s}}),
    [](const testing::TestParamInfo<IniCase> &info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the blanks of
        // the label have to go. Labels must also be unique within the suite.
        return QString::fromLatin1(info.param.label).replace(u' ', u'_').toStdString();
    });

// The count of 0 in section 8 would empty the driver list if it were taken for car 7.
TEST_F(LoadEntryListTest, IniWithoutTheCarsSectionChangesNothing)
{
    test::WriteFile(m_dir.filePath(u"GT.ini"_s), "[8]\nTeam=Other\nNumDrivers=0\n");
    load();
    EXPECT_EQ(m_car.TeamName, u"Before"_s);
    EXPECT_EQ(m_car.Drivers.length(), 2);
}

struct TextCase
{
    const char *label;
    // The whole file with its line ends, since some cases depend on a missing last one.
    QByteArray file;
    const char *team;
    QStringList drivers;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.label;
}

class LoadEntryListText : public LoadEntryListTest, public testing::WithParamInterface<TextCase>
{
};

// No INI file is written here, so the text file is the one read.
TEST_P(LoadEntryListText, ReadsThePipeLineOfTheCar)
{
    const TextCase &c = GetParam();
    test::WriteFile(m_dir.filePath(u"GT.txt"_s), c.file);
    load();
    EXPECT_EQ(m_car.TeamName, text(c.team));
    EXPECT_EQ(driverNames(), c.drivers);
}

// The two drivers of SetUp as driverNames() gives them, for cases in which none may change.
const QStringList OldDrivers {u"Old 0/T0/N0/G0"_s, u"Old 1/T1/N1/G1"_s};

// A count of 3 with two drivers given leaves two, and the blank fields of "D Two" keep T1, N1 and
// G1. A count of 1 shortens the list to "Solo" with the old town, nation and grade. Unlike in the
// INI file, 0 keeps the old drivers, as do an empty count, "ab", "100" and "12"; the team is still
// taken. The number must match "07" in full: neither "7" nor "070" does.
INSTANTIATE_TEST_SUITE_P(Lines, LoadEntryListText,
    testing::Values(TextCase {"three announced two given",
                        "07|GT|x|Team A|M|S|3|D One|Town|USA|Gold|D Two| | |\r\nEnd\r\n", "Team A",
                        {u"D One/Town/USA/Gold"_s, u"D Two/T1/N1/G1"_s}},
        TextCase {"last line without end", "1|GT|x|Other|||0\r\n07|GT|x|Last|||1|Solo", "Last",
            {u"Solo/T0/N0/G0"_s}},
        TextCase {"one line file", "07|GT|x|Only|||0", "Only", OldDrivers},
        TextCase {"empty count", "07|GT|x|T|||", "T", OldDrivers},
        TextCase {"count of three characters", "07|GT|x|T|||100|A|B|C|D", "T", OldDrivers},
        TextCase {"count no number", "07|GT|x|T|||ab|A|B|C|D", "T", OldDrivers},
        TextCase {"count above nine", "07|GT|x|T|||12|A|B|C|D", "T", OldDrivers},
        TextCase {"quotes dropped", "07|GT|x|\"Q Team\"|||1|\"Q\"", "Q Team", {u"Q/T0/N0/G0"_s}},
        TextCase {"other car only", "7|GT|x|Wrong|||0\r\n", "Before", OldDrivers},
        TextCase {"number as prefix only", "070|GT|x|Wrong|||0\r\n", "Before", OldDrivers}),
    [](const testing::TestParamInfo<TextCase> &info) {
        return QString::fromLatin1(info.param.label).replace(u' ', u'_').toStdString();
    });

// In this layout the number is field 1, and fields 9 to 16 are the ones read. The values "2" to
// "8" name their own positions, so a shift by one would put the wrong text in Make. The blanks
// around Dallara are trimmed.
TEST_F(LoadEntryListTest, QuotedLayoutsFillFieldsNineToSixteen)
{
    for (const char *delimiter : {",", "\t"}) {
        QByteArray line = "\"07\"";
        for (const char *field : {"2", "3", "4", "5", "6", "7", "8", " Dallara ", "Note", "Team Q",
                 "Spons", "Home", "Chassis", "", "Tyres"})
            line += QByteArray(delimiter) + '"' + field + '"';
        // Another car's line comes first, so the right one has to be found by its quoted number.
        test::WriteFile(m_dir.filePath(u"GT.txt"_s), "\"01\"" + QByteArray(delimiter) + "x\r\n" + line);
        // Set again for each delimiter, because the load before has emptied it.
        m_car.Engine = u"Engine before"_s;
        load();
        EXPECT_EQ(m_car.Make, u"Dallara"_s) << delimiter;
        EXPECT_EQ(m_car.Reserved48, u"Note"_s) << delimiter;
        EXPECT_EQ(m_car.TeamName, u"Team Q"_s) << delimiter;
        EXPECT_EQ(m_car.Sponsor, u"Spons"_s) << delimiter;
        EXPECT_EQ(m_car.HomeTown, u"Home"_s) << delimiter;
        EXPECT_EQ(m_car.Chassis, u"Chassis"_s) << delimiter;
        EXPECT_EQ(m_car.Engine, QString()) << delimiter; // an empty field empties its target
        EXPECT_EQ(m_car.Tires, u"Tyres"_s) << delimiter;
        // This layout has no driver fields, so the list keeps its two drivers.
        EXPECT_EQ(m_car.Drivers.length(), 2) << delimiter;
    }
}

// "Ferrari 296" already contains "Ferrari", so the fuller make stays; "Porsche" is not in it and
// replaces it. An empty make in the file never clears the car's own.
TEST_F(LoadEntryListTest, PipeMakeReplacesOnlyAMakeThatDoesNotHoldIt)
{
    for (const auto &[before, file, after] : {std::tuple {"Ferrari 296", "Ferrari", "Ferrari 296"},
             std::tuple {"Ferrari 296", "Porsche", "Porsche"}, std::tuple {"Audi", "", "Audi"}}) {
        m_car.Make = text(before);
        test::WriteFile(m_dir.filePath(u"GT.txt"_s), QByteArray("07|GT|x|T|") + file + "|S|0");
        load();
        EXPECT_EQ(m_car.Make, text(after)) << before << " / " << file;
    }
}

TEST_F(LoadEntryListTest, ClassDecidesTheFile)
{
    // Both files have a section for car 7, so the team name tells which of them was read.
    test::WriteFile(m_dir.filePath(u"GT-Pro_Am.ini"_s), "[7]\nTeam=Pro Am\n");
    test::WriteFile(m_dir.filePath(u"GT.ini"_s), "[7]\nTeam=From Class List\n");

    m_car.ClassName = u"GT Pro/Am"_s;
    load();
    EXPECT_EQ(m_car.TeamName, u"Pro Am"_s);

    // With an empty ClassName, index 0 leads to "GT" in the class list, and the name is also
    // stored in the car.
    m_car.ClassName.clear(); // taken from the class list
    load();
    EXPECT_EQ(m_car.ClassName, u"GT"_s);
    EXPECT_EQ(m_car.TeamName, u"From Class List"_s);

    m_car.ClassName.clear();
    m_car.ClassIndex = -1; // no class: nothing is read
    m_car.TeamName = u"Kept"_s;
    load();
    EXPECT_EQ(m_car.TeamName, u"Kept"_s);

    // The index is still -1, but a class name is enough to look for a file. Finding none is no
    // error and leaves the car as it was.
    m_car.ClassName = u"Unknown"_s; // no file for the class
    load();
    EXPECT_EQ(m_car.TeamName, u"Kept"_s);
}

// Loading one car throws, whereas loading all cars catches the failure, notes it under the car's
// Number and goes on. Car 8 has no class file, which is not an error, so one message is expected.
TEST_F(LoadEntryListTest, UnreadableTextFileGoesToTheCaller)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"GT.txt"_s));
    EXPECT_THROW(load(), std::runtime_error);

    SessionModel model;
    model.ClassList = m_classes;
    model.LiveCompetitors.append(m_car);
    TCompetitorInfo other = car("8", 0);
    other.ClassName = u"Other"_s;
    model.LiveCompetitors.append(other);
    QStringList errors;
    LoadEntryListEntries(model, m_dir.path(), &errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"Car 7: "_s)) << errors[0].toStdString();
}

// A class file far beyond any entry list (a hostile download, a file put there by mistake) is
// not read, for any car of the class; one within the bound gives every car its entry. The
// test's bound of 200 bytes stands for the program's.
TEST_F(LoadEntryListTest, FilesBeyondTheBoundAreNotRead)
{
    SessionModel model;
    model.ClassList = m_classes;
    model.LiveCompetitors.append(m_car);
    model.LiveCompetitors.append(car("8", 0));
    model.LiveCompetitors[1].ClassName = u"GT"_s;
    // Both lines together are 94 bytes, within the bound of 200; the 300 blanks added below bring
    // the file to 394.
    const QByteArray lines = "07|GT|Ann Smith,Leeds|Team Seven|Make|S|GBR|1|\r\n"
                             "8|GT|Bob Jones,York|Team Eight|Make|S|GBR|1|\r\n";
    test::WriteFile(m_dir.filePath(u"GT.txt"_s), lines + QByteArray(300, ' '));

    QStringList errors;
    LoadEntryListEntries(model, m_dir.path(), &errors, 200);
    // Both cars use the one file, and each reports it, hence two errors. Car 7's line lies within
    // the first 200 bytes, yet its team stays: the file is refused as a whole and not read up to
    // the bound.
    ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u"larger than"_s)) << errors[0].toStdString();
    EXPECT_EQ(model.LiveCompetitors[0].TeamName, u"Before"_s);

    // The same path is now within the bound, so an earlier refusal must not carry over to the next
    // call.
    test::WriteFile(m_dir.filePath(u"GT.txt"_s), lines);
    errors.clear();
    LoadEntryListEntries(model, m_dir.path(), &errors, 200);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(model.LiveCompetitors[0].TeamName, u"Team Seven"_s);
    EXPECT_EQ(model.LiveCompetitors[1].TeamName, u"Team Eight"_s);
}

} // namespace
