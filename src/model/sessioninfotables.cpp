#include "model/sessioninfotables.h"

#include "common/dbtools.h"
#include "common/units.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "model/tracknames.h"
#include "platform/checked.h"
#include "platform/inifile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


const QString SessionInfoTable = u"SessionInfo"_s;
const QString SectionInfoTable = u"SectionInfo"_s;
const QString SectionLogTable = u"SectionLog"_s;

QString q(const QString &identifier)
{
    return QuoteSqlIdentifier(identifier);
}

void exec(QSqlQuery &query, const QString &what)
{
    if (!query.exec())
        throw DatabaseError((what + u": "_s + query.lastError().text()).toStdString());
}

void prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        throw DatabaseError((sql + u": "_s + query.lastError().text()).toStdString());
}

// Session codes are keys: an empty code is the empty text, never null, so a
// session without a code still finds its own row again.
QString keyText(const QString &code)
{
    return code.isNull() ? u""_s : code;
}

// The session code condition of both tables; rows written as null count as empty.
QString sessionCodeMatches()
{
    return u"coalesce(%1, '') = ?"_s.arg(q(u"SessionCode"_s));
}

// The header row's statements, with and without the Venue column that older tables lack.
struct HeaderStatements
{
    QString insert;
    QString update;
};

const HeaderStatements &headerStatements(bool withVenue)
{
    const auto make = [](bool venue) {
        QStringList quoted {q(u"SessionCode"_s)};
        if (venue)
            quoted << q(u"Venue"_s);
        quoted << q(u"TrackLength"_s) << q(u"Sections"_s) << q(u"TrackName"_s);
        QStringList assignments;
        for (const QString &name : std::as_const(quoted))
            assignments << name + u" = ?"_s;
        const QStringList marks(quoted.size(), u"?"_s);
        return HeaderStatements {u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(q(SessionInfoTable),
                                     quoted.join(u", "_s), marks.join(u", "_s)),
            u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(
                q(SessionInfoTable), assignments.join(u", "_s))};
    };
    static const HeaderStatements withColumn = make(true);
    static const HeaderStatements without = make(false);
    return withVenue ? withColumn : without;
}

// The header row is written at every track record: its statements stay prepared on the
// connection, as the row writers' do, instead of going through Qt Sql, which reads the table's
// columns and prepares every statement anew each time.
void writeHeaderRow(const SessionTrackRows &rows, const QSqlDatabase &db)
{
    // A table made again with other columns is seen at once: the count runs each time.
    static const QString columnsSql
        = u"SELECT count(*), coalesce(sum(name = 'Venue' COLLATE NOCASE), 0) "
          "FROM pragma_table_info('%1')"_s.arg(SessionInfoTable);
    SqliteStatement &columns
        = execPrepared(db, columnsSql, SessionInfoTable, [](SqliteStatement &) { });
    const bool exists = columns.next() && columns.int64Value(0) > 0;
    const bool withVenue = exists && columns.int64Value(1) > 0;
    columns.finish();
    if (!exists)
        throw DatabaseError("Table SessionInfo not found");
    const QString code = keyText(rows.sessionCode);

    static const QString locateSql = u"SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1"_s.arg(
        q(SessionInfoTable), sessionCodeMatches());
    SqliteStatement &locate = execPrepared(db, locateSql, SessionInfoTable,
        [&code](SqliteStatement &query) { query.bindText(0, code); });
    const bool found = locate.next();
    const qint64 rowId = found ? locate.int64Value(0) : 0;
    locate.finish();

    const HeaderStatements &statements = headerStatements(withVenue);
    execPrepared(db, found ? statements.update : statements.insert, SessionInfoTable,
        [&](SqliteStatement &query) {
            int position = 0;
            query.bindValue(position++, code);
            if (withVenue)
                query.bindValue(position++, rows.venue);
            query.bindValue(position++, rows.trackLength);
            query.bindValue(position++, rows.sectionCount);
            query.bindValue(position++, rows.trackName);
            if (found)
                query.bindInt64(position, rowId);
        });
}

// A column of the header row: absent when the row has no such column, null
// when the column holds no value.
const QVariant *columnValue(const QSqlRecord &row, const QString &name, QVariant &holder)
{
    const int index = row.indexOf(name);
    if (index < 0 || row.isNull(index))
        return nullptr;
    holder = row.value(index);
    return &holder;
}

