#pragma once

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

namespace vantrel {

// Holds back the SectionLog and LineCrossingLog rows appended on db while it lives, for a long
// run of decoding (a replayed log, a jump). A section time completes the SectionLog row its
// crossing appended a moment before: a held row is completed in memory instead of updated in
// the table. The held rows then go into their tables one after another, a batch whose index
// descents find the pages of the rows before in the caches; appended one at a time between the
// model's work they missed the caches at every row.
//
// Rows are held only at the transaction level open when the hold began: a row of a level inside
// it is written at once, after the held ones, so that it rolls back with its level. The rows
// keep their order and their IDX. Whoever opens a hold writes the held rows (write()) before
// the transaction commits and before anything besides the row writers reads or writes the two
// tables on db (the windows); the writers of the two tables, and emptying or dropping a table,
// write them first themselves. The hold writes what is left when it ends, and a failure there
// is lost. Runs on the thread that owns db.
class RowHold
{
public:
    explicit RowHold(const QSqlDatabase &db);
    ~RowHold();
    RowHold(const RowHold &) = delete;
    RowHold &operator=(const RowHold &) = delete;

    // Writes the held rows. A row that cannot be written leaves out only itself; the first
    // failure is thrown (DatabaseError) once the others are written.
    void write();
    // How many rows are held.
    qsizetype rows() const;

private:
    QSqlDatabase m_db;
    int m_outerLevel = 0;
};

// True when a row appended on db now may be held: a hold is open on db, and the transaction
// level open now is the one it began at.
bool RowsHeldNow(const QSqlDatabase &db);

// Writes the rows held on db, as RowHold::write() does; nothing when none are held.
void WriteHeldRows(const QSqlDatabase &db);

// Writes count rows of table, the i-th by write(i), in order. A row that cannot be written
// (write throws DatabaseError) leaves out only itself; the first failure is thrown once the
// others are written, with how many rows were left out.
void WriteRowsInTurn(
    qsizetype count, const QString &table, const std::function<void(qsizetype)> &write);

// Writes the rows held in list in turn (WriteRowsInTurn), each by write(row), and leaves the
// list empty with its room for the next rows, whatever the writing gave.
template<typename Row, typename Write>
void WriteHeldRowsInTurn(std::vector<Row> &list, const QString &table, const Write &write)
{
    std::vector<Row> held;
    held.swap(list);
    const auto reuse = qScopeGuard([&] {
        held.clear();
        if (list.empty())
            list.swap(held);
    });
    WriteRowsInTurn(qsizetype(held.size()), table, [&](qsizetype i) { write(held[size_t(i)]); });
}

// What each table's writer offers the hold: its held rows written, and counted.
void writeHeldSectionRows(const QSqlDatabase &db);
qsizetype heldSectionRowCount(const QSqlDatabase &db);
void writeHeldCrossingRows(const QSqlDatabase &db);
qsizetype heldCrossingRowCount(const QSqlDatabase &db);

} // namespace vantrel
