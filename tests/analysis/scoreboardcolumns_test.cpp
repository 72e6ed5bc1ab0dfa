// The scoreboard's column sets, column keys, placement, column files and column editor.

#include "analysis/scoreboard/scoreboardcolumns.h"
#include "analysis/scoreboard/scoreboardfields.h"
#include "analysis/scoreboard/scoreboardfiles.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Exercises the scoreboard's column rules through plain functions that work on string lists, small
// structs and files in a temporary folder, with no window involved. Settings text goes through
// iniOf into an IniFile for the title and key readers, while kind() builds the session description
// that selects an automatic column set. Lists read from a fields file meet those sets in
// AutoDisplayColumns, where a file list or a loaded list that is too short gives way to the
// automatic one. The editor tests change one column set step by step, so each call there depends
// on the ones before it.
IniFile iniOf(const QString &text)
{
    IniFile ini(QString {});
    QString section;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.size() - 2);
            // A header line carries no key, so a placeholder is written and deleted at once; a
            // header with nothing under it still reaches the IniFile, and the placeholder is not
            // left behind as a stored key.
            ini.writeString(section, u"_"_s, QString());
            ini.deleteKey(section, u"_"_s);
            continue;
        }
        // The split is at the first '=', so a value may contain more of them. "ColumnTitle_3=" is
        // written with an empty value, which the title reader treats differently from a missing
        // key. Every line that is not a header needs an '='.
        const qsizetype eq = line.indexOf(u'=');
        ini.writeString(section, line.left(eq), line.mid(eq + 1));
    }
    return ini;
}

TEST(ScoreboardFields, EnumNamesTheTableInOrder)
{
    EXPECT_EQ(ScoreboardFields().size(), 96u);
    // The sf constants must equal the positions in the field table, so inserting or moving a field
    // means changing both together. POS is a column choice but not a field, hence -1.
    EXPECT_EQ(ScoreboardFieldIndex(u"qrank"), sf::QRank);
    EXPECT_EQ(ScoreboardFieldIndex(u"Proj."), sf::Proj);
    EXPECT_EQ(ScoreboardFieldIndex(u"RegenActive"), sf::RegenActive);
    EXPECT_EQ(ScoreboardFieldIndex(u"Average"), sf::Average);
    EXPECT_EQ(ScoreboardFieldIndex(u"NTFSpeed"), sf::NTFSpeed);
    EXPECT_EQ(ScoreboardFieldIndex(u"POS"), -1);
    const QStringList choices = ScoreboardColumnChoices();
    ASSERT_EQ(choices.size(), 98);
    // The choices are the 96 fields followed by two extra codes, which gives 98; mid(96) also
    // proves that nothing else comes after them.
    EXPECT_EQ(choices.mid(96), (QStringList {u"POS"_s, u"LD"_s}));
}

struct ManualCase
{
    const char *ini;
    // With no stored titles a value of 4 gives 18 columns, while 0 and 1 give 19.
    int32_t sSections;
    int32_t count;
    const char *first; // the first codes, comma-separated
};

class ManualColumns : public testing::TestWithParam<ManualCase> {};

TEST_P(ManualColumns, TitlesOverTheDefaultSet)
{
    const ManualCase &c = GetParam();
    // The window number 2 selects the section TimingWindow_2, the name the cases use.
    const QStringList titles
        = ManualColumnTitles(iniOf(QString::fromUtf8(c.ini)), 2, c.sSections, false);
    EXPECT_EQ(titles.size(), c.count) << titles.join(u',').toStdString();
    // Only as many titles as the case lists are compared; the rest are covered by the count alone.
    const QStringList first = QString::fromUtf8(c.first).split(u',');
    EXPECT_EQ(titles.mid(0, first.size()), first) << titles.join(u',').toStdString();
}

