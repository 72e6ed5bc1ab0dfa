#pragma once

#include "feed/entryrecord.h"
#include "feed/laprows.h"
#include "feed/qualifyingrecord.h"
#include "feed/sessionrows.h"
#include "model/linecrossinglog.h"
#include "model/sectionlog.h"
#include "model/sessioninfotables.h"
#include "model/sessionmodel.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/qualifyingrowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionrestore.h"
#include "store/sessionrowwriter.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace vantrel::test {

// One section of a stored track: name, miles, start and end line.
struct StoredSection
{
    const char16_t *name;
    double miles;
    const char16_t *start;
    const char16_t *end;
};

// A session database in a temporary folder whose rows are written by the
// store's own writers, for restore tests and the restore benchmark.
class RestoreDatabase
{
public:
    explicit RestoreDatabase(const QString &folder, bool inMemory = false)
    {
        database.setDatabaseFolder(folder + u'/');
        database.setDataFolder(folder + u'/');
        OpenSessionDatabase(database, QStringLiteral("Spring_Race.db"), true, inMemory);
    }
    ~RestoreDatabase() { database.releaseThreadConnections(); }

    QSqlDatabase db() { return database.connection(); }

    // The SessionInfo row of code with its track (SectionInfo rows).
    void storeSession(const QString &code, double startDateTime, const QString &runType,
        std::initializer_list<StoredSection> sections, double trackMiles = 2.0)
    {
        SessionRowWriter(database).writeSessionInfoRow({code, QStringLiteral("Spring"),
            QStringLiteral("SPR"), QStringLiteral("Race"), runType, startDateTime, std::nullopt});
        SessionModel track;
        track.LiveSessionInfo.SessionCode = code;
        track.TrackData.TrackName = QStringLiteral("Road");
        track.TrackData.Venue = QStringLiteral("R");
        track.TrackData.TrackLength = trackMiles;
        for (const StoredSection &s : sections) {
            TSectionData section;
            section.Name = QString::fromUtf16(s.name);
            section.Length = s.miles;
            section.StartLine = QString::fromUtf16(s.start);
            section.EndLine = QString::fromUtf16(s.end);
            track.TrackData.SectionList.append(section);
        }
        track.TrackData.Sections = int32_t(track.TrackData.SectionList.length());
        QSqlDatabase connection = db();
        SaveSessionInfo(track, connection, QString());
    }

    void storeEntry(const CompetitorEntryRow &row)
    {
        CompetitorRowWriter(database).writeCompetitorRow(row);
    }

    // The Session row and one SessionLog row of a completed lap.
    void storeLap(const CompletedLapRow &row)
    {
        LapRowWriter writer(database);
        writer.writeSessionRow(row);
        writer.appendSessionLogRow(row);
    }
    void storeStanding(const CompletedLapRow &row) { LapRowWriter(database).writeSessionRow(row); }
    void storeLapLog(const CompletedLapRow &row)
    {
        LapRowWriter(database).appendSessionLogRow(row);
    }
    void storeQualifying(const QualifyingSessionRow &row)
    {
        QualifyingRowWriter(database).writeQualifyingRow(row);
    }
    void storeSection(const SectionLogRow &row) { AppendSectionLogRow(db(), row); }
    void storeCrossing(const LineCrossingLogRow &row) { AppendLineCrossingRow(db(), row); }

    // No writer keeps stints on this branch yet: the row goes in with bound values.
    void storeStint(const QString &code, const QString &number, int32_t transponder,
        const QString &driver, int32_t startLap, int32_t endLap, int32_t startTime, int32_t endTime)
    {
        QSqlQuery query(db());
        ASSERT_TRUE(query.prepare(QStringLiteral(
            "INSERT INTO \"Stints\" (\"SessionCode\", \"Number\", \"TransponderID\", "
            "\"DriverName\", \"StartLap\", \"EndLap\", \"StartTime\", \"EndTime\") "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")));
        for (const QVariant &value :
            {QVariant(code), QVariant(number), QVariant(transponder), QVariant(driver),
                QVariant(startLap), QVariant(endLap), QVariant(startTime), QVariant(endTime)})
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // Sets columns that no writer fills (or clears them with a null value) on
    // every row of table that matches the key columns.
    void setColumns(const QString &table, const TableCursor::FieldValues &key,
        const TableCursor::FieldValues &values)
    {
        TableCursor cursor(db(), table);
        cursor.setFilter(key);
        for (bool more = cursor.first(); more && !cursor.eof(); more = cursor.next()) {
            cursor.edit();
            for (const auto &[field, value] : values)
                cursor.setValue(field, value);
            cursor.post();
        }
    }

    SessionDatabase database {QStringLiteral("vantrel")};
};

} // namespace vantrel::test
