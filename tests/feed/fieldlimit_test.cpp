/*
 * Checks what happens when a record names a new car while the field is full. The fixture fills the
 * model to MaxFieldCars and registers the handlers for $C and $L records, both of which can add a
 * car. The test sends one of each for unknown cars, expects them to be rejected and logged, and
 * then shows that a known car is still updated.
 */
#include "feed/completedlap.h"
#include "feed/feedlimits.h"
#include "feed/linecrossing.h"
#include "feed/timegear.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The model keeps its own copy of the limit; result codes (base + car index) rely on both being
// one number.
static_assert(MaxFieldCars == MaxFeedPositions);

using test::feedLine;

// The decoder with the two records that add cars, over a field that is already full.
class FullField : public testing::Test
{
protected:
    // Both handlers need their hooks before the first record is processed. The settings folders
    // are left at their defaults and the clock is fixed, so the outcome rests on the model and the
    // record.
    void SetUp() override
    {
        gear.Settings.load(IniFile());
        gear.Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
        gear.Settings.setSwitch(TimeGearSettings::SwitchMonitorTimelines, false);
        gear.setProgramLog([this](const QString &line) { log << line; });
        TSessionInfo &info = model.LiveSessionInfo;
        info.SessionCode = u"R1"_s;
        info.RunType = u"R"_s;
        CompletedLapHooks laps;
        laps.carSettingsFolders = [] { return CarSettingsFolders {}; };
        registerCompletedLapHandler(gear, laps);
        LineCrossingHooks crossings;
        crossings.carSettingsFolders = [] { return CarSettingsFolders {}; };
        crossings.now = [] { return 45000.25; };
        registerLineCrossing(gear, crossings);

        model.LiveCompetitors.setLength(MaxFieldCars);
        for (int32_t i = 0; i < MaxFieldCars; ++i) {
            // Car n sits at index n - 1, and with 1000 places 1001 is the first number that is not
            // in the field.
            model.LiveCompetitors[i].Number = QString::number(i + 1);
            model.LiveCompetitors[i].TransponderID = -1; // matches any transponder
        }
    }

    RecordResult process(QByteArray line) { return gear.ProcessRecord(line); }

    static QByteArray lapLine(const QByteArray &number)
    {
        // The car number is the sixth field here and the fifth in crossingLine.
        return feedLine({"$C", "", "ID1", "R1", "1", number, "64", "1", "15F90", "15F90", "Active",
            "15F90", "1", "0", "0", "0", "0", "1", "15F90", "Active", "G", "0", "0", "3", "0",
            "Ann Driver", "A"});
    }

    static QByteArray crossingLine(const QByteArray &number)
    {
        return feedLine({"$L", "U", "x", "R1", number, "1F", "SF", "A", "15F90", "G", ""});
    }

    SessionModel model;
    // The decoder works on the model above, so model must be declared first: it is then built
    // before gear and destroyed after it.
    TTimeGear gear {model};
    QStringList log;
};

TEST_F(FullField, ANewCarFailsOnlyItsOwnRecordAndIsLogged)
{
    EXPECT_EQ(process(lapLine("1001")), RecordResult {RecordResult::Kind::Rejected});
    EXPECT_EQ(process(crossingLine("1002")), RecordResult {RecordResult::Kind::Rejected});
    EXPECT_EQ(model.LiveCompetitors.length(), MaxFieldCars);
    EXPECT_EQ(log,
        (QStringList {
            u"*** Error in $C record: car 1001 not added: the field already holds 1000 cars"_s,
            u"*** Error in $L record: car 1002 not added: the field already holds 1000 cars"_s}));

    // The next record of a car in the field is decoded as usual.
    EXPECT_EQ(process(lapLine("7")), (RecordResult {RecordResult::Kind::CarUpdate, 6}));
    // Car 7 sits at index 6, the index that the result carries too.
    EXPECT_EQ(model.LiveCompetitors[6].Laps, 1);
}

} // namespace
} // namespace vantrel