class HeaderReader
{
public:
    HeaderReader(SessionModel &model, const QSqlRecord &row)
        : m_model(model)
        , m_row(row)
    { }

    bool text(const QString &column, QString &target)
    {
        QVariant holder;
        const QVariant *value = columnValue(m_row, column, holder);
        if (!value)
            return false;
        target = value->toString();
        return true;
    }

    bool number(const QString &column, double &target)
    {
        QVariant holder;
        const QVariant *value = columnValue(m_row, column, holder);
        if (!value)
            return false;
        bool ok = false;
        const double v = value->toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return rejected(column);
        target = v;
        return true;
    }

    bool integer(const QString &column, int32_t &target)
    {
        QVariant holder;
        const QVariant *value = columnValue(m_row, column, holder);
        if (!value)
            return false;
        bool ok = false;
        const qlonglong v = value->toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int32_t>::min()
            || v > std::numeric_limits<int32_t>::max())
            return rejected(column);
        target = static_cast<int32_t>(v);
        return true;
    }

    // Older rows hold the length in thousandths of a mile.
    bool trackLength(double &target)
    {
        double miles = 0;
        if (!number(u"TrackLength"_s, miles))
            return false;
        target = miles > 100 ? miles / 1000 : miles;
        return true;
    }

private:
    bool rejected(const QString &column)
    {
        m_model.DiagnosticLog.writeLine(
            u"*** Error in RestoreSessionInfo: unusable value in column "_s + column);
        return false;
    }

    SessionModel &m_model;
    const QSqlRecord &m_row;
};

void readHeaderRow(SessionModel &model, const QSqlRecord &row)
{
    HeaderReader read(model, row);
    TSessionInfo &session = model.LiveSessionInfo;
    TTrackData &track = model.TrackData;
    read.text(u"TrackName"_s, session.Title2);
    read.trackLength(session.TrackLength);
    read.integer(u"PitLaps"_s, session.QLaps);
    read.integer(u"StartTime"_s, session.StartTime);
    read.integer(u"StartDate"_s, session.StartDate);
    read.number(u"StartDateTime"_s, session.StartDateTime);
    read.text(u"Venue"_s, session.Title);
    read.trackLength(track.TrackLength);
    read.text(u"TrackName"_s, track.TrackName);
    read.text(u"SessionCode"_s, track.SessionCode);
    if (read.text(u"Venue"_s, track.Venue))
        track.IsOval = track.Venue == u"O"_s || track.Venue == u"I"_s;
    read.integer(u"Sections"_s, track.Sections);
}

// Replaces the track's sections by the rows of the query (Name, Length, Start,
// End) and rebuilds the model. Throws whatever reading or rebuilding throws.
void readSectionRows(SessionModel &model, QSqlQuery &rows, const TrackModelContext &context)
{
    TTrackData &track = model.TrackData;
    track.LSections = 0;
    track.SPSections = 0;
    track.SSections = 0;
    track.SectionList.setLength(0);
    track.TimeLines.setLength(0);
    track.LastTrackRecord.clear();
    track.LastTimelineRecord.clear();

    int32_t count = 0;
    do {
        if (count == MaxTrackSections) {
            model.DiagnosticLog.writeLine(
                u"*** Error in RestoreSessionInfo: more than %1 sections, the rest skipped"_s.arg(
                    MaxTrackSections));
            break;
        }
        const QString name = rows.value(0).toString();
        int64_t index = FindSectionIndex(model, name);
        if (index < 0)
            index = track.SectionList.append(TSectionData());
        TSectionData &section = track.SectionList[index];
        section.Name = name;
        section.Length = rows.value(1).toDouble() / InchesPerMile;
        section.StartLine = rows.value(2).toString();
        section.EndLine = rows.value(3).toString();
        section.StartDistance = -1.0; // placed by the rebuild
        section.EndDistance = -1.0;
        typeRestoredSection(model, index);
        ++count;
    } while (rows.next());
    track.Sections = count;
    BuildTrackModel(model, true, context);
}

