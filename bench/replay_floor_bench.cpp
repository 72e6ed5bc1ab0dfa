// Replays the feed simulator's full race (vantrel-feedsim --full-race: 33 cars, 200 laps, every
// record kind) through the program's live session into a fresh session database, as
// vantrel-replay does, and in the same run writes the rows that replay left in its database
// through SQLite's C API alone: the same schema (tables and indexes as the replay made them),
// WAL, synchronous=NORMAL and page cache as the session database, every row of every table in one
// transaction with one prepared statement per table. The second time is what storing those rows
// costs at the least; the ratio is what the decoding, the model and the way the store writes add.
//
//   replay_floor_bench [--runs=<n>] [--log=<file>] [--keep=<folder>]
//
// --runs: runs of each (default 3; the medians are printed); --log: replay that session log
// instead of the generated race; --keep: leave the replay's database of the last run in the
// folder (for vantrel-replay --compare). Wall time and the CPU time of the thread that does the
// work are printed; the CPU time moves less with the machine's load.

#include "racegenerator.h"
#include "replayer.h"
#include "stopwatch.h"
#include "sessioncompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::Stopwatch;
using bench::Times;
using bench::median;
using bench::option;

// One stored value as SQLite keeps it.
struct Value
{
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string bytes; // text or blob
};

struct Table
{
    std::string name;
    int columns = 0;
    std::vector<Value> values; // row by row, columns values each
    size_t rows() const { return columns > 0 ? values.size() / size_t(columns) : 0; }
};

// Every schema statement and every row of a database, in the order they were made and written.
struct Contents
{
    std::vector<std::string> schema; // tables first, then indexes
    std::vector<Table> tables;
    size_t rows() const
    {
        size_t n = 0;
        for (const Table &t : tables)
            n += t.rows();
        return n;
    }
};

std::string quotedName(const std::string &name)
{
    std::string q = "\"";
    for (const char c : name) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + '"';
}

bool readContents(const QString &file, Contents &contents, std::string &error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    const auto rows = [&](const std::string &sql, const auto &each) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
            each(statement);
        sqlite3_finalize(statement);
        return true;
    };
    const auto text = [](sqlite3_stmt *s, int c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return t ? std::string(t) : std::string();
    };
    bool ok = rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT "
                   "LIKE 'sqlite_%' ORDER BY type = 'index', rowid",
        [&](sqlite3_stmt *s) {
            contents.schema.push_back(text(s, 2));
            if (text(s, 0) == "table")
                contents.tables.push_back({text(s, 1), 0, {}});
        });
    for (Table &table : contents.tables) {
        if (!ok)
            break;
        ok = rows(
            "SELECT * FROM " + quotedName(table.name) + " ORDER BY rowid", [&](sqlite3_stmt *s) {
                table.columns = sqlite3_column_count(s);
                for (int c = 0; c < table.columns; ++c) {
                    Value v;
                    v.type = sqlite3_column_type(s, c);
                    if (v.type == SQLITE_INTEGER)
                        v.integer = sqlite3_column_int64(s, c);
                    else if (v.type == SQLITE_FLOAT)
                        v.real = sqlite3_column_double(s, c);
                    else if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
                        const void *data = v.type == SQLITE_TEXT ? sqlite3_column_text(s, c)
                                                                 : sqlite3_column_blob(s, c);
                        v.bytes.assign(
                            static_cast<const char *>(data), size_t(sqlite3_column_bytes(s, c)));
                    }
                    table.values.push_back(std::move(v));
                }
            });
    }
    sqlite3_close(db);
    return ok;
}

