#include "platform/inifile.h"
#include "support/qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <unistd.h>

using namespace Qt::StringLiterals;
using vantrel::IniFile;

namespace {

IniFile fromText(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    return ini;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, SectionsAndKeysIgnoreCase)
{
    IniFile ini = fromText(u"[TfrmMain]\nWidth=640\n"_s);
    EXPECT_EQ(ini.readString(u"TFRMMAIN"_s, u"width"_s, u"x"_s), u"640"_s);
    EXPECT_TRUE(ini.sectionExists(u"tfrmmain"_s));
    EXPECT_TRUE(ini.valueExists(u"tfrmMAIN"_s, u"WIDTH"_s));

    // Updates in place, keeping the names as first written.
    EXPECT_TRUE(ini.writeInteger(u"tfrmmain"_s, u"WIDTH"_s, 800));
    EXPECT_EQ(ini.text(), u"[TfrmMain]\nWidth=800\n"_s);
}

TEST(IniFile, KeepsOrderOfSectionsAndKeys)
{
    IniFile ini = fromText(u"[Zeta]\nb=1\na=2\n[Alpha]\nz=3\n"_s);
    ini.writeString(u"Zeta"_s, u"c"_s, u"4"_s);
    ini.writeString(u"Mid"_s, u"k"_s, u"5"_s);
    ini.writeString(u"zeta"_s, u"B"_s, u"6"_s);

    EXPECT_EQ(ini.readSections(), (QStringList{u"Zeta"_s, u"Alpha"_s, u"Mid"_s}));
    EXPECT_EQ(ini.readSection(u"Zeta"_s), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    EXPECT_EQ(ini.readSectionValues(u"Zeta"_s), (QStringList{u"b=6"_s, u"a=2"_s, u"c=4"_s}));
    EXPECT_EQ(ini.text(), u"[Zeta]\nb=6\na=2\nc=4\n\n[Alpha]\nz=3\n\n[Mid]\nk=5\n"_s);
}

TEST(IniFile, ParsesLinesAsWritten)
{
    const IniFile ini = fromText(u"; heading comment\r\n"
                                 "orphan=1\r\n"
                                 "  [ Grid ]  \r"
                                 "  Col = 12 px  \n"
                                 "Url=a=b\n"
                                 "; note\n"
                                 "#hash=1\n"
                                 "no equals sign\n"
                                 "\n"
                                 "dup=first\n"
                                 "DUP=second\n"
                                 "[grid]\n"
                                 "late=7"_s);

    // Only the line and the key are trimmed; the value starts after the first "=".
    EXPECT_EQ(ini.readString(u"Grid"_s, u"Col"_s, {}), u" 12 px"_s);
    EXPECT_EQ(ini.readString(u"Grid"_s, u"Url"_s, {}), u"a=b"_s);
    EXPECT_EQ(ini.readString(u"Grid"_s, u"dup"_s, {}), u"first"_s);
    // A repeated header continues the same section.
    EXPECT_EQ(ini.readString(u"Grid"_s, u"late"_s, {}), u"7"_s);
    EXPECT_EQ(ini.readSections(), QStringList{u"Grid"_s});
    EXPECT_EQ(ini.readSection(u"Grid"_s),
              (QStringList{u"Col"_s, u"Url"_s, u"dup"_s, u"late"_s}));
    EXPECT_FALSE(ini.valueExists(u"Grid"_s, u"#hash"_s));
    EXPECT_EQ(ini.readString(u"Grid"_s, u"orphan"_s, u"none"_s), u"none"_s);

    // Comments, stray lines and duplicates survive a write; blank lines do not.
    EXPECT_EQ(ini.text(), u"; heading comment\n"
                          "orphan=1\n"
                          "\n"
                          "[Grid]\n"
                          "Col= 12 px\n"
                          "Url=a=b\n"
                          "; note\n"
                          "#hash=1\n"
                          "no equals sign\n"
                          "dup=first\n"
                          "DUP=second\n"
                          "late=7\n"_s);
}

TEST(IniFile, MissingValuesLeaveTheCurrentValue)
{
    const IniFile ini = fromText(u"[S]\nempty=\nword=abc\n"_s);
    EXPECT_EQ(ini.readString(u"Nope"_s, u"k"_s, u"current"_s), u"current"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"missing"_s, u"current"_s), u"current"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"empty"_s, u"current"_s), QString());
    EXPECT_EQ(ini.readInteger(u"S"_s, u"missing"_s, 17), 17);
    EXPECT_EQ(ini.readInteger(u"S"_s, u"empty"_s, 17), 17);
    EXPECT_EQ(ini.readInt64(u"S"_s, u"word"_s, -3), -3);
    EXPECT_TRUE(ini.readBool(u"S"_s, u"missing"_s, true));
    EXPECT_FALSE(ini.readBool(u"S"_s, u"word"_s, false));
    EXPECT_EQ(ini.readFloat(u"S"_s, u"missing"_s, 2.5), 2.5);
    EXPECT_EQ(ini.readDateTime(u"S"_s, u"word"_s, 45000.5), 45000.5);
}

