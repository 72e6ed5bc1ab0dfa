// The setup window's numeric edits, address list, swatch text and Clean file choice.

#include "analysis/setup/setupfields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A typed text and the count of time units expected from it; no value means that the text is
// refused.
struct SecondsCase
{
    const char *text;
    // Units per millisecond, as the cases show: with 1, "70" gives 70000, and with 10, "1.5" gives
    // 15000.
    int32_t timeUnit;
    std::optional<int32_t> units;
};

class SetupSeconds : public testing::TestWithParam<SecondsCase> {};

TEST_P(SetupSeconds, ReadsSecondsIntoTimeUnitsWithin32Bits)
{
    const SecondsCase &c = GetParam();
    EXPECT_EQ(ReadSetupSeconds(QString::fromLatin1(c.text), c.timeUnit), c.units) << c.text;
}

// With 10 units per millisecond a second holds 10000 units, so 214748.3647 is exactly 2147483647,
// the largest 32-bit value. With 1 unit, 2147484 seconds would be 2147484000, which is already too
// large. Blanks around a number are accepted, minutes with a colon are not.
INSTANTIATE_TEST_SUITE_P(Texts, SetupSeconds,
    testing::Values(SecondsCase {"70", 1, 70000}, SecondsCase {" 1.5 ", 10, 15000},
        SecondsCase {"0.0004", 10, 4}, SecondsCase {"-0.5", 1, -500},
        SecondsCase {"214748.3647", 10, 2147483647},
        SecondsCase {"214748.3648", 10, std::nullopt}, // one unit beyond 32 bits
        SecondsCase {"2147484", 1, std::nullopt}, SecondsCase {"x", 1, std::nullopt},
        SecondsCase {"", 1, std::nullopt}, SecondsCase {"1:10", 1, std::nullopt}));

TEST(SetupFields, ShowsTimesAndRatesInFixedFormats)
{
    EXPECT_EQ(SetupSecondsText(70000, 1, 3), u"70.000"_s);
    // The number of decimals is the caller's choice: 700000 / (1000 * 10) is 70 seconds, shown
    // here with four.
    EXPECT_EQ(SetupSecondsText(700000, 10, 4), u"70.0000"_s);
    EXPECT_EQ(SetupSecondsText(50000.0, 1, 1), u"50.0"_s); // the hold time
    // 1234 units of a tenth of a millisecond are 0.1234 seconds, which three decimals show as
    // 0.123.
    EXPECT_EQ(SetupSecondsText(1234, 10, 3), u"0.123"_s);
    // The flag asks for litres: one gallon is 3.785 litres. Without it the rate is shown and read
    // as it stands.
    EXPECT_EQ(FuelFlowRateText(1.0, true), u"3.785"_s);
    EXPECT_EQ(FuelFlowRateText(0.5, false), u"0.500"_s);
    EXPECT_EQ(ReadFuelFlowRate(u"0.5"_s, false), 0.5);
    EXPECT_EQ(ReadFuelFlowRate(u"rate"_s, true), std::nullopt);
    EXPECT_EQ(ReadSetupInteger(u" 4 "_s), 4);
    EXPECT_EQ(ReadSetupInteger(u"abc"_s), std::nullopt);
    EXPECT_EQ(ReadSetupInteger(u"4.5"_s), std::nullopt);
}

// A negative number is raised to 1, but 0 is not: it gives no value at all, just like text that is
// no number.
TEST(SetupFields, RowsToGroupAreAtLeastOneAndIgnoreZeroAndText)
{
    EXPECT_EQ(RowsToShadeFromText(u"-3"_s), 1);
    EXPECT_EQ(RowsToShadeFromText(u" 5 "_s), 5);
    EXPECT_EQ(RowsToShadeFromText(u"0"_s), std::nullopt);
    EXPECT_EQ(RowsToShadeFromText(u"x"_s), std::nullopt);
    EXPECT_EQ(RowsToShadeFromText(u""_s), std::nullopt);
    EXPECT_EQ(RowsToShadeFromText(u"-"_s), std::nullopt); // on the way to a negative number
}