// The default set has 19 columns and begins CK, P, Nr, Name, FastTime. In the first case the empty
// title 3 drops Name, so FastTime follows Nr and 18 remain. In the second, CK goes, P is stored,
// and Nr and Name come from the defaults. In the last, ColCount=2 limits the result to two titles.
INSTANTIATE_TEST_SUITE_P(Cases, ManualColumns,
    testing::Values(
        // An empty title drops its column; the rest move left.
        ManualCase {"[TimingWindow_2]\nColCount=19\nColumnTitle_3=\n", 0, 18, "CK,P,Nr,FastTime"},
        // Empty title 0, "P" for 1, no key for 2: the default of column 2 stays.
        ManualCase {"[TimingWindow_2]\nColumnTitle_0=\nColumnTitle_1=P\n", 0, 18, "P,Nr,Name"},
        ManualCase {"", 4, 18, "CK,P,Nr"},
        ManualCase {"", 1, 19, "CK,P,Nr"},
        ManualCase {"", 0, 19, "CK,P,Nr"},
        // Without the window's section the main results grid's keys count; "TOD" is read as
        // the elapsed time.
        ManualCase {"[SessionResults]\nColCount=2\nColumnTitle_0=Nr\nColumnTitle_1=TOD\n", 0, 2,
            "Nr,ElapsedTime"}));

// The struct is filled by position and its order differs from the parameters: oval comes second
// here but fourth in the struct, after the series and the code.
ScoreboardSessionKind kind(const char *runType, bool oval, const char *series = "",
    const char *code = "", int32_t qualifyingLaps = 0)
{
    return {QString::fromUtf8(runType), QString::fromUtf8(series), QString::fromUtf8(code), oval,
        qualifyingLaps, 0};
}

TEST(ScoreboardAutoColumns, LoadedColumnsStayUnlessTooFew)
{
    const QStringList five = {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"Gap"_s};
    EXPECT_EQ(AutoDisplayColumns(kind("R", false), five, std::nullopt), five);
    // Two loaded columns are too few, so the eleven columns of the oval race set replace them.
    const QStringList ovalRace
        = AutoDisplayColumns(kind("R", true), {u"P"_s, u"Nr"_s}, std::nullopt);
    EXPECT_EQ(ovalRace.size(), 11);
    EXPECT_EQ(ovalRace[6], u"LastSpeed"_s);
    EXPECT_FALSE(ovalRace.contains(u"Tire"_s));
    // A file whose second line is blank gives one column, so the road race set follows.
    const QStringList fromFile
        = AutoDisplayColumns(kind("R", false), five, QStringList {u"P"_s, u" "_s, u"Nr"_s});
    EXPECT_EQ(fromFile.size(), 12);
    EXPECT_EQ(fromFile[10], u"Tire"_s);
    // Three columns from the file are enough: they win over the five loaded ones and are used
    // unchanged.
    EXPECT_EQ(AutoDisplayColumns(kind("R", false), five,
                  QStringList {u"Nr"_s, u"Name"_s, u"LapTime"_s}),
        (QStringList {u"Nr"_s, u"Name"_s, u"LapTime"_s}));
}

TEST(ScoreboardAutoColumns, OvalQualifyingShowsTheRunLaps)
{
    // Seven leading columns, one column for each of the four run laps and QStatus make 12.
    const QStringList four = AutomaticColumns(kind("Q", true, "", "", 4), {});
    EXPECT_EQ(four.size(), 12);
    EXPECT_EQ(four.mid(7), (QStringList {u"QL1"_s, u"QL2"_s, u"QL3"_s, u"QL4"_s, u"QStatus"_s}));
    // Fewer than two laps still give two run columns, so 0, 1 and 2 all end at 7 + 2 + 1 = 10
    // columns.
    for (const int32_t laps : {0, 1, 2}) {
        const QStringList set = AutomaticColumns(kind("Q", true, "", "", laps), {});
        EXPECT_EQ(set.size(), 10) << laps;
        EXPECT_EQ(set.mid(7, 2), (QStringList {u"QL1"_s, u"QL2"_s}));
    }
    EXPECT_EQ(AutomaticColumns(kind("P", true), {})[3], u"BestSpeed"_s);
    EXPECT_EQ(AutomaticColumns(kind("P", false), {})[3], u"FastTime"_s);
}