// The SectionInfo rows of the live session code replaced by the current sections, ID = index,
// Length in inches. Rows of other sessions stay. A failed delete throws (the caller's
// transaction rolls back): the inserts would add a second set of sections.
// The session's passages stored under a name a section was renamed from take its new name in
// the same transaction: a list that no longer names them would leave them without a section
// once the file is read again, where nothing remembers the rename.
void writeSectionRows(const QString &sessionCode, const std::vector<SectionInfoRow> &sections,
    const QHash<QString, QString> &renamed, const QSqlDatabase &db)
{
    const QString code = keyText(sessionCode);
    static const QString renameSql = u"UPDATE %1 SET %2 = ? WHERE %2 = ? AND %3"_s.arg(
        q(SectionLogTable), q(u"Section"_s), sessionCodeMatches());
    for (auto rename = renamed.constBegin(); rename != renamed.constEnd(); ++rename) {
        execPrepared(db, renameSql, SectionLogTable, [&](SqliteStatement &query) {
            query.bindText(0, rename.value());
            query.bindText(1, rename.key());
            query.bindText(2, code);
        });
    }
    static const QString deleteSql
        = u"DELETE FROM %1 WHERE %2"_s.arg(q(SectionInfoTable), sessionCodeMatches());
    execPrepared(db, deleteSql, SectionInfoTable,
        [&code](SqliteStatement &query) { query.bindText(0, code); });
    static const QString insertSql
        = u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)"_s.arg(
            q(SectionInfoTable), q(u"SessionCode"_s), q(u"ID"_s), q(u"Name"_s), q(u"Length"_s),
            q(u"Start"_s), q(u"End"_s));
    for (size_t i = 0; i < sections.size(); ++i) {
        const SectionInfoRow &section = sections[i];
        const int32_t lengthInches = roundTo<int32_t>(section.length * InchesPerMile);
        execPrepared(db, insertSql, SectionInfoTable, [&](SqliteStatement &query) {
            query.bindText(0, code);
            query.bindInt64(1, int64_t(i));
            query.bindText(2, section.name);
            query.bindInt64(3, lengthInches);
            query.bindText(4, section.start);
            query.bindText(5, section.end);
        });
    }
}

} // namespace

void SaveSessionInfo(SessionModel &model, QSqlDatabase &db, const QString &trackIniFile)
{
    TTrackData &track = model.TrackData;

    // Rows are keyed by the session code: without one (between an emptied model and the next
    // session's first record) there is no session to head, and a row would stand for none.
    const bool session = !model.LiveSessionInfo.SessionCode.trimmed().isEmpty();
    DatabaseTransaction transaction(db);
    // The rows the track record wrote: a save of the same track (the track editor, a change of
    // session) leaves them as they are, whether the pit stops have added their section yet or not.
    const SessionTrackRows rows = TrackRecordSessionRows(model);
    if (session)
        writeHeaderRow(rows, db);
    track.TrackChanged = true;

    if (session)
        writeSectionRows(rows.sessionCode, rows.sections, rows.renamed, db);
    for (const TSectionData &section : track.SectionList) {
        if (section.StartLine.isEmpty() || section.EndLine.isEmpty())
            track.TrackChanged = false;
    }
    transaction.commit();
    SaveSectionAliases(model, trackIniFile);
}

void SaveSectionAliases(SessionModel &model, const QString &trackIniFile)
{
    if (trackIniFile.isEmpty())
        return;
    IniFile trackIni(trackIniFile);
    for (const TSectionData &section : model.TrackData.SectionList)
        trackIni.writeString(u"Alias"_s, section.Name, section.Alias);
    if (!trackIni.updateFile())
        model.DiagnosticLog.writeLine(u"*** Error in SaveSessionInfo: "_s + trackIni.errorString());
}

std::vector<SectionInfoRow> CurrentSectionInfoRows(const SessionModel &model)
{
    std::vector<SectionInfoRow> rows;
    for (const TSectionData &section : model.TrackData.SectionList)
        rows.push_back({section.Name, section.Length, section.StartLine, section.EndLine});
    return rows;
}

void SaveSectionInfo(const QString &sessionCode, const std::vector<SectionInfoRow> &sections,
    const QHash<QString, QString> &renamed, const QSqlDatabase &db)
{
    DatabaseTransaction transaction(db);
    writeSectionRows(sessionCode, sections, renamed, db);
    transaction.commit();
}

