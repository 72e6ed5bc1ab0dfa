/*
 * Gives database tests a fixture with an empty LineCrossingLog table, built from the store's own
 * table definition so that tests and store agree on its columns. A test inserts rows, lets the
 * code under test work on the connection from db(), then reads counts or single values back. The
 * data lives in memory and is gone once the connection closes.
 */
#pragma once

#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdint>

namespace vantrel::test {

// One LineCrossingLog row as the tests write and read it.
struct CrossingRow
{
    const char *number;
    const char *timeLine;
    int64_t elapsed;
    const char *trackStatus = "G";
    int32_t lap = 1;
};

// An in-memory session database holding the LineCrossingLog table with the
// columns and indexes the store creates.
class CrossingLogDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        // Qt keeps connections in one list by name, so a fresh UUID keeps fixtures from taking
        // over each other's connection.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        createTable(db, *findTableDef(QStringLiteral("LineCrossingLog")));
    }

    void TearDown() override
    {
        {
            // The handle has its own block because it must be gone before removeDatabase; Qt warns
            // about a connection still in use otherwise. The false keeps Qt from opening the
            // database again.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    void insertRow(const CrossingRow &row) const
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO \"LineCrossingLog\" (\"Number\", \"TimeLine\", \"ElapsedTime\", "
            "\"TrackStatus\", \"Lap\") VALUES (?, ?, ?, ?, ?)")));
        q.addBindValue(QString::fromLatin1(row.number));
        q.addBindValue(QString::fromUtf8(row.timeLine));
        q.addBindValue(QVariant::fromValue<qint64>(row.elapsed));
        q.addBindValue(QString::fromLatin1(row.trackStatus));
        q.addBindValue(row.lap);
        ASSERT_TRUE(q.exec());
    }

    int64_t rowCount() const
    {
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"LineCrossingLog\""));
        // A failed query has no row to step to and gives -1, which cannot be mistaken for an empty
        // table.
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // The value of column in the first row matching where (an SQL condition
    // written by the test).
    QVariant valueWhere(const char *column, const char *where) const
    {
        // The lowest IDX wins when several rows match. An invalid QVariant means that no row
        // matched or that the query failed.
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT \"%1\" FROM \"LineCrossingLog\" WHERE %2 ORDER BY \"IDX\"")
                   .arg(QString::fromLatin1(column), QString::fromLatin1(where)));
        return q.next() ? q.value(0) : QVariant();
    }

    QString m_name;
};

} // namespace vantrel::test