struct AddressCase
{
    QStringList before;
    QString entered;
    QStringList after;
};

class AddressList : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressList, PutsTheEnteredAddressOnTop)
{
    const AddressCase &c = GetParam();
    EXPECT_EQ(UpdateAddressList(c.before, c.entered), c.after);
}

// An entered address that differs only in case replaces the old spelling: "timing" goes on top and
// "Timing" disappears.
INSTANTIATE_TEST_SUITE_P(Lists, AddressList,
    testing::Values(
        // New: on top, the rest (empty lines too) as it was.
        AddressCase {{u"10.0.0.1"_s, u""_s}, u"10.0.0.9"_s, {u"10.0.0.9"_s, u"10.0.0.1"_s, u""_s}},
        // Third: on top, its copies and the empty lines gone, the others in order.
        AddressCase {{u"a"_s, u""_s, u"c"_s, u"b"_s, u"c"_s}, u"c"_s, {u"c"_s, u"a"_s, u"b"_s}},
        // Already on top: nothing changes, not even the empty line.
        AddressCase {{u"a"_s, u""_s, u"a"_s}, u"a"_s, {u"a"_s, u""_s, u"a"_s}},
        // Host names compare without regard to case.
        AddressCase {{u"a"_s, u"Timing"_s}, u"timing"_s, {u"timing"_s, u"a"_s}},
        AddressCase {{}, u"a"_s, {u"a"_s}}));

TEST(SetupFields, AddressFileIsUtf8WithCrLfAndReadsOlderFiles)
{
    // The last entry ends with a line break too, and the ï takes two bytes in UTF-8.
    EXPECT_EQ(AddressListBytes({u"tïming"_s, u"10.0.0.1"_s}), QByteArray("t\xc3\xafming\r\n10.0.0.1\r\n"));
    // The final line break closes the last entry and must not add an empty one, while an empty
    // line between two entries is kept as an entry.
    EXPECT_EQ(ReadAddressList("a\r\nb\r\n"), (QStringList {u"a"_s, u"b"_s}));
    EXPECT_EQ(ReadAddressList("a\nb"), (QStringList {u"a"_s, u"b"_s}));
    EXPECT_EQ(ReadAddressList("a\r\n\r\nb\r\n"), (QStringList {u"a"_s, u""_s, u"b"_s}));
    // The byte EF followed by "m" is not valid UTF-8, which is what lets the reader tell such a
    // file from a newer one.
    EXPECT_EQ(ReadAddressList("t\xefming\r\n"), QStringList {u"tïming"_s}); // code page 1252
    EXPECT_EQ(ReadAddressList(""), QStringList {});

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"ServerAddress.txt"_s);
    EXPECT_EQ(ReadAddressListFile(file), QStringList {}); // missing
    const QStringList list {u"10.0.0.2"_s, u"timing.local"_s};
    ASSERT_TRUE(SaveAddressListFile(file, list));
    EXPECT_EQ(ReadAddressListFile(file), list);
    // The folder does not exist and saving does not create it, so the call reports failure.
    EXPECT_FALSE(SaveAddressListFile(dir.filePath(u"missing/ServerAddress.txt"_s), list));
}

// The first colour is the background, the second the text. A difference in lightness of 25 is too
// close and one of 75 is enough. The replacement follows the background: white on a dark one,
// black on a light one.
TEST(SetupFields, SwatchTextTurnsReadableOnlyWhenTooClose)
{
    EXPECT_EQ(SwatchTextColor(0x000000, 0x000000), TColor(0xFFFFFF)); // black on black
    EXPECT_EQ(SwatchTextColor(0xFFFFFF, 0xFFFFFF), TColor(0x000000)); // white on white
    EXPECT_EQ(SwatchTextColor(0x000000, 0xFFFFFF), TColor(0xFFFFFF)); // far apart: kept
    EXPECT_EQ(SwatchTextColor(0xFFFFFF, 0x0000FF), TColor(0x0000FF)); // red on white: 75 apart
    // Lightness 75 (silver) against 50 (grey): 25 apart, on the light side.
    EXPECT_EQ(SwatchTextColor(0xC0C0C0, 0x808080), TColor(0x000000));
    EXPECT_EQ(SwatchTextColor(0x404040, 0x000000), TColor(0xFFFFFF)); // 25 on 0, dark side
}