struct IntegerCase
{
    const char *text;
    std::optional<int64_t> int32;
    std::optional<int64_t> int64;
};

void PrintTo(const IntegerCase &c, std::ostream *os)
{
    *os << c.text;
}

class IniInteger : public testing::TestWithParam<IntegerCase>
{};

TEST_P(IniInteger, ReadsDecimalAndHex)
{
    const IntegerCase &c = GetParam();
    const IniFile ini = fromText(u"[S]\nv="_s + QString::fromUtf8(c.text));
    constexpr int32_t Default32 = 12345;
    constexpr int64_t Default64 = -98765;
    EXPECT_EQ(ini.readInteger(u"S"_s, u"v"_s, Default32), c.int32.value_or(Default32)) << c.text;
    EXPECT_EQ(ini.readInt64(u"S"_s, u"v"_s, Default64), c.int64.value_or(Default64)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniInteger,
    testing::Values(IntegerCase{"42", 42, 42}, IntegerCase{"-7", -7, -7},
                    IntegerCase{"+7", 7, 7}, IntegerCase{" 5", 5, 5},
                    IntegerCase{"$1F", 31, 31}, IntegerCase{"0x1F", 31, 31},
                    IntegerCase{"0X1f", 31, 31}, IntegerCase{"-$10", -16, -16},
                    // hex fills the type's width and wraps into the signed range
                    IntegerCase{"$FFFFFFFF", -1, 4294967295},
                    IntegerCase{"$00FF8000", 16744448, 16744448},
                    IntegerCase{"$100000000", std::nullopt, 4294967296},
                    IntegerCase{"$FFFFFFFFFFFFFFFF", std::nullopt, -1},
                    IntegerCase{"2147483647", 2147483647, 2147483647},
                    IntegerCase{"-2147483648", -2147483648LL, -2147483648LL},
                    IntegerCase{"2147483648", std::nullopt, 2147483648LL},
                    IntegerCase{"9223372036854775807", std::nullopt,
                                std::numeric_limits<int64_t>::max()},
                    IntegerCase{"-9223372036854775808", std::nullopt,
                                std::numeric_limits<int64_t>::min()},
                    IntegerCase{"9223372036854775808", std::nullopt, std::nullopt},
                    IntegerCase{"12abc", std::nullopt, std::nullopt},
                    IntegerCase{"1.5", std::nullopt, std::nullopt},
                    IntegerCase{"$", std::nullopt, std::nullopt},
                    IntegerCase{"0x", std::nullopt, std::nullopt},
                    IntegerCase{"$G1", std::nullopt, std::nullopt},
                    IntegerCase{"-", std::nullopt, std::nullopt},
                    IntegerCase{"True", std::nullopt, std::nullopt}));

TEST(IniFile, BoolsAreIntegers)
{
    IniFile ini = fromText(u"[S]\none=1\nzero=0\nminus=-1\nhexzero=$0\nyes=yes\n"_s);
    EXPECT_TRUE(ini.readBool(u"S"_s, u"one"_s, false));
    EXPECT_FALSE(ini.readBool(u"S"_s, u"zero"_s, true));
    EXPECT_TRUE(ini.readBool(u"S"_s, u"minus"_s, false));
    EXPECT_FALSE(ini.readBool(u"S"_s, u"hexzero"_s, true));
    EXPECT_TRUE(ini.readBool(u"S"_s, u"yes"_s, true));
    EXPECT_FALSE(ini.readBool(u"S"_s, u"yes"_s, false));

    ini.writeBool(u"S"_s, u"one"_s, false);
    ini.writeBool(u"S"_s, u"zero"_s, true);
    EXPECT_EQ(ini.readString(u"S"_s, u"one"_s, {}), u"0"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"zero"_s, {}), u"1"_s);
}

