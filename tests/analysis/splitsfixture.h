/*
 * Gives the fastest-splits tests a small session to fill and compute over: live cars with optimal
 * laps in the model, and logged section passages in a database. A test adds its cars and log rows
 * first, then calls run, which sets the view lists from the live ones and computes the table from
 * model and database together. The table, checks and state are members, so a second run in the
 * same test works with what the first one left. The row and number helpers then read the result
 * table.
 */
#pragma once

#include "analysis/splitanalysis/sectiontimewalk.h"
#include "analysis/splitanalysis/splitanalysis.h"
#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"
#include "tablerows.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <initializer_list>
#include <optional>

namespace vantrel::testing_splits {

// A best-sections record: entry k is section k with that time (0: none), set on lap k + 2 at
// elapsed 1000 x (k + 1) and time of day 5000 x (k + 1).
inline TLapTimes bestSections(std::initializer_list<int32_t> times)
{
    TLapTimes lap;
    lap.SectionTimes.setLength(int64_t(times.size()));
    int32_t k = 0;
    int64_t sum = 0;
    for (const int32_t t : times) {
        TSectionTimes &e = lap.SectionTimes[k];
        e.SectionTime = t;
        // For times {20, 30}, the second entry gets lap 3, elapsed 2000 and time of day 10000, and
        // the lap time becomes 50. The stamps differ from entry to entry, so a mix-up of sections
        // shows in a test.
        e.Lap = k + 2;
        e.ElapsedTime = 1000 * (k + 1);
        e.TOD = 5000 * (k + 1);
        sum += t;
        ++k;
    }
    lap.LapTime = sum;
    return lap;
}

// A session database in a private folder and a live field on a track of two split sections
// S1 and S2 and the trap T1; time unit 1. Cars are selected, ranked in the order they are added
// and have completed 5 laps.
class SplitsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a folder, the assertion leaves SetUp here, before a database is opened. Both
        // folders must be set before the open call, which is given only a file name.
        ASSERT_TRUE(m_dir.isValid());
        m_database.setDatabaseFolder(m_dir.path());
        m_database.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_database, QStringLiteral("Splits.db"), true);
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.SessionCode = QStringLiteral("R1");
        // The order matters: entry k of bestSections belongs to section k of this list, so S1 is
        // 0, S2 is 1 and T1 is 2.
        model.TrackData.SectionList = {section(QStringLiteral("S1"), QStringLiteral("S")),
            section(QStringLiteral("S2"), QStringLiteral("S")),
            section(QStringLiteral("T1"), QStringLiteral("T"))};
    }

    static TSectionData section(const QString &name, const QString &type)
    {
        TSectionData s;
        s.Name = name;
        s.SectionType = type;
        s.Length = 0.5;
        return s;
    }

    TCompetitorInfo &addCar(const QString &number, const TLapTimes &optimal, int64_t bestLap = 0)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.FirstName = QStringLiteral("Ann");
        car.LastName = QStringLiteral("Lee") + number;
        car.ClassName = QStringLiteral("GT");
        car.Engine = QStringLiteral("V8");
        car.Laps = 5;
        car.Selected = true;
        // The length is read before the append, so the first car gets rank 1. The scoreboard entry
        // below stores the index the append returned, which ties the two lists together.
        car.Rank = int32_t(model.LiveCompetitors.length()) + 1;
        car.OptimalLap = optimal;
        car.BestLap.LapTime = bestLap;
        const int64_t index = model.LiveCompetitors.append(car);
        TScoreboard entry;
        entry.CompetitorIndex = int32_t(index);
        model.OverallScoreboard.append(entry);
        return model.LiveCompetitors[index];
    }

    FastestSplitsRun run(bool rebuild = true)
    {
        // A test changes the live lists only; anything it wrote to these three view members is
        // replaced at each run.
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewScoreboard = model.OverallScoreboard;
        model.ViewSessionInfo = model.LiveSessionInfo;
        return ComputeFastestSplits(model, db(), checks, state, table, rebuild);
    }

    const FastestSplitsRow *row(const QString &number) const
    {
        for (const FastestSplitsRow &r : table.Rows) {
            if (r.No == number)
                return &r;
        }
        return nullptr;
    }

    QStringList numbers() const
    {
        QStringList list;
        for (const FastestSplitsRow &r : table.Rows)
            list.append(r.No);
        return list;
    }

    QSqlDatabase db() { return m_database.connection(); }

    void insertRow(const QString &table, const QVariantMap &values)
    {
        // The parameter named table hides the result table member of the same name here.
        test::InsertTableRow(db(), table, values);
    }

    // One green (or other status) passage of the section log.
    void sectionTime(const QString &session, const QString &number, const QString &section,
        int time, int lap = 1, const QString &status = QStringLiteral("G"),
        const QString &driver = QString())
    {
        // Lap 3 with time 25 gives elapsed 300000 and time of day 3000025. The lap is widened
        // before the multiplication, so that the product is formed in 64 bits.
        insertRow(QStringLiteral("SectionLog"),
            {{QStringLiteral("SessionCode"), session}, {QStringLiteral("Number"), number},
                {QStringLiteral("Section"), section}, {QStringLiteral("SectionTime"), time},
                {QStringLiteral("Lap"), lap}, {QStringLiteral("ElapsedTime"), lap * 100000},
                {QStringLiteral("TOD"), qlonglong(lap) * 1000000 + time},
                {QStringLiteral("TrackStatus"), status}, {QStringLiteral("Driver"), driver}});
    }

    // Members are destroyed in reverse order, so the folder, declared before the database, is
    // removed only after the database object is gone.
    QTemporaryDir m_dir;
    SessionDatabase m_database {QStringLiteral("vantrel")};
    SessionModel model;
    FastestSplitsChecks checks;
    FastestSplitsState state;
    FastestSplitsTable table;
};

} // namespace vantrel::testing_splits
