/*
 * Sends $T records through ProcessTrackInfo and checks the track they leave in the model:
 * sections, distances, line names, session fields and indexes. ReadTrackRecord does the conversion
 * without writing to the model and TrackSectionType picks the section letters, so both are also
 * tested alone. A record equal to LastTrackRecord refreshes indexes and skips the rebuild; several
 * tests plant a wrong section length to see which path ran. Records that do not convert must leave
 * the earlier track as it was. The final fixture runs records through TTimeGear and its registered
 * handlers.
 */
#include "feed/trackinforecord.h"

#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "support/crossinglines.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::feedLine;
using vantrel::test::feedRecord;

namespace {

using Section = std::array<const char *, 4>; // name, inches, start line, end line

// A $T record of session "S1" for track "Indy".
QByteArray trackRecord(const char *miles, const char *count, const std::vector<Section> &sections,
    const char *venue = "R", const char *code = "S1")
{
    // The count is passed as text and not taken from sections, so a test can write it in
    // hexadecimal or let it disagree with the list.
    QByteArray text = feedRecord({"$T", "U", "x", code, "Indy", venue, miles, count});
    for (const Section &s : sections) {
        for (const char *field : s)
            text += TTimeGear::FieldSeparator + QByteArray(field);
    }
    return text;
}

// A 2.5-mile road course in four sections between SF, L1, L2 and L3.
QByteArray roadCourse(const char *code = "S1")
{
    // Three sections of 31680 inches and one of 63360 add up to 158400, which is 2.5 miles of
    // 63360 inches.
    return trackRecord("2.5", "4",
        {{{"S1", "31680", "SF", "L1"}}, {{"S2", "31680", "L1", "L2"}},
            {{"S3", "31680", "L2", "L3"}}, {{"S4", "63360", "L3", "SF"}}},
        "R", code);
}

QStringList sectionNames(const SessionModel &model)
{
    QStringList names;
    for (const TSectionData &s : model.TrackData.SectionList)
        names << s.Name;
    return names;
}

class TrackInfoRecord : public testing::Test
{
protected:
    // The blend line's default name would add a line to every rebuild.
    void SetUp() override { model.BlendLine.clear(); }

    const TSectionData &section(const QString &name)
    {
        const int32_t index = FindSectionIndex(model, name);
        EXPECT_GE(index, 0) << name.toStdString();
        return model.TrackData.SectionList[index];
    }

    SessionModel model;
    TrackFeedHooks hooks;
};

TEST_F(TrackInfoRecord, NoSectionsGiveOneSectionRoundTheLap)
{
    // A count of 0 is replaced by a single section S01 from SF to SF that covers the 2.5 miles, or
    // 4023.36 m.
    ProcessTrackInfo(model, trackRecord("2.5", "0", {}), hooks);

    const TTrackData &track = model.TrackData;
    ASSERT_EQ(track.SectionList.length(), 1);
    const TSectionData &s01 = track.SectionList[0];
    EXPECT_EQ(s01.Name, u"S01"_s);
    EXPECT_DOUBLE_EQ(s01.Length, 2.5); // 158400 inches
    EXPECT_EQ(s01.StartLine, u"SF"_s);
    EXPECT_EQ(s01.EndLine, u"SF"_s);
    EXPECT_EQ(track.ControlLine, u"SF"_s);
    EXPECT_DOUBLE_EQ(s01.StartDistance, 0.0);
    EXPECT_DOUBLE_EQ(s01.EndDistance, 4023.36);
    EXPECT_TRUE(s01.Enabled);
    EXPECT_EQ(track.Sections, 1);
}

TEST_F(TrackInfoRecord, HeadFieldsFillTrackAndSession)
{
    model.LiveSessionInfo.SessionCode = u"OLD"_s;
    ProcessTrackInfo(model, roadCourse("R42"), hooks);

    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"R42"_s);
    EXPECT_EQ(model.LiveSessionInfo.Title2, u"Indy"_s);
    EXPECT_DOUBLE_EQ(model.LiveSessionInfo.TrackLength, 2.5);
    EXPECT_EQ(model.TrackData.TrackName, u"Indy"_s);
    EXPECT_EQ(model.TrackData.Venue, u"R"_s);
    EXPECT_DOUBLE_EQ(model.TrackData.TrackLength, 2.5);
    EXPECT_EQ(sectionNames(model), (QStringList {u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s}));
    // The raw text is stored because the next record is compared with it to spot a repeat.
    EXPECT_EQ(model.TrackData.LastTrackRecord, QString::fromLatin1(roadCourse("R42")));
    // The rebuild made the timing lines the sections name.
    for (const QString &name : {u"SF"_s, u"L1"_s, u"L2"_s, u"L3"_s})
        EXPECT_GE(FindOrAddTimeLine(model, name, false), 0) << name.toStdString();
}

