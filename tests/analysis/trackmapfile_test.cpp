/*
 * Loads track maps from real files in a temporary folder and checks what reaches the session
 * model: the track and pit polylines, the track length and name, and the track state that a new
 * map clears or keeps. The fixture holds one model for the length of a test, so a second load
 * starts from what the first one left, and several cases depend on that. Broken and refused maps
 * are judged by which polylines survive them. The archive tests build zip files entry by entry,
 * then either load them as maps or unpack them directly and check that a refusal leaves no file
 * behind.
 */
#include "analysis/trackmap/maparchive.h"
#include "analysis/trackmap/trackmapfile.h"

#include "model/sessionmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;
using Outcome = TrackMapLoad::Outcome;

namespace {

// Each point line holds a name, a distance, X and Y, and a blank line closes the text. That
// closing line matters: a single point line with nothing after it fails to load, as the "one line"
// case shows. With xOffset 1000 the second line is "p,1,1001,5", so X tells which file a polyline
// came from.
QByteArray mapText(int points, int xOffset = 0)
{
    QByteArray text;
    for (int i = 0; i < points; ++i)
        text += "p," + QByteArray::number(i) + "," + QByteArray::number(i + xOffset) + ",5\r\n";
    return text + "\r\n";
}

class TrackMapFileTest : public testing::Test
{
protected:
    // Returns the full path, ready for load(). The local QFile closes on return, which flushes the
    // data, so a load that follows reads the complete file.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Works on the fixture's own model and window, so the effects of successive loads in one test
    // add up.
    TrackMapLoad load(const QString &name)
    {
        TrackMapLoadOptions options;
        options.mapFolder = dir.path();
        return LoadTrackMapFile(model, window, name, options);
    }

