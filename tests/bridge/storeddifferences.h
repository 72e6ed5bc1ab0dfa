#pragma once

#include "session/headlessevents.h"
#include "session/livesession.h"
#include "session/parserig.h"

#include "racegenerator.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

// A bridge session's file against the feed's session file of the same race, column by column:
// the routine the column test and the catch-up of the refresh benchmark's road compare with.

namespace vantrel::test {

// The clock of the feed's program: the afternoon of the generated races' day. A clock days
// behind the feed refuses its heartbeats ("System Clock ... does not match data feed"), and the
// session would hold no heartbeat's clock, status or flag change, as the program never does.
inline QDateTime RaceDayNow()
{
    return QDateTime::fromSecsSinceEpoch(SimOptions().startUnixSeconds + 6 * 3600);
}

// The feed's session of a race: its feed lines decoded by a live session into a file of its own.
struct RaceFeedSession
{
    explicit RaceFeedSession(const QByteArray &feed)
    {
        session.setFolders(LiveSessionFolders::allIn(dir.path()));
        session.setClock(RaceDayNow);
        session.startProgramDatabase(dir.path(), false, RaceDayNow());
        session.input().append(feed);
        session.decodeBuffered();
    }

    QTemporaryDir dir;
    HeadlessSessionEvents events;
    LiveSession session {
        {QStringLiteral("Feed"), QStringLiteral("0.1"), QStringLiteral("feed")}, events, events};
};

// The session tables whose every column a bridge session shares with the feed's, each with the
// columns that name one of its rows in both files.
struct ComparedTable
{
    const char16_t *table;
    const char16_t *key; // an SQL expression
};
constexpr ComparedTable ComparedTables[] = {
    {u"SessionLog", u"Number || ' lap ' || Laps"},
    {u"SectionLog", u"Number || ' lap ' || Lap || ' ' || Section"},
    {u"LineCrossingLog", u"Number || ' ' || TimeLine || ' at ' || ElapsedTime"},
    {u"Stints", u"Number || ' from lap ' || StartLap"},
    {u"FlagTimes", u"'period ' || ROW_NUMBER() OVER (ORDER BY IDX)"},
    {u"Session", u"Number"},
    {u"SessionInfo", u"SessionCode"},
};

// The columns a bridge session does not share with the feed's, each with its reason (docs/bridge.md
// names them too): what the bridge does not send, or sends by a rule of its own. "*" stands for
// every compared table; rows, when given, is the SQL condition of the rows concerned (read in the
// bridge's file), feedRows the same read in the feed's file, the others compared.
struct UnsharedColumn
{
    const char16_t *table;
    const char16_t *column;
    const char *reason;
    const char16_t *rows = nullptr;
    const char16_t *feedRows = nullptr;
};
constexpr const char *LapUnderWayReason
    = "the first connect fetches no crossings: a lap under way at the connect, or one whose "
      "smallest gap was to a car ahead that crossed before the connect, takes its minimum gaps "
      "from the crossings after the connect alone";
// ":connect" stands for the moment the client connected, in the session's time unit.
constexpr const char16_t *LapUnderWayAtTheConnect
    = u"ElapsedTime - LapTime < :connect AND ElapsedTime > :connect";
// The same laps by the feed's own gaps: the car ahead at the crossing that gave the lap its
// smallest gap crossed that line before the connect (the crossing comes no earlier than the
// lap's start).
constexpr const char16_t *CarAheadBeforeTheConnect
    = u":connect > 0 AND ElapsedTime - LapTime - MinimumGap < :connect AND ElapsedTime > :connect";
constexpr const char16_t *CarAheadOnStraightsBeforeTheConnect
    = u":connect > 0 AND ElapsedTime - LapTime - MinGapOnStraights < :connect"
      u" AND ElapsedTime > :connect";

constexpr UnsharedColumn BridgeUnsharedColumns[] = {
    {u"*", u"IDX", "a row's number in its own file"},
    {u"*", u"TimeStamp", "the clock time the row was written, not a time of the race"},
    {u"SessionLog", u"PriorCar", "the bridge names no car ahead on track"},
    {u"SectionLog", u"PriorCar", "the bridge names no car ahead on track"},
    {u"LineCrossingLog", u"PriorCar", "the bridge names no car ahead on track"},
    {u"SessionLog", u"PushToPass", "the bridge sends no push-to-pass counts"},
    {u"SessionLog", u"DP2P", "the bridge sends no push-to-pass counts"},
    {u"Session", u"PushToPass", "the bridge sends no push-to-pass counts"},
    {u"SectionLog", u"OT_Status", "the bridge sends no push-to-pass state"},
    {u"LineCrossingLog", u"OT_Event", "the bridge sends no push-to-pass events"},
    {u"LineCrossingLog", u"OT_Remain", "the bridge sends no push-to-pass counts"},
    {u"SessionLog", u"TireType",
        "the bridge names the entry's tyre maker (Entrant \"Tire\"), not the compound of a lap"},
    {u"Session", u"TireType", "the bridge names the entry's tyre maker, not the compound"},
    {u"SectionLog", u"TireType", "the bridge names the entry's tyre maker, not the compound"},
    {u"SessionLog", u"Pressure", "the bridge's Weather object states no pressure"},
    {u"SessionLog", u"WindSpeed", "the bridge's Weather object states no wind"},
    {u"SessionLog", u"WindDirection", "the bridge's Weather object states no wind"},
    {u"SessionLog", u"DewPoint", "the bridge's Weather object states no dew point"},
    {u"SessionLog", u"HeatIndex", "the bridge's Weather object states no heat index"},
    {u"Session", u"Pressure", "the bridge's Weather object states no pressure"},
    {u"Session", u"WindSpeed", "the bridge's Weather object states no wind"},
    {u"Session", u"WindDirection", "the bridge's Weather object states no wind"},
    {u"Session", u"DewPoint", "the bridge's Weather object states no dew point"},
    {u"Session", u"HeatIndex", "the bridge's Weather object states no heat index"},
    {u"SessionLog", u"Humidity",
        "the simulator's Weather object and weather record state different humidities"},
    {u"Session", u"Humidity",
        "the simulator's Weather object and weather record state different humidities"},
    {u"SessionLog", u"TrackTemp",
        "the connect sequence asks for no weather: laps before the first reading after the "
        "connect have none",
        u"ElapsedTime < COALESCE((SELECT MIN(ElapsedTime) FROM SessionLog WHERE TrackTemp <> 0), "
        u"2147483647)"},
    {u"SessionLog", u"AmbTemp",
        "the connect sequence asks for no weather: laps before the first reading after the "
        "connect have none",
        u"ElapsedTime < COALESCE((SELECT MIN(ElapsedTime) FROM SessionLog WHERE AmbTemp <> 0), "
        u"2147483647)"},
    {u"Session", u"TrackTemp", "the connect sequence asks for no weather", u"TrackTemp = 0"},
    {u"SessionLog", u"OverallRank",
        "the bridge sends no rank among the best times: the program ranks the cars' best laps, "
        "where the feed's completed lap states the timing system's own"},
    {u"Session", u"OverallRank",
        "the bridge sends no rank among the best times: the program ranks the cars' best laps, "
        "where the feed's completed lap states the timing system's own"},
    {u"SessionLog", u"Status",
        "the bridge sends no lap invalidation (the feed's invalidated lap), and its Results "
        "status says only that a car is in the field: a car's lap-0 row taken from the start's "
        "Results before its first crossing keeps the status it was added with",
        u"Laps = 0 AND Status = 'IN PIT'", u"Status = 'Invalidated'"},
    {u"SectionLog", u"Status",
        "the bridge times the in lap, the out lap and the pit lane's entry and exit; the feed's "
        "timing sends no times for them, and its rows of them, made by the program from the "
        "crossings, hold the section's letter",
        nullptr, u"Status IN ('P', 'T')"},
    {u"Stints", u"StartTOD",
        "the bridge's Run object states the session's start before the cars' first stints "
        "begin; the feed's first stints begin before its session's start comes and hold 0",
        u"StartLap = 0"},
    {u"Session", u"AmbTemp", "the connect sequence asks for no weather", u"AmbTemp = 0"},
    {u"LineCrossingLog", u"TimeToLine",
        "at a control line the bridge's time to the line is the lap just completed (the start's "
        "crossing: from the session's start), where the feed's is 0",
        u"TimeLine IN ('SF', 'SFP') AND TimeToLine = COALESCE(NULLIF((SELECT s.LapTime FROM "
        u"SessionLog s WHERE s.Number = LineCrossingLog.Number AND s.Laps = LineCrossingLog.Lap "
        u"- 1), 0), ElapsedTime)"},
    {u"LineCrossingLog", u"QTimeToLine",
        "as TimeToLine, with no qualifying time in a race: the same as the row's TimeToLine",
        u"TimeLine IN ('SF', 'SFP') AND QTimeToLine = TimeToLine"},
    {u"FlagTimes", u"TrackStatus",
        "the bridge's row keeps the flag state's name (\"Green\"), whose first letter is the "
        "feed's"},
    {u"FlagTimes", u"LeadChanges", "the bridge states no lead changes"},
    {u"FlagTimes", u"AverageSpeed", "the bridge states no average speed of the session"},
    {u"FlagTimes", u"Duration",
        "a Flag object states its period's length; the feed's flag record does not"},
    {u"SessionInfo", u"EventShortName",
        "the bridge's header names the track's short name, the feed's run record the event's"},
    {u"SessionLog", u"MinimumGap", LapUnderWayReason, LapUnderWayAtTheConnect,
        CarAheadBeforeTheConnect},
    {u"SessionLog", u"MinGapOnStraights", LapUnderWayReason, LapUnderWayAtTheConnect,
        CarAheadOnStraightsBeforeTheConnect},
};

// The unshared entry of a column, if it has one.
inline const UnsharedColumn *BridgeUnshared(const QString &table, const QString &column)
{
    for (const UnsharedColumn &unshared : BridgeUnsharedColumns) {
        const QString name = QString::fromUtf16(unshared.table);
        if ((name == QStringLiteral("*") || name == table)
            && QString::fromUtf16(unshared.column) == column)
            return &unshared;
    }
    return nullptr;
}

// A table's columns as the file itself lists them.
inline QStringList TableColumns(const QSqlDatabase &db, const QString &table)
{
    QStringList columns;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(\"") + table + QStringLiteral("\")")));
    while (query.next())
        columns << query.value(1).toString();
    return columns;
}