TEST_F(TrackInfoRecord, SectionEndingAtControlLineLiesAtTheEndOfTheLap)
{
    ProcessTrackInfo(model, roadCourse(), hooks);
    const TSectionData &s4 = section(u"S4"_s); // 63360 inches into SF
    // Measured back from the lap's end: 4023.36 m less 1609.344 m (63360 inches) is 2414.016.
    // Reading SF as distance 0 would place the end before the start.
    EXPECT_DOUBLE_EQ(s4.StartDistance, 2414.016);
    EXPECT_DOUBLE_EQ(s4.EndDistance, 4023.36);
    const TSectionData &s1 = section(u"S1"_s); // 31680 inches out of SF
    EXPECT_DOUBLE_EQ(s1.StartDistance, 0.0);
    EXPECT_DOUBLE_EQ(s1.EndDistance, 804.672);
}

TEST_F(TrackInfoRecord, ReadingPlacesOnlySectionsAtTheStartFinishLines)
{
    const TrackRecordContent content = ReadTrackRecord(model, roadCourse());
    ASSERT_EQ(content.sections.size(), 4U);
    EXPECT_TRUE(content.placed);
    EXPECT_DOUBLE_EQ(content.sections[3].StartDistance, 2414.016);
    EXPECT_DOUBLE_EQ(content.sections[3].EndDistance, 4023.36);
    // S2 runs from L1 to L2 and touches no start/finish line, so reading cannot place it, and -1
    // marks both distances as unset.
    EXPECT_DOUBLE_EQ(content.sections[1].StartDistance, -1.0);
    EXPECT_DOUBLE_EQ(content.sections[1].EndDistance, -1.0);
    // Nothing is written by reading.
    EXPECT_TRUE(model.TrackData.SectionList.isEmpty());
}

struct CountCase
{
    const char *field;
    int32_t sections;
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.field;
}

class TrackInfoCount : public TrackInfoRecord, public testing::WithParamInterface<CountCase>
{
};

TEST_P(TrackInfoCount, CountIsHexadecimal)
{
    const CountCase &c = GetParam();
    // Section keeps bare pointers, so the texts must live in names until the record is built;
    // pointers into temporaries made in the second loop would dangle.
    std::vector<QByteArray> names;
    std::vector<Section> sections;
    for (int32_t s = 1; s <= c.sections; ++s)
        names.push_back("S" + QByteArray::number(s));
    for (int32_t s = 0; s < c.sections; ++s)
        sections.push_back({{names[size_t(s)].constData(), "3000", "SF", "SF"}});
    ProcessTrackInfo(model, trackRecord("2.5", c.field, sections), hooks);
    EXPECT_EQ(model.TrackData.SectionList.length(), c.sections) << c.field;
    EXPECT_EQ(model.TrackData.Sections, c.sections) << c.field;
}

// Of these, 10 is the telling case: it is valid in both bases, but read as decimal it would give
// 10 sections instead of 16.
INSTANTIATE_TEST_SUITE_P(Fields, TrackInfoCount,
    testing::Values(CountCase {"1A", 26}, CountCase {"10", 16}, CountCase {"1", 1}));

