/*
 * Reads the matching rows of a session table into memory, converts their column values, and tracks
 * progress, abort and estimated time of a running restore. The phases pick values by column index
 * and pass them through the converters, where a null becomes an empty optional and an unusable
 * number an exception. The clock functions share the RestoreContext: restoreClock must run before
 * startPhase() or report() reads it, and startPhase() must precede the reports of phases 2 and 3,
 * whose estimates count from it. The remaining functions turn codes, progress and file names into
 * display text.
 */
#include "store/restorephases.h"

#include "common/dbtools.h"
#include "common/timetext.h"
#include "platform/checked.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

// Key fields SessionCode and Lap with the order IDX give WHERE SessionCode = ? AND Lap = ? ORDER
// BY IDX, rowid, the given names quoted. Without key fields there is no WHERE and the whole table
// is read. A null among the values matches no row, because = never holds for null in SQL.
RestoreRows RestoreRows::select(const QSqlDatabase &db, const QString &table,
    const QStringList &keyFields, const QVariantList &values, const QStringList &orderBy)
{
    QStringList conditions;
    for (const QString &field : keyFields)
        conditions << QuoteSqlIdentifier(field) + u" = ?"_s;
    QStringList order;
    for (const QString &field : orderBy)
        order << QuoteSqlIdentifier(field);
    order << u"rowid"_s;
    QString sql = u"SELECT * FROM "_s + QuoteSqlIdentifier(table);
    if (!conditions.isEmpty())
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    sql += u" ORDER BY "_s + order.join(u", "_s);

    QSqlQuery query(db);
    // The rows are walked once and copied into m_rows, so the query need not support going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(
            (u"Open "_s + table + u": "_s + query.lastError().text()).toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(
            (u"Read "_s + table + u": "_s + query.lastError().text()).toStdString());

    RestoreRows rows;
    const QSqlRecord record = query.record();
    const int count = record.count();
    // Stored in lower case because column() lowers the name it looks up; both sides must change
    // together.
    for (int i = 0; i < count; ++i)
        rows.m_columns.insert(record.fieldName(i).toLower(), i);
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << query.value(i);
        rows.m_rows.push_back(std::move(row));
    }
    // next() answers false at a read error as at the end: the rest of the table would be lost.
    if (query.lastError().isValid())
        throw DatabaseError((u"Read "_s + table + u": stopped after "_s
            + QString::number(rows.m_rows.size()) + u" rows: "_s + query.lastError().text())
                                .toStdString());
    return rows;
}

int RestoreRows::required(const QString &name) const
{
    const int index = column(name);
    if (index < 0)
        throw DatabaseError((u"Column not found: "_s + name).toStdString());
    return index;
}

// Returns a reference, so a missing column needs an object that outlives the call, the static
// null. References to real values last only as long as these rows. The row must be below size().
const QVariant &RestoreRows::value(qsizetype row, int column) const
{
    static const QVariant null;
    if (column < 0)
        return null;
    return m_rows.at(size_t(row)).at(column);
}

// The answer sticks: once cancelled is set, the flag is not read again, so clearing it later does
// not revive the restore.
bool RestoreContext::aborted()
{
    if (!cancelled && options.abort && options.abort->load(std::memory_order_relaxed))
        cancelled = true;
    return cancelled;
}

void RestoreContext::report(int phase, double percent)
{
    if (!options.progress)
        return;
    const double elapsed = restoreClock.elapsed() / 1000.0;
    double estimated = 0;
    // Phase 1 at 25 percent after 10 s gives 100 / 25 * 10 = 40 s. Phase 2 begun at 30 s, at 20
    // percent after 6 s, gives 30 + 100 / 20 * 6 = 60 s. At 0 percent the estimate stays 0, which
    // avoids the division by zero.
    if (percent > 0) {
        // Phase 1 projects its own length, phases 2 and 3 the restore up to their end.
        const double inPhase = phaseClock.elapsed() / 1000.0;
        estimated
            = phase == 1 ? 100 / percent * elapsed : phaseStartSeconds + 100 / percent * inPhase;
    }
    const RestoreProgress progress {phase, percent,
        RestoreProgressText(phase, percent, displayName, elapsed, estimated), carRow, carRows};
    // The refusal is only recorded here; the phases learn of it when they next call aborted().
    if (!options.progress(progress))
        cancelled = true;
}

