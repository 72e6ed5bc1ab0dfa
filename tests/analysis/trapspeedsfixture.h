#pragma once

#include "analysis/splitanalysis/trapspeeds.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <utility>

namespace vantrel::testing_traps {

// A track of the split S1 and the quarter-mile traps T1 and T2 (sections 1 and 2); time unit 1,
// 3 decimals. Tests choose the speed-trap set. Cars are selected, ranked in the order they are
// added and have completed 5 laps; their best sections and laps are set by the test.
class TrapsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        TSessionInfo &info = model.LiveSessionInfo;
        info.TimeUnit = 1;
        info.Decimals = 3;
        info.SessionCode = QStringLiteral("R1");
        model.TrackData.SectionList = {section(QStringLiteral("S1"), QStringLiteral("S"), 1.0),
            section(QStringLiteral("T1"), QStringLiteral("T"), 0.25),
            section(QStringLiteral("T2"), QStringLiteral("T"), 0.25)};
    }

    static TSectionData section(const QString &name, const QString &type, double length)
    {
        TSectionData s;
        s.Name = name;
        s.SectionType = type;
        s.Length = length;
        return s;
    }

    void traps(std::initializer_list<const char *> names)
    {
        model.TrackData.TrapSections.setLength(0);
        for (const char *name : names)
            model.TrackData.TrapSections.append(
                section(QString::fromLatin1(name), QStringLiteral("T"), 0.25));
    }

    // Section entries of one lap record: (section index, time); each set on lap, at elapsed
    // 1000 x lap and time of day 5000 x lap.
    static TLapTimes lapRecord(int32_t lap,
        std::initializer_list<std::pair<int32_t, int32_t>> times, int64_t lapTime = 0,
        const QString &driver = {})
    {
        TLapTimes record;
        record.Lap = lap;
        record.LapTime = lapTime;
        record.Driver = driver;
        record.SectionTimes.setLength(3);
        for (const auto &[section, time] : times) {
            TSectionTimes &e = record.SectionTimes[section];
            e.SectionTime = time;
            e.Lap = lap;
            e.ElapsedTime = 1000 * lap;
            e.TOD = 5000 * lap;
        }
        return record;
    }

    TCompetitorInfo &addCar(const QString &number, const TLapTimes &optimal = {})
    {
        TCompetitorInfo car;
        car.Number = number;
        car.FirstName = QStringLiteral("Ann");
        car.LastName = QStringLiteral("Lee") + number;
        car.Engine = QStringLiteral("V8");
        car.Laps = 5;
        car.Selected = true;
        car.Rank = int32_t(model.LiveCompetitors.length()) + 1;
        car.OptimalLap = optimal;
        car.FastTime = 60000 + car.Rank;
        car.BestLap.LapTime = 61000 + car.Rank;
        const int64_t index = model.LiveCompetitors.append(car);
        return model.LiveCompetitors[index];
    }

    TrapSpeedRun run(bool rebuild = true)
    {
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
        return ComputeTrapSpeeds(model, checks, table, sort, rebuild);
    }

    const TrapSpeedRow *row(const QString &number, const QString &driver = {}) const
    {
        for (const TrapSpeedRow &r : table.Rows) {
            if (r.Nr == number && (driver.isEmpty() || r.Driver == driver))
                return &r;
        }
        return nullptr;
    }

    QStringList numbers() const
    {
        QStringList list;
        for (const TrapSpeedRow &r : table.Rows)
            list.append(r.Nr);
        return list;
    }

    SessionModel model;
    TrapSpeedChecks checks;
    TrapSpeedTable table;
    TrapSpeedSort sort;
};

} // namespace vantrel::testing_traps
