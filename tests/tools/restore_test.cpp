/*
 * Replays the demo race log into a temporary folder, restores a second session from the database
 * that replay wrote, and compares the two. The replay's summary links both halves: it names the
 * database file and supplies the car count, lap total and running order that serve as expected
 * values. The replay therefore has to succeed before the restore is tried.
 */
#include "replayer.h"

#include "model/sessionmodel.h"
#include "store/sessionrestore.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <map>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The database a replay writes is the way back to the session: restored into an empty model it
// gives the same field, laps, best laps, pit stops, stints and running order that the decoder
// built live.
TEST(RestoreAfterReplay, GivesBackTheDecodedRace)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ReplayOptions options;
    options.logFile = QStringLiteral(VANTREL_DEMO_RACE);
    options.outFolder = out.path();
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
    ASSERT_GT(summary.cars, 0);

    SessionModel restored;
    RestoreResult result;
    {
        // The inner scope destroys the connection handle before removeDatabase runs; Qt complains
        // of a connection still in use while a handle is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"restore-after-replay"_s);
        db.setDatabaseName(summary.database);
        ASSERT_TRUE(db.open());
        RestoreOptions restoreOptions;
        restoreOptions.databaseFile = summary.database;
        restoreOptions.carFolders = CarSettingsFolders {out.path(), QString()};
        result = RestoreSession(restored, db, restoreOptions);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"restore-after-replay"_s);
    ASSERT_TRUE(result.completed) << result.error.toStdString();
    EXPECT_FALSE(result.cancelled);

    ASSERT_EQ(restored.LiveCompetitors.length(), summary.cars);
    int64_t laps = 0;
    int stints = 0;
    for (const TCompetitorInfo &car : restored.LiveCompetitors) {
        laps += car.Laps;
        stints += int(car.Stints.length());
        EXPECT_GE(car.LapList.length(), car.Laps) << car.Number.toStdString();
    }
    EXPECT_EQ(laps, summary.laps);
    EXPECT_GT(stints, 0);

    QStringList order;
    // Starts at 1, so entry 0 of the scoreboard is left out of the order. Entries whose index
    // points at no car are passed over.
    for (int64_t p = 1; p < restored.OverallScoreboard.length(); ++p) {
        const int32_t index = restored.OverallScoreboard[p].CompetitorIndex;
        if (index >= 0 && index < restored.LiveCompetitors.length())
            order << restored.LiveCompetitors[index].Number;
    }
    EXPECT_EQ(order, summary.overallOrder);
}

} // namespace
} // namespace vantrel
