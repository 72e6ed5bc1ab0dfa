#pragma once

#include "feed/laprows.h"

#include <optional>

namespace vantrel {

class SessionDatabase;

// Writes the completed-lap record's rows into the Session and SessionLog
// tables of the open session database. Each call works on the calling
// thread's connection with bound values and statements kept prepared for that
// connection, and the rows join the transaction open on that connection (the
// parse pass's), else commit on their own. The
// program owns it beside the database, which must outlive it; used on the
// thread that decodes, under InputLock.
class LapRowWriter : public LapRows
{
public:
    explicit LapRowWriter(SessionDatabase &database);

    bool sessionTableExists() override;
    bool sessionLogTableExists() override;
    // The key is matched as the columns will hold it (texts cut to their
    // widths), so a long session code or car number finds its own row again.
    void writeSessionRow(const CompletedLapRow &row) override;
    bool addSessionLogRow(const CompletedLapRow &row) override;
    // Appends one SessionLog row, whatever the table holds.
    void appendSessionLogRow(const CompletedLapRow &row);

    enum class ExistingRow {
        Keep, // a lap's row, once written, is never rewritten
        Rewrite // the row takes the values sent when one of them differs from what it holds
    };
    // Writes the SessionLog row of the row's car and lap, found by SessionCode, Number and
    // Laps as the columns will hold them (the first such row in row order): a found row is
    // kept or rewritten as existing says; when there is none, the row is inserted. A row that
    // differs only in its TimeStamp (the time of writing) is left as it is. Returns true when
    // a row was inserted or rewritten. Joins the connection's open transaction, else commits
    // on its own.
    bool writeSessionLogRow(const CompletedLapRow &row, ExistingRow existing);
    // The SessionLog row of a car's lap as writeSessionLogRow finds it, every column read back
    // into the row it would be written from (but the time of writing, which the next write
    // sets; the weather and the leader's lap only when the row holds them); none when the lap
    // has no row. A road that learns some of a lap's values after its row was written changes
    // them and writes the row again.
    std::optional<CompletedLapRow> sessionLogRow(
        const QString &sessionCode, const QString &number, int32_t laps) override;

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