struct TypeCase
{
    const char *name;
    const char *start;
    const char *end;
    // Whether a section of the same name with an A added stands earlier in the record.
    bool subSectionA;
    const char *type;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.name << " from " << c.start << " to " << c.end << (c.subSectionA ? " after A" : "");
}

class SectionTypeLetters : public testing::TestWithParam<TypeCase>
{
};

TEST_P(SectionTypeLetters, FollowTheNameRules)
{
    const TypeCase &c = GetParam();
    // L2 is passed as the name of the pit-lane section, which has the letter P to itself.
    EXPECT_EQ(TrackSectionType(QString::fromLatin1(c.name), QString::fromLatin1(c.start),
                  QString::fromLatin1(c.end), u"L2"_s, c.subSectionA),
        QString::fromLatin1(c.type))
        << c.name;
}

// The name gives the letter, and a pit line at the end adds a P: S3 ending at P2 becomes SP, and
// SPD ending at PI becomes LP. L2 from PI to PO stays a plain P, because its name is that of the
// pit-lane section.
INSTANTIATE_TEST_SUITE_P(Names, SectionTypeLetters,
    testing::Values(TypeCase {"S1", "L1", "L2", true, "L"}, // after its sub-section S1A
        TypeCase {"S1", "L1", "L2", false, "S"},
        TypeCase {"S12", "L1", "L2", true, "S"}, // only two-letter names are logical
        TypeCase {"SPD", "L1", "L2", false, "L"}, TypeCase {"SPS", "L1", "L2", false, "L"},
        TypeCase {"STOPTIME", "SF", "SF", false, "L"},
        TypeCase {"SPD", "L1", "PI", false, "LP"}, // its lines still count
        TypeCase {"T1", "L1", "L2", false, "T"}, TypeCase {"TSF", "L1", "SF", false, "T"},
        TypeCase {"T12", "L1", "L2", false, "L"}, TypeCase {"SFT", "L1", "L2", false, "S"},
        TypeCase {"P1", "L1", "L2", false, "TP"}, TypeCase {"P12", "L1", "L2", false, "TP"},
        TypeCase {"I1", "L1", "L2", false, "I"}, TypeCase {"S3", "SF", "P2", false, "SP"},
        TypeCase {"s1", "L1", "L2", false, "L"}, // "S" only in upper case
        TypeCase {"L2", "PI", "PO", false, "P"})); // the pit-lane section, no suffix

TEST_F(TrackInfoRecord, SubSectionCountsOnlyWhenItStandsEarlier)
{
    // Goes through ReadTrackRecord, so the model stays unwritten and the second order starts from
    // the same state as the first.
    const auto typeOfS1 = [this](const std::vector<Section> &sections) {
        const TrackRecordContent content
            = ReadTrackRecord(model, trackRecord("2.5", "2", sections));
        for (const TSectionData &s : content.sections) {
            if (s.Name == u"S1"_s)
                return s.SectionType;
        }
        return QString();
    };
    EXPECT_EQ(typeOfS1({{{"S1A", "1000", "SF", "L1"}}, {{"S1", "2000", "SF", "L2"}}}), u"L"_s);
    // S1 stands first here, so S1A is not yet known when its letter is chosen.
    EXPECT_EQ(typeOfS1({{{"S1", "2000", "SF", "L2"}}, {{"S1A", "1000", "SF", "L1"}}}), u"S"_s);
}