TEST(ScoreboardAutoColumns, SplitBoardKeepsFiveColumns)
{
    const ScoreboardSessionKind cq03 = kind("Q", false, "CORVO", "CQ03");
    ASSERT_TRUE(IsSplitBoard(cq03));
    // The series and code are the same, but an oval session is never a split board here.
    EXPECT_FALSE(IsSplitBoard(kind("Q", true, "CORVO", "CQ03")));
    // The loaded columns are cut or padded to five; the split set only fills too few.
    EXPECT_EQ(AutoDisplayColumns(cq03, {u"A"_s, u"B"_s}, std::nullopt),
        (QStringList {u"A"_s, u"B"_s, QString(), QString(), QString()}));
    const QStringList eight = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s};
    EXPECT_EQ(AutoDisplayColumns(cq03, eight, std::nullopt), eight.mid(0, 5));
    // The blank ends the file list after X, and one column is too few. The split set that replaces
    // it is the single column QRank, and it is not padded to five.
    EXPECT_EQ(AutoDisplayColumns(cq03, eight, QStringList {u"X"_s, u" "_s}),
        QStringList {u"QRank"_s});
    // Without a split board the automatic set overwrites the first seven loaded columns in place,
    // so the loaded column at index 7 survives.
    EXPECT_EQ(AutomaticColumns(kind("Q", false, "CORVO", "CQ02"), eight).mid(0, 8),
        (QStringList {u"P"_s, u"Nr"_s, u"Name"_s, u"FastTime"_s, u"LapTime"_s, u"Tire"_s,
            u"Laps"_s, u"8"_s}));
}

TEST(ScoreboardColumnKeys, MissingSectionReadsTheResultsGrid)
{
    const IniFile ini = iniOf(u"[SessionResults]\nColCount=2\nColumnTitle_0=LastTime\n"
                              u"ColumnWidth_0=77\nColumnTitle_1=Nr\nTopRow=3\n"_s);
    // The ini has no TimingWindow_4 section, so titles, widths and top row all come from
    // SessionResults, and the stored title LastTime is read as LapTime.
    const ScoreboardColumnKeys keys = ReadScoreboardColumnKeys(ini, u"TimingWindow_4"_s, {});
    EXPECT_EQ(keys.Titles, (QStringList {u"LapTime"_s, u"Nr"_s}));
    // Only column 0 has a stored width; column 1 falls back to 64, which keeps one width for each
    // title.
    EXPECT_EQ(keys.Widths, (std::vector<int32_t> {77, 64}));
    EXPECT_EQ(keys.TopRow, 3);

    // Nothing stored: the current columns stay.
    const ScoreboardColumnKeys current {{u"P"_s}, {40}, 0};
    const ScoreboardColumnKeys kept = ReadScoreboardColumnKeys(IniFile(QString {}), u"X"_s, current);
    EXPECT_EQ(kept.Titles, current.Titles);
    EXPECT_EQ(kept.Widths, current.Widths);
}

TEST(ScoreboardPlacement, KeptOnTheDesktop)
{
    const QRect desktop(0, 0, 1920, 1080);
    // The right edge is pulled back onto the desktop: 1920 - 800 = 1120.
    EXPECT_EQ(KeepBoardOnDesktop(QRect(2500, 10, 800, 600), desktop).left(), 1120);
    // A board wider than the desktop keeps its right edge on it and overhangs on the left, 1920 -
    // 2000 = -80, so the left limit of 0 must not be applied after the right one.
    EXPECT_EQ(KeepBoardOnDesktop(QRect(100, 10, 2000, 600), desktop).left(), -80);
    EXPECT_EQ(KeepBoardOnDesktop(QRect(-50, -20, 800, 600), desktop).topLeft(), QPoint(0, 0));
}