SessionTrackRows CurrentSessionTrackRows(const SessionModel &model)
{
    const TTrackData &track = model.TrackData;
    return {model.LiveSessionInfo.SessionCode, track.TrackName, track.Venue, track.TrackLength,
        track.Sections, CurrentSectionInfoRows(model), model.SectionRenames};
}

SessionTrackRows TrackRecordSessionRows(const SessionModel &model)
{
    const TTrackData &track = model.TrackData;
    SessionTrackRows rows {model.LiveSessionInfo.SessionCode, track.TrackName, track.Venue,
        track.TrackLength, track.Sections, {}, model.SectionRenames};
    for (const TSectionData &section : track.SectionList) {
        if (isAddedStopTimeSection(section))
            --rows.sectionCount;
        else
            rows.sections.push_back(
                {section.Name, section.Length, section.StartLine, section.EndLine});
    }
    return rows;
}

void SaveSessionTrackRows(const SessionTrackRows &rows, const QSqlDatabase &db)
{
    if (rows.sessionCode.trimmed().isEmpty())
        return; // no session to head
    DatabaseTransaction transaction(db);
    writeHeaderRow(rows, db);
    writeSectionRows(rows.sessionCode, rows.sections, rows.renamed, db);
    transaction.commit();
}

void RestoreSessionInfo(SessionModel &model, const QSqlDatabase &db, const QSqlRecord &sessionRow,
    const TrackModelContext &context)
{
    readHeaderRow(model, sessionRow);

    QSqlQuery rows(db);
    prepare(rows,
        u"SELECT %1, %2, %3, %4 FROM %5 WHERE %6 ORDER BY rowid"_s.arg(q(u"Name"_s), q(u"Length"_s),
            q(u"Start"_s), q(u"End"_s), q(SectionInfoTable), sessionCodeMatches()));
    rows.addBindValue(keyText(model.TrackData.SessionCode));
    exec(rows, u"Open SectionInfo"_s);
    if (rows.next()) {
        try {
            readSectionRows(model, rows, context);
        } catch (const std::exception &) {
            // What was read stays; the track is rebuilt at its next change.
        }
    }
    model.TrackData.TrackChanged = true;
}

void RestoreSessionInfo(
    SessionModel &model, const QSqlDatabase &db, const TrackModelContext &context)
{
    QSqlQuery first(db);
    prepare(first, u"SELECT * FROM %1 ORDER BY rowid LIMIT 1"_s.arg(q(SessionInfoTable)));
    exec(first, u"Open SessionInfo"_s);
    const QSqlRecord row = first.next() ? first.record() : QSqlRecord();
    first.finish();
    RestoreSessionInfo(model, db, row, context);
}

void typeRestoredSection(SessionModel &model, int64_t sectionIndex)
{
    TTrackData &track = model.TrackData;
    TSectionData &section = track.SectionList[sectionIndex];
    const QString &name = section.Name;
    const QString upper = asciiUpper(name);
    QString type;
    if (beginsWithLetter(name, u'S') && upper != u"SPD"_s && upper != u"SPS"_s
        && upper != u"STOPTIME"_s) {
        const bool hasHalves = name.size() == 2 && FindSectionIndex(model, name + u'A') >= 0
            && FindSectionIndex(model, name + u'B') >= 0;
        if (hasHalves) {
            type = u"L"_s;
            ++track.LSections;
        } else {
            type = u"S"_s;
            ++track.SSections;
        }
    } else if (isSpeedTrapName(name)) {
        ++track.SPSections;
        track.TrapSections.append(section); // with the kind it had before
        type = u"T"_s;
    } else if (beginsWithLetter(name, u'I') && name != u"IL"_s) {
        type = u"I"_s;
    } else {
        type = u"L"_s;
        ++track.LSections;
    }
    // Pit-lane sections and sections timed at pit lines carry a "P".
    if (name.contains(u'P', Qt::CaseInsensitive)
        || section.StartLine.contains(u'P', Qt::CaseInsensitive)
        || section.EndLine.contains(u'P', Qt::CaseInsensitive))
        type += u'P';
    section.SectionType = type;
}

} // namespace vantrel