TEST_F(TrackInfoRecord, PitLaneSectionKeepsItsLetterAndNamesThePitLines)
{
    // S1 and S2 already fill the 158400 inches of the lap. L2 is the pit lane beside it, and its
    // start and end lines become PitInLine and PitOutLine.
    ProcessTrackInfo(model,
        trackRecord("2.5", "3",
            {{{"S1", "63360", "SF", "L1"}}, {{"S2", "95040", "L1", "SF"}},
                {{"L2", "20000", "PI", "PO"}}}),
        hooks);
    EXPECT_EQ(section(u"L2"_s).SectionType, u"P"_s);
    EXPECT_EQ(model.PitInLine, u"PI"_s);
    EXPECT_EQ(model.PitOutLine, u"PO"_s);
}

TEST_F(TrackInfoRecord, IdenticalRecordOnlyRefreshesIndexes)
{
    ProcessTrackInfo(model, roadCourse(), hooks);
    TTrackData &track = model.TrackData;
    track.SectionList[0].Length = 9.0; // a rebuild would overwrite nothing here, but a reread would
    // The values of 77 are wrong on purpose; each must be replaced although the sections are not
    // read again.
    track.ControlLineIndex = 77;
    track.PitControlLineIndex = 77;
    track.OutLapIndex = 77;
    track.StartLine.clear();
    track.StartLineIndex = 77;
    track.IsOval = true;
    // The flag is flipped from the rebuild's value, so a refresh that worked it out again would be
    // noticed.
    const bool pitCrosses = !track.PitCrossesControlLine;
    track.PitCrossesControlLine = pitCrosses;

    ProcessTrackInfo(model, roadCourse(), hooks);

    EXPECT_DOUBLE_EQ(track.SectionList[0].Length, 9.0);
    EXPECT_EQ(track.ControlLineIndex, FindOrAddTimeLine(model, u"SF"_s, false));
    EXPECT_EQ(track.PitControlLineIndex, 0); // "SFP" is no line of this track
    EXPECT_EQ(track.OutLapIndex, -1); // no section "L3"
    EXPECT_EQ(track.StartLine, u"SF"_s);
    EXPECT_EQ(track.StartLineIndex, track.ControlLineIndex);
    EXPECT_FALSE(track.IsOval);
    EXPECT_EQ(track.PitCrossesControlLine, pitCrosses); // the rebuild's, not the record's
}

// A line added between two others takes the place of the second: the crossings filed before
// stay with the lines they were made at.
TEST_F(TrackInfoRecord, ANewLineLeavesTheCrossingsAtTheirLines)
{
    ProcessTrackInfo(model, roadCourse(), hooks);
    ASSERT_EQ(FindOrAddTimeLine(model, u"L2"_s, false), 2);
    // L2 has index 2 when these are filed. Car 9 passes it too, so the laps of more than one car
    // have to be moved.
    test::FileCrossing(model, u"7"_s, u"L1"_s, 30000);
    test::FileCrossing(model, u"7"_s, u"L2"_s, 60000);
    test::FileCrossing(model, u"9"_s, u"L2"_s, 61000);
    test::FileCrossing(model, u"7"_s, u"L3"_s, 90000);

    ProcessTrackInfo(model,
        trackRecord("2.5", "5",
            {{{"S1", "31680", "SF", "L1"}}, {{"S2", "15840", "L1", "LX"}},
                {{"S2B", "15840", "LX", "L2"}}, {{"S3", "31680", "L2", "L3"}},
                {{"S4", "63360", "L3", "SF"}}}),
        hooks);

    // LX halves the old S2 (15840 + 15840 = 31680 inches) and takes index 2, which pushes L2 to 3
    // and L3 to 4 together with their crossings.
    ASSERT_EQ(FindOrAddTimeLine(model, u"LX"_s, false), 2);
    EXPECT_EQ(test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(model).join(u", "_s).toStdString(),
        "7 L1 30000, 7 L2 60000, 9 L2 61000, 7 L3 90000");
    const int32_t l3 = FindOrAddTimeLine(model, u"L3"_s, false);
    const TCompetitorInfo &car
        = model.LiveCompetitors[FindOrAddCompetitor(model, u"7"_s, -1, false, -1, -1, false, {})];
    EXPECT_EQ(car.LapList[1].Crossings[l3].ElapsedTime, 90000);
    EXPECT_EQ(car.Telemetry.LastLineIndex, l3);
}