// Each test gets its own fixture object and so its own empty folder, which QTemporaryDir removes
// when the fixture is destroyed.
class ScoreboardFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // ASSERT_TRUE needs a function returning void, and a failure here leaves only touch, not the
    // test that called it.
    void touch(const QString &name) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("P\r\n");
    }
    QTemporaryDir m_dir;
};

TEST_F(ScoreboardFiles, NameIsTheLongestCodePrefixWithAFile)
{
    const QString folder = m_dir.path();
    // With no file present the code shrinks to its empty prefix, which leaves the bare name
    // ".fields". The files are then added from the shortest prefix to the longest, so each new one
    // must win over those already there.
    EXPECT_EQ(ScoreboardFieldsFile(folder, u"CQ03"_s), path(u".fields"_s));
    EXPECT_FALSE(ScoreboardFieldsFileExists(folder, u"CQ03"_s));
    touch(u"C.fields"_s);
    EXPECT_EQ(ScoreboardFieldsFile(folder, u"CQ03"_s), path(u"C.fields"_s));
    touch(u"CQ.fields"_s);
    EXPECT_EQ(ScoreboardFieldsFile(folder, u"CQ03"_s), path(u"CQ.fields"_s));
    touch(u"CQ0.fields"_s);
    EXPECT_EQ(ScoreboardFieldsFile(folder, u"CQ03"_s), path(u"CQ0.fields"_s));
    touch(u"CQ03.fields"_s);
    EXPECT_EQ(ScoreboardFieldsFile(folder, u"CQ03"_s), path(u"CQ03.fields"_s));
    EXPECT_TRUE(ScoreboardFieldsFileExists(folder, u"CQ03"_s));
}

TEST_F(ScoreboardFiles, ACodeThatClimbsStaysInTheFolder)
{
    for (const QString &code : {u"../../x"_s, u"..\\..\\x"_s, u"/etc/x"_s}) {
        const QString name = ScoreboardFieldsFile(m_dir.path(), code);
        ASSERT_TRUE(WriteScoreboardFields(name, {u"P"_s}));
        // absolutePath drops the file name, so equality with the folder shows that no separator
        // from the code survived as a directory step.
        EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(m_dir.path()).absolutePath())
            << code.toStdString();
    }
    // A file written under the sanitised code is found again by it.
    touch(u".._.._x.fields"_s);
    // Each slash becomes an underscore while the dots stay, so "../../x" turns into ".._.._x".
    EXPECT_EQ(ScoreboardFieldsFile(m_dir.path(), u"../../x"_s), path(u".._.._x.fields"_s));
}

TEST_F(ScoreboardFiles, RoundTripAndBoundedRead)
{
    const QString name = path(u"R.fields"_s);
    ASSERT_TRUE(WriteScoreboardFields(name, {u"P"_s, QString(), u"\u00b1 FLT"_s}));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each column ends with CRLF, an empty one leaves an empty line, and the plus-minus sign takes
    // the single byte B1. The space after \xb1 also ends the hex escape.
    EXPECT_EQ(file.readAll(), QByteArray("P\r\n\r\n\xb1 FLT\r\n"));
    file.close();
    // The blank is one space, not an empty string; AutoDisplayColumns ends a file's list at such
    // an entry.
    EXPECT_EQ(ReadScoreboardFields(name),
        (QStringList {u"P"_s, u" "_s, u"\u00b1 FLT"_s})); // the empty line reads as a blank

    QStringList many;
    // Eighty names exceed the limit, so the read must stop at exactly MaxScoreboardColumns.
    for (int i = 0; i < 80; ++i)
        many.append(u"L"_s + QString::number(i));
    ASSERT_TRUE(WriteScoreboardFields(name, many));
    EXPECT_EQ(ReadScoreboardFields(name)->size(), MaxScoreboardColumns);

    QFile binary(path(u"B.fields"_s));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The explicit length 3 keeps the NUL and the Q, since a QByteArray made from the literal
    // alone would end at the NUL. A file with a NUL reads as no value, just as a missing file
    // does.
    binary.write(QByteArray("P\0Q", 3));
    binary.close();
    EXPECT_FALSE(ReadScoreboardFields(path(u"B.fields"_s)).has_value());
    EXPECT_FALSE(ReadScoreboardFields(path(u"missing.fields"_s)).has_value());
}