class IniFloatGerman : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(IniFloatGerman, WritesAndReadsWithPoint)
{
    IniFile ini;
    ASSERT_TRUE(ini.writeFloat(u"S"_s, u"fuel"_s, 18.5));
    ASSERT_TRUE(ini.writeFloat(u"S"_s, u"tenth"_s, 0.1));
    ASSERT_TRUE(ini.writeFloat(u"S"_s, u"whole"_s, 3.0));
    ASSERT_TRUE(ini.writeFloat(u"S"_s, u"big"_s, 1234567.25));
    ASSERT_TRUE(ini.writeDateTime(u"S"_s, u"when"_s, 45000.75));
    EXPECT_EQ(ini.readString(u"S"_s, u"fuel"_s, {}), u"18.5"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"tenth"_s, {}), u"0.1"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"whole"_s, {}), u"3"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"big"_s, {}), u"1234567.25"_s);
    EXPECT_EQ(ini.readString(u"S"_s, u"when"_s, {}), u"45000.75"_s);
    EXPECT_EQ(ini.readFloat(u"S"_s, u"tenth"_s, 0), 0.1);
    EXPECT_EQ(ini.readDateTime(u"S"_s, u"when"_s, 0), 45000.75);

    // Not a number, a group separator or not finite: the current value stays.
    ini.setText(u"[S]\ncomma=18,5\nexp=1e3\nnan=nan\ninf=inf\nword=x\n"_s);
    EXPECT_EQ(ini.readFloat(u"S"_s, u"comma"_s, 7.0), 7.0);
    EXPECT_EQ(ini.readFloat(u"S"_s, u"exp"_s, 7.0), 1000.0);
    EXPECT_EQ(ini.readFloat(u"S"_s, u"nan"_s, 7.0), 7.0);
    EXPECT_EQ(ini.readFloat(u"S"_s, u"inf"_s, 7.0), 7.0);
    EXPECT_EQ(ini.readFloat(u"S"_s, u"word"_s, 7.0), 7.0);
    EXPECT_FALSE(ini.writeFloat(u"S"_s, u"nan"_s, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(ini.readString(u"S"_s, u"nan"_s, {}), u"nan"_s);
}

struct BadNameCase
{
    QString section;
    QString key;
};

void PrintTo(const BadNameCase &c, std::ostream *os)
{
    // Line breaks would split the test's listed name.
    const auto escaped = [](QString text) {
        return text.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s).toStdString();
    };
    *os << "[" << escaped(c.section) << "] " << escaped(c.key);
}

class IniRejectsName : public testing::TestWithParam<BadNameCase>
{};