TEST_F(TrackInfoRecord, ChangedHeadFieldRebuilds)
{
    ProcessTrackInfo(model, roadCourse("S1"), hooks);
    // A skipped rebuild would keep the 9.0. The new session code alone makes the record differ,
    // and S1 returns to 31680 inches, or 0.5 miles.
    model.TrackData.SectionList[0].Length = 9.0;
    ProcessTrackInfo(model, roadCourse("S2"), hooks);
    EXPECT_DOUBLE_EQ(section(u"S1"_s).Length, 0.5);
}

struct VenueCase
{
    const char *venue;
    bool oval;
};

void PrintTo(const VenueCase &c, std::ostream *os)
{
    *os << "venue " << c.venue;
}

class TrackInfoVenue : public TrackInfoRecord, public testing::WithParamInterface<VenueCase>
{
};

TEST_P(TrackInfoVenue, OnlyUpperCaseOAndIAreOvals)
{
    ProcessTrackInfo(model, trackRecord("2.5", "0", {}, GetParam().venue), hooks);
    EXPECT_EQ(model.TrackData.IsOval, GetParam().oval) << GetParam().venue;
}

INSTANTIATE_TEST_SUITE_P(Letters, TrackInfoVenue,
    testing::Values(VenueCase {"O", true}, VenueCase {"I", true}, VenueCase {"o", false},
        VenueCase {"R", false}));

class BrokenTrackRecord : public TrackInfoRecord, public testing::WithParamInterface<const char *>
{
};

// A record that does not convert changes nothing and is read again when it
// repeats.
TEST_P(BrokenTrackRecord, LeavesThePreviousTrack)
{
    ProcessTrackInfo(model, roadCourse(), hooks);
    const QStringList before = sectionNames(model);
    const QString lastRecord = model.TrackData.LastTrackRecord;

    QByteArray broken = QByteArray(GetParam()).replace('|', TTimeGear::FieldSeparator);
    EXPECT_ANY_THROW(ProcessTrackInfo(model, broken, hooks)) << GetParam();
    // The second throw shows that the broken record was not stored as the last one; a stored one
    // would pass as a repeat without an error.
    EXPECT_ANY_THROW(ProcessTrackInfo(model, broken, hooks)) << GetParam();

    EXPECT_EQ(sectionNames(model), before);
    EXPECT_EQ(model.TrackData.LastTrackRecord, lastRecord);
    // The broken records carry S2 and Other, so head fields written before the failure would show
    // here.
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"S1"_s);
    EXPECT_EQ(model.LiveSessionInfo.Title2, u"Indy"_s);
}

INSTANTIATE_TEST_SUITE_P(Records, BrokenTrackRecord,
    testing::Values("$T|U|x|S2|Other|R|abc|1|X1|100|SF|SF", // length no number
        "$T|U|x|S2|Other|R|0|1|X1|100|SF|SF", // no lap length
        "$T|U|x|S2|Other|R|2.5|ZZ|X1|100|SF|SF", // count no number
        "$T|U|x|S2|Other|R|2.5|FFFFFFFF|X1|100|SF|SF", // negative count
        "$T|U|x|S2|Other|R|2.5|201|X1|100|SF|SF", // 513 sections
        "$T|U|x|S2|Other|R|2.5|2|X1|100|SF|SF|X2"), // second section cut short
    [](const testing::TestParamInfo<const char *> &info) {
        // GoogleTest accepts letters, digits and underscores in these names, so the record text
        // itself cannot serve.
        return "Case" + std::to_string(info.index);
    });

struct RepairCase
{
    const char *mapFile;
    const char *controlLine;
};

void PrintTo(const RepairCase &c, std::ostream *os)
{
    *os << "map \"" << c.mapFile << '"';
}