void RestoreContext::startPhase()
{
    lapsDone = 0;
    phaseStartSeconds = restoreClock.elapsed() / 1000.0;
    phaseClock.start();
}

std::optional<int64_t> int64Value(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (ok)
        return v;
    // Integer columns may come back as real numbers from older files.
    const double d = value.toDouble(&ok);
    if (!ok)
        throw DatabaseError((u"Not a number: "_s + value.toString()).toStdString());
    return truncTo<int64_t>(d);
}

std::optional<int32_t> int32Value(const QVariant &value)
{
    const std::optional<int64_t> v = int64Value(value);
    if (!v)
        return std::nullopt;
    return checkedNarrow<int32_t>(*v);
}

std::optional<double> doubleValue(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Text such as "inf" or "nan" converts without an error, so finiteness needs its own test.
    if (!ok || !std::isfinite(v))
        throw DatabaseError((u"Not a number: "_s + value.toString()).toStdString());
    return v;
}

// An empty text is still a value; only a database null yields none, which lets callers keep what a
// field already holds.
std::optional<QString> textValue(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// The position in the list is the code less 100, so 103 gives "Qualified - 3rd Day" and 112 the
// last entry. An entry inserted in the middle would shift the meaning of the codes after it.
QString RestoredQualifyingStatus(int64_t code)
{
    static const char16_t *const texts[]
        = {u"Qualifying", u"Qualified - Pole Day", u"Qualified - 2nd Day", u"Qualified - 3rd Day",
            u"Qualified - Bump Day", u"Bumped", u"Failed To Qualify - Pole Day",
            u"Failed To Qualify - 2nd Day", u"Failed To Qualify - 3rd Day",
            u"Failed To Qualify - Bump Day", u"Withdrawn", u"Waived Off", u"No Attempt"};
    constexpr int64_t first = 100;
    constexpr int64_t count = int64_t(std::size(texts));
    if (code < first || code >= first + count)
        return u"UNKNOWN"_s;
    return QString::fromUtf16(texts[code - first]);
}

QString RestoreProgressText(
    int phase, double percent, const QString &displayName, double elapsed, double estimated)
{
    const QString lineBreak = u"\r\n"_s;
    const QString percentText = FixedSecondsText(percent, 5, 2);
    const auto seconds = [](double s) { return SecondsToTimeText(s, true, 0); };
    if (phase == 0) {
        return u"Loaded Session "_s + lineBreak + displayName + lineBreak + u" Load Time: "_s
            + seconds(elapsed);
    }
    if (phase == 3) {
        // Without progress there is no estimate yet, so both time lines are left out.
        if (percent <= 0)
            return u"Restoring Session "_s + displayName + u' ' + percentText + u'%';
        return u"Restoring Session"_s + lineBreak + displayName + u' ' + percentText + u"% "_s
            + lineBreak + u"Phase 3 - section times "_s + lineBreak + u"Elapsed: "_s
            + seconds(elapsed) + lineBreak + u" Estimated: "_s + seconds(estimated);
    }
    if (percent <= 0)
        return u"Loading Session "_s + lineBreak + displayName + lineBreak + percentText + u'%';
    QString text = u"Loading Session"_s + lineBreak + displayName + lineBreak + percentText + u'%'
        + lineBreak;
    if (phase == 1)
        text += u"Phase 1: Elapsed: "_s;
    else
        text += u"Phase 2 - Restore LapTimes"_s + lineBreak + u"Elapsed: "_s;
    return text + seconds(elapsed) + lineBreak + u" Estimated: "_s + seconds(estimated);
}

QString RestoreDisplayName(const QString &databaseFile)
{
    // Only the last suffix and the folder go: "data/Road_Race.Heat_2.db" becomes "Road Race.Heat
    // 2".
    return QFileInfo(databaseFile).completeBaseName().replace(u'_', u' ');
}

} // namespace vantrel