TEST(ScoreboardEditor, InsertBeforeAnyClickAppendsAndAnEmptyChoiceRemovesIt)
{
    ScoreboardColumnSet set {{u"P"_s, u"Nr"_s}, {30, 40}, 1};
    // An index of -1 means no column is selected; the empty column goes to the end and its index,
    // 2, is returned for the edit that follows.
    const int32_t edited = InsertScoreboardColumn(set, -1);
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(set.Codes, (QStringList {u"P"_s, u"Nr"_s, QString()}));
    ChangeScoreboardField(set, edited, QString(), ScoreboardColumnChoices());
    EXPECT_EQ(set.Codes, (QStringList {u"P"_s, u"Nr"_s}));
    EXPECT_EQ(set.Widths.size(), 2u);

    // A typed code that is no choice removes the column too; a choice is stored.
    InsertScoreboardColumn(set, 0);
    // Inserting at 0 pushes Nr from index 1 to 2, and removing the rejected column below brings it
    // back to 1.
    EXPECT_EQ(set.NrColumn, 2);
    ChangeScoreboardField(set, 0, u"Bogus"_s, ScoreboardColumnChoices());
    EXPECT_EQ(set.Codes, (QStringList {u"P"_s, u"Nr"_s}));
    EXPECT_EQ(set.NrColumn, 1);
    InsertScoreboardColumn(set, 1);
    ChangeScoreboardField(set, 1, u"LD"_s, ScoreboardColumnChoices());
    EXPECT_EQ(set.Codes, (QStringList {u"P"_s, u"LD"_s, u"Nr"_s}));
    // The widths grow in step with the codes, from {30, 40} to three entries.
    EXPECT_EQ(set.Widths, (std::vector<int32_t> {30, 40, 40}));
}

TEST(ScoreboardEditor, DeletingLeftOfNrMovesIt)
{
    ScoreboardColumnSet set {{u"P"_s, u"Name"_s, u"Nr"_s, u"Laps"_s}, {1, 2, 3, 4}, 2};
    ASSERT_TRUE(DeleteScoreboardColumn(set, 1));
    EXPECT_EQ(set.NrColumn, 1);
    EXPECT_EQ(set.Codes.size(), 3);
    EXPECT_EQ(set.Widths, (std::vector<int32_t> {1, 3, 4}));
    // An index past the last column is refused with false.
    EXPECT_FALSE(DeleteScoreboardColumn(set, 7));
    // Laps lies to the right of Nr, so deleting it leaves NrColumn at 1.
    ASSERT_TRUE(DeleteScoreboardColumn(set, 2));
    EXPECT_EQ(set.NrColumn, 1);

    // The index 5 lies outside this one-column set and stays so after the locate; NrColumn is
    // therefore no proof that an Nr column exists.
    ScoreboardColumnSet none {{u"P"_s}, {}, 5};
    LocateNrColumn(none);
    EXPECT_EQ(none.NrColumn, 5) << "no Nr column: the locate leaves it";
}

TEST(ScoreboardClassItems, NamesAreKeysWithoutReservedCharacters)
{
    EXPECT_EQ(ScoreboardClassItemName(u"GT-Pro Am"_s), u"mnuGT_ProAm"_s);
    // Spaces vanish, while '-', '[', ']' and '=' each become an underscore; "]=" therefore gives
    // two in a row.
    EXPECT_EQ(ScoreboardClassItemName(u"X[2]=Y"_s), u"mnuX_2__Y"_s);
    EXPECT_EQ(ScoreboardClassItemName(u" LMP2 "_s), u"mnuLMP2"_s);
}

} // namespace
} // namespace vantrel