class TrackInfoRepair : public TrackInfoRecord, public testing::WithParamInterface<RepairCase>
{
};

TEST_P(TrackInfoRepair, MissingControlLineIsResetUnlessThePQMapKeepsIt)
{
    model.TrackMapFile = QString::fromLatin1(GetParam().mapFile);
    // No section of the road course uses XX, so the control line is missing after the rebuild. It
    // falls back to SF unless the map file is a _PQ one such as Indy_PQ.csv.
    model.TrackData.ControlLine = u"XX"_s;
    ProcessTrackInfo(model, roadCourse(), hooks);
    EXPECT_EQ(model.TrackData.ControlLine, QString::fromLatin1(GetParam().controlLine));
    EXPECT_EQ(model.TrackData.OutLap, u"L3"_s);
    EXPECT_EQ(model.TrackData.InLap, u"L4"_s);
}

INSTANTIATE_TEST_SUITE_P(Maps, TrackInfoRepair,
    testing::Values(
        RepairCase {"", "SF"}, RepairCase {"Indy.csv", "SF"}, RepairCase {"Indy_PQ.csv", "XX"}));

TEST_F(TrackInfoRecord, CustomRecordReplacesEveryIncomingOne)
{
    const QByteArray custom = trackRecord("1.5", "0", {}, "O");
    // The line ending has to be dropped on the way, since LastTrackRecord below must equal the
    // record without it.
    hooks.customTrackRecord = [custom] { return custom + "\r\n"; };
    ProcessTrackInfo(model, roadCourse(), hooks);
    EXPECT_DOUBLE_EQ(model.TrackData.TrackLength, 1.5);
    EXPECT_EQ(sectionNames(model), QStringList {u"S01"_s});
    EXPECT_EQ(model.TrackData.LastTrackRecord, QString::fromLatin1(custom));

    // Later records are repeats of the override: nothing is rebuilt.
    model.TrackData.SectionList[0].Length = 9.0;
    ProcessTrackInfo(model, roadCourse("S7"), hooks);
    EXPECT_DOUBLE_EQ(model.TrackData.SectionList[0].Length, 9.0);
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, u"S1"_s);
}

class TrackHandlerRegistration : public testing::Test
{
protected:
    void SetUp() override
    {
        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) { log << line; });
        model.BlendLine.clear();
        registerTrackHandlers(gear, {});
    }

    RecordResult process(const QByteArray &line)
    {
        // A local copy serves as the buffer, so the caller's record stays as it was.
        QByteArray buffer = line;
        return gear.ProcessRecord(buffer);
    }

    // Declared ahead of gear, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    SessionModel model;
    TTimeGear gear {model};
    QStringList log;
};

TEST_F(TrackHandlerRegistration, DecodesTrackAndTimelineRecords)
{
    EXPECT_EQ(gear.handledKinds(), "TUV");
    EXPECT_EQ(process(roadCourse() + "\r\n"), RecordResult {RecordResult::Kind::None});
    EXPECT_EQ(model.TrackData.SectionList.length(), 4);

    // SF marked on a track whose pit control line is "SFP": a map check.
    EXPECT_EQ(process(feedLine({"$U", "U", "x", "S1", "", "", "2.5", "1", "SF*", "T", "0"})),
        RecordResult {RecordResult::Kind::TrackMapCheck});
    EXPECT_EQ(gear.FeedStatusText, u"SF,SF"_s);
}

TEST_F(TrackHandlerRegistration, BrokenTrackRecordFailsAndIsLogged)
{
    // ZZ is no hexadecimal number, so the conversion throws; the gear turns that into a Rejected
    // result and a single log line naming the record kind.
    EXPECT_EQ(process(feedLine({"$T", "U", "x", "S1", "Indy", "R", "2.5", "ZZ"})),
        RecordResult {RecordResult::Kind::Rejected});
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith(u"*** Error in $T record"_s)) << log.front().toStdString();
}

} // namespace