TEST(SetupFields, CleanTakesOnlyClosedRegularFilesOfTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    // The expected list below holds only old1.db and old2.BIN; the upper-case ending checks that
    // endings match without regard to case.
    for (const QString &name : {u"old1.db"_s, u"old2.BIN"_s, u"open.db"_s, u"weather.db"_s,
             u"notes.txt"_s, u"replay.log"_s}) {
        // The file object ends with each pass and closes its file, leaving an empty file on disk.
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(folder.mkdir(u"sub"_s));
    QFile inner(folder.filePath(u"sub/inner.db"_s));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    // The link and the folder named folder.db both carry a matching ending, but neither is a
    // regular file. old1.db is still found under its own name.
    ASSERT_TRUE(QFile::link(folder.filePath(u"old1.db"_s), folder.filePath(u"link.db"_s)));
    ASSERT_TRUE(folder.mkdir(u"folder.db"_s));

    // weather.db is spared because it is in this list, not for its name. The empty last entry
    // stands for no file and must not disturb the comparison.
    const QStringList open {folder.filePath(u"open.db"_s), folder.filePath(u"weather.db"_s), {}};
    EXPECT_EQ(FilesToClean(dir.path(), {u".db"_s, u".bin"_s}, open),
        (QStringList {folder.filePath(u"old1.db"_s), folder.filePath(u"old2.BIN"_s)}));
    // The subfolder has only inner.db, so asking for .log finds nothing, and replay.log from the
    // folder above must not turn up.
    EXPECT_EQ(FilesToClean(dir.path() + u"/sub/"_s, {u".log"_s}, {}), QStringList {});
    EXPECT_EQ(FilesToClean(folder.filePath(u"missing"_s), {u".db"_s}, {}), QStringList {});
    // QDir takes an empty path as the current directory, so an empty folder name has to give an
    // empty list of its own accord.
    EXPECT_EQ(FilesToClean(QString(), {u".log"_s}, {}), QStringList {});
}

} // namespace

namespace {

TEST(SetupTrackRecord, MaxTrackTimeIsCutTheRecordAskedForInTwoParts)
{
    // 95.9999 seconds are 95999.9 units; the fraction is dropped here, while the rounding reader
    // on the next line gives 96000.
    EXPECT_EQ(ReadSetupSecondsTruncated(u"95.9999"_s, 1), 95999);
    EXPECT_EQ(ReadSetupSeconds(u"95.9999"_s, 1), 96000); // Apply rounds
    // Cut towards zero: -10000.5 becomes -10000, not -10001.
    EXPECT_EQ(ReadSetupSecondsTruncated(u"-1.00005"_s, 10), -10000);
    EXPECT_EQ(ReadSetupSecondsTruncated(u"x"_s, 1), std::nullopt);
    EXPECT_EQ(ReadSetupSecondsTruncated(u"2147484"_s, 1), std::nullopt);

    // 300 characters: the first part takes 255 of them, all 250 a's and five b's, which leaves 45
    // b's for the second.
    const QString record = QString(250, u'a') + QString(50, u'b');
    const auto [first, second] = CustomTrackRecordParts(record);
    EXPECT_EQ(first.size(), 255);
    EXPECT_EQ(second, QString(45, u'b'));
    EXPECT_EQ(first + second, record);
    // Each part holds at most 255 characters, so of 600 the last 90 are dropped.
    EXPECT_EQ(CustomTrackRecordParts(QString(600, u'c')).second.size(), 255);
    EXPECT_EQ(CustomTrackRecordAnswer(QString(300, u'd')).size(), 255);
}

} // namespace
