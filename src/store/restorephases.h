#pragma once

#include "store/sessionrestore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The rows of one table that a restore step reads, fetched by one statement
// with bound values and kept in memory, so that a phase walks them without a
// query per row. Columns are looked up by name once; a column the table lacks
// reads as absent.
class RestoreRows
{
public:
    // Every row of table whose keyFields equal values, ordered by orderBy
    // (column names, the row number breaking ties). Throws DatabaseError.
    static RestoreRows select(const QSqlDatabase &db, const QString &table,
        const QStringList &keyFields, const QVariantList &values, const QStringList &orderBy);

    qsizetype size() const { return qsizetype(m_rows.size()); }
    // Index of a column, -1 when the table has none.
    int column(const QString &name) const { return m_columns.value(name.toLower(), -1); }
    // Index of a column that must exist; throws DatabaseError otherwise.
    int required(const QString &name) const;
    // The value, null for a missing column (index -1).
    const QVariant &value(qsizetype row, int column) const;

private:
    QHash<QString, int> m_columns;
    std::vector<QVariantList> m_rows;
};

// The state one RestoreSession call shares with its phases.
struct RestoreContext
{
    RestoreContext(
        SessionModel &session, const QSqlDatabase &database, const RestoreOptions &restore)
        : model(session)
        , db(database)
        , options(restore)
    { }

    SessionModel &model;
    const QSqlDatabase &db;
    const RestoreOptions &options;
    QString displayName;
    QElapsedTimer restoreClock;
    QElapsedTimer phaseClock;
    double phaseStartSeconds = 0; // restore time at which the current phase began
    int32_t totalLaps = 0;
    int32_t lapsDone = 0;
    int64_t carRow = 0; // the car at hand, for the progress reports
    int64_t carRows = 0;
    int64_t latestElapsed = 0;
    bool cancelled = false;
    bool crossingTable = false; // the database has a LineCrossingLog table
    QStringList log;

    // True once the abort flag is set or a progress report was refused.
    bool aborted();
    // Reports progress of the current phase; builds the text only when someone listens.
    void report(int phase, double percent);
    void startPhase();
    void note(const QString &line) { log << QStringLiteral("*** ") + line; }
};

// Value conversions of stored columns. A value that is not a number, or does
// not fit, throws OverflowError or DatabaseError: it ends the restore.
std::optional<int64_t> int64Value(const QVariant &value);
std::optional<int32_t> int32Value(const QVariant &value);
std::optional<double> doubleValue(const QVariant &value);
std::optional<QString> textValue(const QVariant &value);

// Phase 2 for the car at index: its SessionLog rows into its laps.
void RestoreLapTimes(RestoreContext &context, int32_t carIndex);

// Phase 3 for the car at index: laps 0 to its lap count, each from the rows of
// SectionLog and LineCrossingLog.
void RestoreSectionTimes(RestoreContext &context, int32_t carIndex);

// One lap's section times, pit stop and crossings, read on their own (the
// best lap of phase 1).
void RestoreLapSections(RestoreContext &context, int32_t carIndex, int32_t lap);

} // namespace vantrel