// The floor: a fresh file with the schema, every row in one transaction, closed (the close
// checkpoints the log, as the replay's close does).
bool writeFloor(const QString &file, const Contents &contents, std::string &error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    const auto exec = [&](const std::string &sql) {
        char *message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        error = sql + ": " + (message ? message : "");
        sqlite3_free(message);
        return false;
    };
    // The session database's connection settings, its page cache too.
    bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL")
        && exec("PRAGMA cache_size=-32768");
    for (size_t i = 0; ok && i < contents.schema.size(); ++i)
        ok = exec(contents.schema[i]);
    ok = ok && exec("BEGIN IMMEDIATE");
    for (const Table &table : contents.tables) {
        if (!ok || table.rows() == 0)
            continue;
        std::string sql = "INSERT INTO " + quotedName(table.name) + " VALUES (?";
        for (int c = 1; c < table.columns; ++c)
            sql += ",?";
        sql += ')';
        sqlite3_stmt *insert = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            ok = false;
            break;
        }
        const Value *v = table.values.data();
        for (size_t r = 0; ok && r < table.rows(); ++r) {
            for (int c = 1; c <= table.columns; ++c, ++v) {
                switch (v->type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(insert, c, v->integer);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(insert, c, v->real);
                    break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(
                        insert, c, v->bytes.data(), int(v->bytes.size()), SQLITE_STATIC);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(
                        insert, c, v->bytes.data(), int(v->bytes.size()), SQLITE_STATIC);
                    break;
                default:
                    sqlite3_bind_null(insert, c);
                    break;
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                error = sqlite3_errmsg(db);
                ok = false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    ok = ok && exec("COMMIT");
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt loads its SQL driver plugins through it
    const char *runsText = option(argc, argv, "--runs=");
    const int runs = runsText ? std::max(1, std::atoi(runsText)) : 3;
    const char *logOption = option(argc, argv, "--log=");
    const char *keepOption = option(argc, argv, "--keep=");

    QTemporaryDir dir;
    QString logFile;
    if (logOption) {
        logFile = QString::fromLocal8Bit(logOption);
    } else {
        const GeneratedSession race = GenerateSession(SimOptions::fullRace());
        logFile = QDir(dir.path()).filePath(u"full_race.log"_s);
        QFile file(logFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(race.feed) != race.feed.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(logFile));
            return 1;
        }
        std::printf("full race: %lld records, %lld bytes\n", static_cast<long long>(race.records),
            static_cast<long long>(race.feed.size()));
    }

    std::vector<double> replayWall, replayCpu, floorWall, floorCpu;
    for (int run = 1; run <= runs; ++run) {
        ReplayOptions options;
        options.logFile = logFile;
        options.outFolder = QDir(dir.path()).filePath(u"replay%1"_s.arg(run));
        ReplaySummary summary;
        QString error;
        const Stopwatch replayWatch(CLOCK_THREAD_CPUTIME_ID);
        const bool replayed = RunReplay(options, summary, &error);
        const Times replay = replayWatch.elapsed();
        if (!replayed || !summary.errors.isEmpty()) {
            std::fprintf(stderr, "replay failed: %s\n",
                qPrintable(error.isEmpty() ? summary.errors.join(u"; "_s) : error));
            return 1;
        }

        Contents contents;
        std::string floorError;
        if (!readContents(summary.database, contents, floorError)) {
            std::fprintf(
                stderr, "cannot read %s: %s\n", qPrintable(summary.database), floorError.c_str());
            return 1;
        }
        const QString floorFile = QDir(dir.path()).filePath(u"floor%1.db"_s.arg(run));
        const Stopwatch floorWatch(CLOCK_THREAD_CPUTIME_ID);
        const bool written = writeFloor(floorFile, contents, floorError);
        const Times floor = floorWatch.elapsed();
        if (!written) {
            std::fprintf(stderr, "floor failed: %s\n", floorError.c_str());
            return 1;
        }
        if (run == 1) {
            // The floor must have written what the replay wrote, or the ratio means nothing.
            const SessionComparison same = CompareSessionDatabases(summary.database, floorFile);
            if (!same.same()) {
                std::fprintf(stderr, "floor differs from the replay: %s\n",
                    qPrintable(same.differences.join(u"; "_s)));
                return 1;
            }
            std::printf("%lld records decoded, %zu rows in %zu tables\n",
                static_cast<long long>(summary.recordsDecoded), contents.rows(),
                contents.tables.size());
        }
        std::printf("run %d: replay %.3f s (CPU %.3f s), floor %.3f s (CPU %.3f s), replay / "
                    "floor %.2f (CPU %.2f)\n",
            run, replay.wall, replay.cpu, floor.wall, floor.cpu, replay.wall / floor.wall,
            replay.cpu / floor.cpu);
        std::fflush(stdout);
        replayWall.push_back(replay.wall);
        replayCpu.push_back(replay.cpu);
        floorWall.push_back(floor.wall);
        floorCpu.push_back(floor.cpu);

        if (run == runs && keepOption) {
            const QString kept = QDir(QString::fromLocal8Bit(keepOption))
                                     .filePath(QFileInfo(summary.database).fileName());
            QDir().mkpath(QFileInfo(kept).absolutePath());
            QFile::remove(kept);
            if (!QFile::copy(summary.database, kept))
                std::fprintf(stderr, "cannot keep %s\n", qPrintable(kept));
        }
        QDir(options.outFolder).removeRecursively();
        QFile::remove(floorFile);
    }
    const double wall = median(replayWall), cpu = median(replayCpu);
    const double floorW = median(floorWall), floorC = median(floorCpu);
    std::printf("median of %d: replay %.3f s, C-API floor %.3f s, replay / floor = %.2f\n", runs,
        wall, floorW, wall / floorW);
    std::printf("CPU time: replay %.3f s, C-API floor %.3f s, replay / floor = %.2f\n", cpu, floorC,
        cpu / floorC);
    return 0;
}