TEST_P(IniRejectsName, ThatWouldBreakTheFormat)
{
    const BadNameCase &c = GetParam();
    IniFile ini = fromText(u"[S]\nk=old\n"_s);
    const QString before = ini.text();
    EXPECT_FALSE(ini.writeString(c.section, c.key, u"v"_s));
    EXPECT_FALSE(ini.writeInteger(c.section, c.key, 1));
    EXPECT_FALSE(ini.deleteKey(c.section, c.key));
    EXPECT_EQ(ini.text(), before);
    EXPECT_EQ(ini.readString(c.section, c.key, u"dflt"_s), u"dflt"_s);
    EXPECT_FALSE(ini.valueExists(c.section, c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRejectsName,
    testing::Values(BadNameCase{u"x]y"_s, u"k"_s}, BadNameCase{u"[S"_s, u"k"_s},
                    BadNameCase{u"S\n"_s, u"k"_s}, BadNameCase{u" S"_s, u"k"_s},
                    BadNameCase{u"S"_s, u"a=b"_s}, BadNameCase{u"S"_s, QString()},
                    BadNameCase{u"S"_s, u" k"_s}, BadNameCase{u"S"_s, u"[k]"_s},
                    BadNameCase{u"S"_s, u";k"_s}, BadNameCase{u"S"_s, u"#k"_s},
                    BadNameCase{u"S"_s, u"k\r\n[Evil]\r\nx"_s}));

TEST(IniFile, RejectsValuesWithLineBreaks)
{
    IniFile ini = fromText(u"[S]\nk=old\n"_s);
    EXPECT_FALSE(ini.writeString(u"S"_s, u"k"_s, u"1\n[Evil]\nx=2"_s));
    EXPECT_FALSE(ini.writeString(u"S"_s, u"new"_s, u"a\rb"_s));
    EXPECT_EQ(ini.text(), u"[S]\nk=old\n"_s);
}

TEST(IniFile, OutsideTextCannotInjectASection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"cars.ini"_s);
    IniFile ini(path);
    const QString carName = u"7\n[Application]\nMapPath=/etc"_s; // as a feed might send it
    EXPECT_FALSE(ini.writeString(u"Cars"_s, carName, u"red"_s));
    EXPECT_FALSE(ini.writeString(u"Cars"_s, u"7"_s, carName));
    EXPECT_TRUE(ini.writeString(u"Cars"_s, u"8"_s, u"blue"_s));
    ASSERT_TRUE(ini.updateFile());

    const IniFile back(path);
    EXPECT_EQ(back.readSections(), QStringList{u"Cars"_s});
    EXPECT_EQ(back.readSectionValues(u"Cars"_s), QStringList{u"8=blue"_s});
}

TEST(IniFile, EraseAndDelete)
{
    IniFile ini = fromText(u"[A]\nx=1\ny=2\nX=3\n[B]\nz=4\n[C]\nw=5\n"_s);
    EXPECT_TRUE(ini.deleteKey(u"a"_s, u"X"_s));
    // Every copy of a duplicated key goes, so nothing older shows through.
    EXPECT_FALSE(ini.valueExists(u"A"_s, u"x"_s));
    EXPECT_EQ(ini.readSection(u"A"_s), QStringList{u"y"_s});
    EXPECT_FALSE(ini.deleteKey(u"A"_s, u"x"_s));
    EXPECT_FALSE(ini.deleteKey(u"Nope"_s, u"y"_s));

    EXPECT_TRUE(ini.eraseSection(u"b"_s));
    EXPECT_FALSE(ini.eraseSection(u"B"_s));
    EXPECT_FALSE(ini.sectionExists(u"B"_s));
    // The sections after an erased one are still found.
    EXPECT_EQ(ini.readString(u"C"_s, u"w"_s, {}), u"5"_s);
    EXPECT_TRUE(ini.writeString(u"B"_s, u"z"_s, u"6"_s));
    EXPECT_EQ(ini.readSections(), (QStringList{u"A"_s, u"C"_s, u"B"_s}));

    ini.clear();
    EXPECT_TRUE(ini.readSections().isEmpty());
    EXPECT_EQ(ini.text(), QString());
}

TEST(IniFile, RoundTripThroughAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"sub/folder/Vantrel.ini"_s);

    IniFile missing(path);
    EXPECT_TRUE(missing.readSections().isEmpty());
    EXPECT_TRUE(missing.errorString().isEmpty());

    IniFile ini(path);
    ini.setText(u"; kept\n[TfrmMain]\nCaption=Zeit & Wertung é€\n"_s);
    ini.writeInteger(u"TfrmMain"_s, u"Left"_s, -1200);
    ini.writeInt64(u"TfrmMain"_s, u"Elapsed"_s, 8'000'000'000);
    ini.writeBool(u"Menus"_s, u"mnuUseThread"_s, true);
    ini.writeFloat(u"Menus"_s, u"Zoom"_s, 1.25);
    ini.writeString(u"Menus"_s, u"Blank"_s, u"  lead"_s);
    ASSERT_TRUE(ini.updateFile()) << ini.errorString().toStdString();

    const QByteArray bytes = readBytes(path);
    EXPECT_TRUE(bytes.startsWith("; kept\n\n[TfrmMain]\n")); // UTF-8, no byte-order mark
    EXPECT_TRUE(bytes.contains("Caption=Zeit & Wertung \xC3\xA9\xE2\x82\xAC\n"));

    const IniFile back(path);
    EXPECT_EQ(back.text(), ini.text());
    EXPECT_EQ(back.readString(u"tfrmmain"_s, u"caption"_s, {}), u"Zeit & Wertung é€"_s);
    EXPECT_EQ(back.readInteger(u"TfrmMain"_s, u"Left"_s, 0), -1200);
    EXPECT_EQ(back.readInt64(u"TfrmMain"_s, u"Elapsed"_s, 0), 8'000'000'000);
    EXPECT_TRUE(back.readBool(u"Menus"_s, u"mnuUseThread"_s, false));
    EXPECT_EQ(back.readFloat(u"Menus"_s, u"Zoom"_s, 0), 1.25);
    EXPECT_EQ(back.readString(u"Menus"_s, u"Blank"_s, {}), u"  lead"_s);
}

struct EncodingCase
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniEncoding : public testing::TestWithParam<EncodingCase>
{};

TEST_P(IniEncoding, ReadsTheFileAsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"in.ini"_s);
    writeBytes(path, GetParam().bytes);
    const IniFile ini(path);
    EXPECT_EQ(ini.readSections(), QStringList{u"S"_s}) << GetParam().name;
    EXPECT_EQ(ini.readString(u"S"_s, u"k"_s, {}), u"caf\u00e9 \u20ac"_s) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniEncoding,
    testing::Values(
        EncodingCase{"windows-1252", QByteArray("[S]\r\nk=caf\xE9 \x80\r\n")},
        EncodingCase{"utf-8", QByteArray("[S]\nk=caf\xC3\xA9 \xE2\x82\xAC\n")},
        EncodingCase{"utf-8 bom", QByteArray("\xEF\xBB\xBF[S]\nk=caf\xC3\xA9 \xE2\x82\xAC\n")},
        EncodingCase{"utf-16le bom",
                     QByteArray("\xFF\xFE[\0S\0]\0\n\0k\0=\0c\0a\0f\0\xE9\0 \0\xAC\x20\n\0", 28)},
        EncodingCase{"utf-16be bom",
                     QByteArray("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0c\0a\0f\0\xE9\0 \x20\xAC\0\n", 28)}),
    [](const testing::TestParamInfo<EncodingCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            if (c == '-' || c == ' ')
                c = '_';
        return name;
    });

TEST(IniFile, FailedWriteLeavesTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not stop root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/settings.ini"_s;
    writeBytes(path, QByteArray("[S]\nk=old\n"));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    IniFile ini(path);
    ini.writeString(u"S"_s, u"k"_s, u"new"_s);
    const bool written = ini.updateFile();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_FALSE(written);
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(readBytes(path), QByteArray("[S]\nk=old\n"));
}

TEST(IniFile, UnwritableTargetReportsFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath(u"plain-file"_s);
    writeBytes(blocker, QByteArray("not a folder"));

    IniFile ini(blocker + u"/settings.ini"_s);
    ini.writeString(u"S"_s, u"k"_s, u"v"_s);
    EXPECT_FALSE(ini.updateFile());
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(readBytes(blocker), QByteArray("not a folder"));

    IniFile unnamed;
    EXPECT_FALSE(unnamed.updateFile());
}

TEST(IniFile, WriteThroughSavesEveryChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"live.ini"_s);
    IniFile ini(path);
    ini.setAutoSave(true);

    EXPECT_TRUE(ini.writeInteger(u"A"_s, u"n"_s, 5));
    EXPECT_TRUE(ini.writeString(u"B"_s, u"s"_s, u"x"_s));
    EXPECT_EQ(IniFile(path).readInteger(u"A"_s, u"n"_s, 0), 5);
    EXPECT_TRUE(ini.deleteKey(u"A"_s, u"n"_s));
    EXPECT_FALSE(IniFile(path).valueExists(u"A"_s, u"n"_s));
    EXPECT_TRUE(ini.eraseSection(u"B"_s));
    EXPECT_EQ(IniFile(path).readSections(), QStringList{u"A"_s});

    // A refused write does not touch the file; a failed save is reported.
    EXPECT_FALSE(ini.writeString(u"A"_s, u"k=v"_s, u"x"_s));
    const QString blocker = dir.filePath(u"plain-file"_s);
    writeBytes(blocker, QByteArray("x"));
    ini.setFileName(blocker + u"/live.ini"_s);
    EXPECT_FALSE(ini.writeString(u"A"_s, u"k"_s, u"v"_s));
    EXPECT_EQ(ini.readString(u"A"_s, u"k"_s, {}), u"v"_s);
}