// A table's rows by their key, each as its columns' values.
inline std::map<QString, QSqlRecord> KeyedRows(
    const QSqlDatabase &db, const QString &table, const QString &key)
{
    std::map<QString, QSqlRecord> rows;
    QSqlQuery query(db);
    const QString sql = QStringLiteral("SELECT ") + key + QStringLiteral(" AS RowKey, * FROM \"")
        + table + QStringLiteral("\"");
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ' '
                                 << query.lastError().text().toStdString();
    while (query.next()) {
        const QString rowKey = query.value(0).toString();
        EXPECT_FALSE(rows.contains(rowKey))
            << table.toStdString() << ": two rows " << rowKey.toStdString();
        rows[rowKey] = query.record();
    }
    return rows;
}

// Two stored values are the same when both are empty, or as texts, or as numbers: a real number
// (a temperature, a date-time) may differ in its last digits by the road it took.
inline bool SameStoredValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.toString() == b.toString())
        return true;
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB && std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
}

// Every column of every compared table that differs between the two files, but for those the
// bridge does not send: a line per column with the count of rows and the first few, and a line
// per table for the rows only one file holds. connect is the moment the client connected (time
// units of the session).
inline QStringList StoredDifferences(
    const QSqlDatabase &bridgeDb, const QSqlDatabase &feedDb, int64_t connect = 0)
{
    QStringList differences;
    for (const ComparedTable &compared : ComparedTables) {
        const QString table = QString::fromUtf16(compared.table);
        const QString key = QString::fromUtf16(compared.key);
        const QStringList columns = TableColumns(feedDb, table);
        EXPECT_EQ(TableColumns(bridgeDb, table), columns) << table.toStdString();
        const std::map<QString, QSqlRecord> bridgeRows = KeyedRows(bridgeDb, table, key);
        const std::map<QString, QSqlRecord> feedRows = KeyedRows(feedDb, table, key);
        EXPECT_FALSE(feedRows.empty()) << table.toStdString();
        QStringList onlyBridge;
        QStringList onlyFeed;
        for (const auto &[rowKey, row] : bridgeRows) {
            if (!feedRows.contains(rowKey))
                onlyBridge << rowKey;
        }
        for (const auto &[rowKey, row] : feedRows) {
            if (!bridgeRows.contains(rowKey))
                onlyFeed << rowKey;
        }
        if (!onlyBridge.isEmpty())
            differences << QStringLiteral("%1: %2 rows only in the bridge file (%3)")
                               .arg(table)
                               .arg(onlyBridge.size())
                               .arg(onlyBridge.mid(0, 4).join(QStringLiteral(", ")));
        if (!onlyFeed.isEmpty())
            differences << QStringLiteral("%1: %2 rows only in the feed file (%3)")
                               .arg(table)
                               .arg(onlyFeed.size())
                               .arg(onlyFeed.mid(0, 4).join(QStringLiteral(", ")));
        for (const QString &column : columns) {
            // The rows where the bridge sends no such value.
            std::set<QString> unsent;
            if (const UnsharedColumn *unshared = BridgeUnshared(table, column)) {
                if (!unshared->rows && !unshared->feedRows)
                    continue;
                const auto take = [&](const QSqlDatabase &db, const char16_t *rows) {
                    if (!rows)
                        return;
                    QSqlQuery query(db);
                    const QString sql = QStringLiteral("SELECT ") + key + QStringLiteral(" FROM \"")
                        + table + QStringLiteral("\" WHERE ")
                        + QString::fromUtf16(rows).replace(
                            QStringLiteral(":connect"), QString::number(connect));
                    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
                    while (query.next())
                        unsent.insert(query.value(0).toString());
                };
                take(bridgeDb, unshared->rows);
                take(feedDb, unshared->feedRows);
            }
            int64_t rows = 0;
            int64_t differ = 0;
            QStringList shown;
            for (const auto &[rowKey, row] : bridgeRows) {
                const auto feed = feedRows.find(rowKey);
                if (feed == feedRows.end())
                    continue;
                if (unsent.contains(rowKey))
                    continue;
                ++rows;
                const QVariant bridgeValue = row.value(column);
                const QVariant feedValue = feed->second.value(column);
                if (SameStoredValue(bridgeValue, feedValue))
                    continue;
                if (++differ <= 3)
                    shown << QStringLiteral("%1: %2 / %3")
                                 .arg(rowKey,
                                     bridgeValue.isNull() ? QStringLiteral("null")
                                                          : bridgeValue.toString(),
                                     feedValue.isNull() ? QStringLiteral("null")
                                                        : feedValue.toString());
            }
            if (differ > 0)
                differences << QStringLiteral("%1.%2: %3 of %4 rows differ (bridge / feed: %5)")
                                   .arg(table, column)
                                   .arg(differ)
                                   .arg(rows)
                                   .arg(shown.join(QStringLiteral("; ")));
        }
    }
    return differences;
}

} // namespace vantrel::test