    QTemporaryDir dir;
    SessionModel model;
    MapWindowDefinition window;
};

TEST_F(TrackMapFileTest, PitLaneFileAndDefinitionLeadToTheMap)
{
    write(u"Track.csv"_s, mapText(4));
    write(u"Track_Pit.csv"_s, mapText(7, 1000));
    write(u"Track.ini"_s, "[Track]\r\n");

    // Any of the three names must end at Track.csv. The seven pit points, against four track
    // points, show that the pit file was read too and not mistaken for the track.
    for (const QString &chosen : {u"Track_Pit.csv"_s, u"Track.ini"_s, u"Track.csv"_s}) {
        const TrackMapLoad result = load(dir.filePath(chosen));
        EXPECT_EQ(result.outcome, Outcome::Loaded) << chosen.toStdString();
        EXPECT_EQ(result.mapFile, dir.filePath(u"Track.csv"_s)) << chosen.toStdString();
        EXPECT_EQ(model.TrackMapFile, dir.filePath(u"Track.csv"_s));
        ASSERT_EQ(model.TrackPoints.length(), 4);
        ASSERT_EQ(model.PitPoints.length(), 7);
        EXPECT_DOUBLE_EQ(model.PitPoints[1].X, 1001);
        EXPECT_EQ(result.screenPitPoints, 7);
    }
}

// Without a pit-lane file the track is the pit lane. A session that holds no track yet waits for
// the feed's next record to build one against the map; a track the session holds stays, since the
// feed may send its track record once only.
TEST_F(TrackMapFileTest, WithoutPitFileThePitLaneIsTheTrackAndAHeldTrackStays)
{
    const QString map = write(u"Oval.csv"_s, mapText(4));
    write(u"Oval_Pit.csv"_s, ""); // empty counts as missing
    // Time lines without sections stand for a session that has no track yet. They are stale once a
    // map arrives, so the first load must drop them.
    model.TrackData.TimeLines.setLength(3);
    model.TrackData.LastTimelineRecord = u"$L"_s;

    TrackMapLoad result = load(map);

    ASSERT_EQ(result.outcome, Outcome::Loaded);
    ASSERT_EQ(model.PitPoints.length(), model.TrackPoints.length());
    for (int64_t i = 0; i < model.PitPoints.length(); ++i)
        EXPECT_DOUBLE_EQ(model.PitPoints[i].X, model.TrackPoints[i].X);
    EXPECT_EQ(model.TrackData.SectionList.length(), 0);
    EXPECT_EQ(model.TrackData.TimeLines.length(), 0);
    EXPECT_EQ(model.TrackData.Sections, 0);
    // The stored record becomes "X" rather than empty, and the time line record "$L" is cleared,
    // along with the counts above.
    EXPECT_EQ(model.TrackData.LastTrackRecord, u"X"_s);
    EXPECT_TRUE(model.TrackData.LastTimelineRecord.isEmpty());

    // Now the session holds a track of two sections. The same map is loaded again, and this time
    // the sections and time lines must survive.
    model.TrackData.SectionList.setLength(2);
    model.TrackData.TimeLines.setLength(3);
    model.TrackData.Sections = 2;
    result = load(map);
    ASSERT_EQ(result.outcome, Outcome::Loaded);
    EXPECT_EQ(model.TrackData.SectionList.length(), 2);
    EXPECT_GE(model.TrackData.TimeLines.length(), 3);
    EXPECT_EQ(model.TrackData.Sections, 2);
}

TEST_F(TrackMapFileTest, TrackLengthComesFromThePointCountOnlyWhenUnknown)
{
    // Each point counts as one metre, so 3220 points make just over two miles.
    const QString map = write(u"Long.csv"_s, mapText(3220));

    TrackMapLoad result = load(map);
    EXPECT_DOUBLE_EQ(model.TrackData.TrackLength, 2.0008); // 3220 / 1609.344, four decimals
    EXPECT_TRUE(result.trackLengthSet);
    EXPECT_TRUE(result.rebuildCircleTrack);

    // The definition beside the map states the length.
    write(u"Long.ini"_s, "[Track]\r\nLength=2.5\r\n");
    // The model still holds 2.0008 from the first load, and the stated length replaces it.
    // trackLengthSet stays false because it reports a length derived from the points, not one read
    // from the definition.
    result = load(map);
    EXPECT_DOUBLE_EQ(model.TrackData.TrackLength, 2.5);
    EXPECT_FALSE(result.trackLengthSet);
}

TEST_F(TrackMapFileTest, CommaLocaleStillReadsPointsAndStaysSet)
{
    // Holds the default locale in force now, to be put back below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString map = write(u"Comma.csv"_s, "p,1.5,2.25,3\r\nend\r\n");

    const TrackMapLoad result = load(map);

    EXPECT_EQ(QLocale().decimalPoint(), u","_s);
    // Restored before the ASSERT, which leaves the test at once on failure and would otherwise
    // pass the German locale on to later tests.
    QLocale::setDefault(before);
    ASSERT_EQ(result.outcome, Outcome::Loaded);
    EXPECT_DOUBLE_EQ(model.TrackPoints[0].Distance, 1.5);
    EXPECT_DOUBLE_EQ(model.TrackPoints[0].X, 2.25);
}

TEST_F(TrackMapFileTest, HeaderLineEmptiesBothPolylines)
{
    // Fills both polylines first, so the zero lengths at the end prove that they were emptied, not
    // just never filled.
    write(u"Good.csv"_s, mapText(4));
    load(dir.filePath(u"Good.csv"_s));
    const QString map = write(u"Header.csv"_s, "Name,Distance,X,Y\r\n" + mapText(4));

    const TrackMapLoad result = load(map);

    EXPECT_EQ(result.outcome, Outcome::TrackLineError);
    EXPECT_EQ(result.message, u"error in trackmap:"_s + map + u" on line 1"_s);
    EXPECT_EQ(model.TrackPoints.length(), 0);
    EXPECT_EQ(model.PitPoints.length(), 0);
}

TEST_F(TrackMapFileTest, BadPitLineKeepsTheTrack)
{
    const QString map = write(u"Pits.csv"_s, mapText(4));
    write(u"Pits_Pit.csv"_s, "a,0,0,0\r\nb,x,0,0\r\nend\r\n");

    const TrackMapLoad result = load(map);

    EXPECT_EQ(result.outcome, Outcome::PitLineError);
    // The message names the chosen map, not the pit file, while the line number counts within the
    // pit file.
    EXPECT_EQ(result.message, u"error in Pitmap:"_s + map + u" on line 2"_s);
    EXPECT_EQ(model.TrackPoints.length(), 4);
    // No fallback here: a pit file that exists but fails does not make the track serve as the pit
    // lane, as a missing or empty one does.
    EXPECT_EQ(model.PitPoints.length(), 0);
    EXPECT_EQ(result.screenPitPoints, 0);
}

// One map text that must be turned down before the loader touches the model's polylines.
struct KeptCase
{
    const char *name;
    QByteArray text;
    Outcome outcome;
    const char *message; // the start of the message
};

class RefusedMapKeepsPolylines : public TrackMapFileTest,
                                 public testing::WithParamInterface<KeptCase>
{
};

TEST_P(RefusedMapKeepsPolylines, LeavesThePreviousMap)
{
    const KeptCase &c = GetParam();
    // There is no pit file, so the pit lane copies the track and both polylines hold seven points.
    // The bad maps have other counts, so a partial replacement would show.
    load(write(u"Previous.csv"_s, mapText(7)));
    const QString bad = write(u"Refused.csv"_s, c.text);

    const TrackMapLoad result = load(bad);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(result.message.startsWith(QString::fromLatin1(c.message)))
        << result.message.toStdString();
    EXPECT_EQ(model.TrackPoints.length(), 7);
    EXPECT_EQ(model.PitPoints.length(), 7);
    EXPECT_EQ(model.TrackMapFile, dir.filePath(u"Previous.csv"_s));
}

// The oversized map shares its message prefix with a bad line, but its outcome is Refused and the
// old polylines stay, whereas a bad first line empties them.
INSTANTIATE_TEST_SUITE_P(Files, RefusedMapKeepsPolylines,
    testing::Values(KeptCase {"empty", "", Outcome::CannotLoad, "Error loading track map!"},
        KeptCase {"one line", "a,0,0,0\r\n", Outcome::CannotLoad, "Error loading track map!"},
        KeptCase {"too many points", mapText(100001), Outcome::Refused, "error in trackmap:"}),
    [](const testing::TestParamInfo<KeptCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "one line"
        // becomes "one_line".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(TrackMapFileTest, MissingFileAsksForAnotherAndMapFolderMeansMapCsv)
{
    TrackMapLoad result = load(dir.filePath(u"Nowhere.csv"_s));
    EXPECT_EQ(result.outcome, Outcome::FileMissing);

    write(u"map.csv"_s, mapText(4));
    // A folder is accepted in place of a file and resolves to the map.csv inside it.
    result = load(dir.path());
    EXPECT_EQ(result.outcome, Outcome::Loaded);
    EXPECT_EQ(result.mapFile, dir.filePath(u"map.csv"_s));
}

// Archive entries: name, data, and whether the entry is a symbolic link.
struct ZipItem
{
    const char *name;
    QByteArray data;
    bool link = false;
};

// The ASSERT macros need a void function and leave only writeZip, so the calling test carries on
// after a failure here.
void writeZip(const QString &path, const std::vector<ZipItem> &items)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const ZipItem &item : items) {
        // The final 0 tells libzip not to free the buffer. It reads the bytes only in zip_close,
        // so items must stay alive until then.
        zip_source_t *source = zip_source_buffer(za, item.data.constData(), item.data.size(), 0);
        const zip_int64_t index = zip_file_add(za, item.name, source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << item.name;
        // Unix mode bits sit in the upper 16 bits of the external attributes. The entry's data
        // then serves as the link's target.
        if (item.link)
            zip_file_set_external_attributes(
                za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

TEST_F(TrackMapFileTest, ArchiveNamesTheMapByItsFirstCsvEntry)
{
    const QString archive = dir.filePath(u"Pack.ZIP"_s);
    const QByteArray second = mapText(4, 500);
    const QByteArray first = mapText(4);
    const QByteArray pit = mapText(7);
    writeZip(archive,
        {{"readme.txt", "maps"}, {"Circuit.csv", first}, {"Circuit_Pit.csv", pit},
            {"Circuit.ini", "[Track]\r\nName=Circuit\r\n"}, {"Another.csv", second}});
    write(u"Circuit.csv"_s, "old"); // kept aside, not overwritten

    const TrackMapLoad result = load(archive);

    ASSERT_EQ(result.outcome, Outcome::Loaded);
    EXPECT_EQ(result.mapFile, dir.filePath(u"Circuit.csv"_s));
    // X is 1 in Circuit.csv but would be 501 in Another.csv, so this shows which entry was taken
    // as the map.
    EXPECT_DOUBLE_EQ(model.TrackPoints[1].X, 1);
    EXPECT_EQ(model.PitPoints.length(), 7);
    EXPECT_EQ(model.TrackData.TrackName, u"Circuit"_s);
    // The pattern matches the renamed old file but not Circuit_Pit.csv.
    const QStringList aside = QDir(dir.path()).entryList({u"Circuit_2*.csv"_s}, QDir::Files);
    EXPECT_EQ(aside.size(), 1);
}

struct ArchiveCase
{
    const char *name;
    std::vector<ZipItem> items;
    MapArchiveUnpack::Outcome outcome;
};

class UnsafeArchive : public testing::TestWithParam<ArchiveCase>
{
};

// Several cases put a valid Track.csv before the bad entry, so unpacking entry by entry until the
// first bad one would leave a file and fail.
TEST_P(UnsafeArchive, WritesNothing)
{
    const ArchiveCase &c = GetParam();
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"in.zip"_s);
    writeZip(archive, c.items);
    const QString target = dir.filePath(u"maps"_s);
    QDir().mkpath(target);

    const MapArchiveUnpack result = UnpackMapArchive(archive, target);

    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_TRUE(QDir(target).isEmpty()) << c.name;
    // The target lies one level below dir, so "../evil.csv" would land here, beside in.zip.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {u"in.zip"_s}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Entries, UnsafeArchive,
    testing::Values(ArchiveCase {"parent", {{"Track.csv", "a"}, {"../evil.csv", "b"}},
                        MapArchiveUnpack::Outcome::Refused},
        ArchiveCase {"absolute", {{"Track.csv", "a"}, {"/abs.csv", "b"}},
            MapArchiveUnpack::Outcome::Refused},
        ArchiveCase {"backslash", {{"Track.csv", "a"}, {"sub\\x.csv", "b"}},
            MapArchiveUnpack::Outcome::Refused},
        ArchiveCase {"drive letter", {{"C:/x.csv", "b"}}, MapArchiveUnpack::Outcome::Refused},
        ArchiveCase {
            "link", {{"Track.csv", "/etc/passwd", true}}, MapArchiveUnpack::Outcome::Refused},
        ArchiveCase {"no map", {{"readme.txt", "a"}, {"Track.ini", "b"}},
            MapArchiveUnpack::Outcome::NoMapFile}),
    [](const testing::TestParamInfo<ArchiveCase> &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(UnpackMapArchive, RefusesTooManyEntriesAndTooManyBytes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"maps"_s);
    QDir().mkpath(target);

    std::vector<ZipItem> many;
    std::vector<QByteArray> names;
    // The inclusive bound makes one entry more than the limit. The number keeps names distinct,
    // since zip_file_add rejects a repeated name without an overwrite flag.
    for (int i = 0; i <= MaxMapArchiveEntries; ++i)
        names.push_back("f" + QByteArray::number(i) + ".csv");
    // ZipItem holds a bare pointer to its name, so names must outlive many.
    for (const QByteArray &name : names)
        many.push_back({name.constData(), "x"});
    writeZip(dir.filePath(u"many.zip"_s), many);
    EXPECT_EQ(UnpackMapArchive(dir.filePath(u"many.zip"_s), target).outcome,
        MapArchiveUnpack::Outcome::Refused);

    // Compresses to a few kilobytes, unpacks past the limit.
    const QByteArray big(qsizetype(MaxMapArchiveBytes) + 1, '0');
    writeZip(dir.filePath(u"big.zip"_s), {{"big.csv", big}});
    EXPECT_EQ(UnpackMapArchive(dir.filePath(u"big.zip"_s), target).outcome,
        MapArchiveUnpack::Outcome::Refused);
    EXPECT_TRUE(QDir(target).isEmpty());
}

} // namespace
