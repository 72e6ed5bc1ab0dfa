/*
 * Defines the tables that store the bridge's objects and manages the SQLite connections to the
 * file that holds them. setFileName names the file, CreateTavrinTables opens it and makes what it
 * lacks, falling back to the day's file in the default folder, and connection() then gives each
 * calling thread a connection of its own. The file name, the open flag and the connection list are
 * shared between threads under m_mutex. A generation counter, raised whenever the file is set or
 * built, tells connection() that a thread's connection is out of date. A thread gives its
 * connection back with releaseThreadConnections before it ends.
 */
#include "bridge/bridgedatabase.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/databasetransaction.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One table in short form: "Name:Type" with I Integer, L LargeInt, B Boolean,
// F Float, D DateTime, M Memo and Sn String(n).
TableDef bridgeTable(const QString &name, const QString &columns, const QList<QStringList> &indexes)
{
    TableDef def;
    def.name = name;
    // Spaces separate the columns, so a definition spread over several string literals needs a
    // space at each join, or two columns run together.
    for (const QString &column : columns.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = column.indexOf(u':');
        const QString field = column.left(colon);
        const QString type = column.mid(colon + 1);
        FieldDef fd{field, FieldType::Integer, 0};
        switch (type.at(0).unicode()) {
        case 'L': fd.type = FieldType::Largeint; break;
        case 'B': fd.type = FieldType::Boolean; break;
        case 'F': fd.type = FieldType::Float; break;
        case 'D': fd.type = FieldType::DateTime; break;
        case 'M': fd.type = FieldType::Memo; break;
        case 'S': fd.type = FieldType::String; fd.size = type.mid(1).toInt(); break;
        default: break;
        }
        def.fields.append(fd);
    }
    // The first entry is the index's name and the rest are its columns, so a single-column index
    // repeats the name.
    for (const QStringList &index : indexes)
        def.indexes.append({index.first(), index.mid(1), {}, false});
    // Relies on each table below having an index named Id.
    def.defaultIndex = u"Id"_s;
    return def;
}

// Shared by Telemetry and TelemetryLog, so a column added here goes into both.
const QString bridgeTelemetryColumns = u"Id:S50 SeriesID:I Number:S10 TimeOfDay:D Speed:F RPM:I Gear:I "
    "Brake:F Throttle:F Steering:F HybridRemain:F DeployActive:B RegenActive:B LapDistance:F "
    "AccelLongitudal:F AccelLateral:F AccelVertical:F GPSLongitude:F GPSLatitude:F GPSAltitude:F "
    "GPSSpeed:F GPSSatellites:I LastTimeline:I SensorIdLF:I SensorIdLR:I SensorIdRF:I SensorIdRR:I "
    "PressureLF:F PressureLR:F PressureRF:F PressureRR:F TemperatureLF:F TemperatureLR:F "
    "TemperatureRF:F TemperatureRR:F TireType:I LapNumber:I FuelUsed:F PLC:B OverTakeEnabled:B "
    "OverTakeEvent:I OverTakeRemain:I OverTakeStatus:B"_s;

// The order of the columns and their types apply to newly made tables only. build adds missing
// tables and indexes to an existing file but not missing columns, so a new column first appears in
// a new file.
QList<TableDef> buildBridgeTableDefs()
{
    const QStringList id{u"Id"_s, u"Id"_s};
    auto ix = [](std::initializer_list<QString> names) { return QStringList(names); };
    QList<TableDef> t;
    t.append(bridgeTable(u"Competitor"_s,
        u"Id:I RunId:L DriverId:I EntrantID:I SeriesID:I Class:S50 Transponder:I TransponderBackup:I "
        "CarNo:S10 IsActive:B IsMainTransponderOwner:B IsBackupTransponderOwner:B"_s,
        {id, ix({u"CarNo"_s, u"CarNo"_s}), ix({u"Transponder"_s, u"Transponder"_s}),
            // the handlers' lookups
            ix({u"RunId"_s, u"RunId"_s})}));
    t.append(bridgeTable(u"Driver"_s, u"Id:L FirstName:S50 LastName:S50 Hometown:S50 License:S20"_s, {id}));
    t.append(bridgeTable(u"EngineMileage"_s,
        u"Id:I StartFinishLaps:I PitInLaps:I EntrantId:I EngineId:I RunId:L CarNo:S10 Miles:F"_s,
        {id, ix({u"CarNo"_s, u"CarNo"_s})}));
    t.append(bridgeTable(u"Entrant"_s,
        u"Id:L TeamId:I SeriesId:I Class:S20 Name:S50 CarNo:S10 Engine:S20 Chassis:S20 Tire:S20"_s,
        {id, ix({u"TeamId"_s, u"TeamId"_s}), ix({u"CarNo"_s, u"CarNo"_s})}));
    t.append(bridgeTable(u"Event"_s,
        u"Id:L TrackId:I SeriesId:I Name:S50 BeginDate:D EndDate:D Round:I"_s,
        {id, ix({u"BeginDate"_s, u"BeginDate"_s})}));
    // Id is text here and in the two telemetry tables; the other tables have whole-number ones.
    t.append(bridgeTable(u"Flag"_s,
        u"Id:S50 FlagStartTime:D FlagEndTime:D FlagState:I TrackState:I RunId:L"_s, {id}));
    t.append(bridgeTable(u"Lap"_s,
        u"Id:I RunId:L ResultId:I CarNo:S10 ElapsedTime:S50 EntryTime:L LapTime:L LapSpeed:F "
        "LapCount:I LeaderLap:I Pit:B FlagState:I TrackState:I Manual:B TowLap:B LapState:I "
        "OverTakeRemaining:I TireType:I DiffTime:I DiffLaps:I GapTime:I GapLaps:I StintLap:I "
        "LapRank:I LapStatus:I"_s,
        {id, ix({u"RunId"_s, u"RunId"_s}), ix({u"CarNo"_s, u"CarNo"_s}),
            ix({u"LapCount"_s, u"LapCount"_s}),
            // A Lap object without a row of its Id looks for the run's, car's and lap's row
            // that has no Id yet: with the single columns alone that scans every row of the lap
            // number, and a car's objects cost the square of their number.
            ix({u"RunIdCarNoLapCountId"_s, u"RunId"_s, u"CarNo"_s, u"LapCount"_s, u"Id"_s})}));
    t.append(bridgeTable(u"LineCrossing"_s,
        u"Id:I RunId:I CarNo:S10 ResultId:I LoopId:I ElapsedTime:S50 LineCrossingTimeTicks:L "
        "LineCrossingType:I TrackState:I IsInPit:B TireType:I Resend:B OverTakeRemaining:I "
        "LiveGapAhead:L LiveGapBehind:L LapCount:I LeaderLap:I FlagState:I"_s,
        {id}));
    t.append(bridgeTable(u"PitStop"_s,
        u"Id:I RunId:L CarNo:S10 PitStopTime:L PitLaneTime:I Lap:I"_s, {id}));
    t.append(bridgeTable(u"Results"_s,
        u"Id:L RunId:L Transponder:L CarNo:S10 DriverId:L Equipment:S10 TeamId:L EntrantId:L "
        "StartPosition:I LiveRank:I Rank:I Laps:I LapsLed:I DiffTime:I DiffLaps:I GapTime:I "
        "GapLaps:I LiveGapAhead:L LiveGapBehind:L BestLapTime:L BestLapSpeed:F BestLap:I "
        "BestLapRunId:I SecondBestLapTime:L SecondBestLapSpeed:F SecondBestLap:I "
        "SecondBestLapRunId:I OverallBestLapTime:L OverallBestLapSpeed:F OverallBestLap:I "
        "OverallBestLapRunId:I LastLapTime:L LastLapSpeed:F AverageSpeed:F TotalTime:L Marker:I "
        "Status:S10 Comment:S50 OffTrack:B TotalPitStops:I LastPitLap:I LapsSincePit:I "
        "DriverPoints:I EntrantPoints:I EnginePoints:I PitStopPerformance:I "
        "OvalQualifyingTimes:M OvalQualifyingSpeeds:M OvalQualifyingTotalTime:L "
        "OvalQualifyingSpeed:F OvalQualifyingStatus:I OvalDHQualifying:M NonTowTime:L "
        "NonTownSpeed:F NonTowLap:I NonTowRank:I RacePassesTotal:I RacePassesPassed:I "
        "OvertakeRemaining:I TireType:I Corvo500QualifyingAttempt:I "
        "Corvo500QualifyingOnBubble:B Corvo500QualifyingQualId:I Corvo500QualifyingPeriod:I"_s,
        {id, ix({u"RunId"_s, u"RunId"_s})}));
    t.append(bridgeTable(u"Run"_s,
        u"Id:I Name:S50 Preamble:S5 RunType:I StartTime:L ElapsedStartTime:L FinishAtLap:I "
        "TimeToGo:L MinLapTime:L Active:B EventId:L TrackSolutionId:I CurrentFlagState:I "
        "CurrentTrackState:I GreenTime:F YellowTime:F RedTime:F GreenLaps:I YellowLaps:I RedLaps:I"_s,
        {id, ix({u"StartTime"_s, u"StartTime"_s}), ix({u"ElapsedStartTime"_s, u"ElapsedStartTime"_s})}));
    // The index named Id covers Id and SectionId together, where in the other tables it covers Id
    // alone.
    t.append(bridgeTable(u"SectionTime"_s,
        u"Id:I SectionId:I RunId:L ResultId:I ElapsedTime:S20 EntryTime:L ExitTime:L Time:L "
        "SectionSpeed:F LapCount:I LeaderLap:I FlagState:I TrackState:I TireType:I Resend:B CarNo:S10"_s,
        {ix({u"Id"_s, u"Id"_s, u"SectionId"_s})}));
    t.append(bridgeTable(u"Team"_s, u"Id:L Name:S50"_s, {id}));
    t.append(bridgeTable(u"TireTypeStatus"_s,
        u"Id:I RunId:L CarNo:S10 LapNo:I TireTypeStatus:I TireChangeStatus:I"_s, {id}));
    // Order is an SQL keyword, so statements that name this column must quote it, here and in
    // Section.
    t.append(bridgeTable(u"Loop"_s,
        u"Id:I Name:S10 Description:S50 OrbitsTimelineId:I Order:I TwoWayId:I DistanceFromSF:F "
        "IsOnline:B IsInPit:B IsLapCounter:B IsFirstAfterPits:B IsBlendLine:B IsPitCounter:B "
        "IsPitIn:B IsPitOut:B IsPublic:B TrackID:I"_s,
        {id}));
    t.append(bridgeTable(u"Section"_s,
        u"Id:I TrackSolutionId:I Name:S10 Description:S50 EntryLoopId:I ExitLoopId:I Length:F "
        "Order:I LapSection:B UseSpeed:B Public:B TrackID:I"_s,
        {id}));
    t.append(bridgeTable(u"Segment"_s,
        u"Id:I TrackId:I Name:S10 Description:S50 EntryLoopId:I ExitLoopId:I Length:F"_s, {id}));
    t.append(bridgeTable(u"Sequence"_s,
        u"Id:I TrackSolutionId:I Name:S10 Description:S50 Weight:I SegmentOrder:M"_s, {id}));
    t.append(bridgeTable(u"Telemetry"_s, bridgeTelemetryColumns,
        {id, ix({u"SeriesID"_s, u"SeriesID"_s}), ix({u"Number"_s, u"Number"_s})}));
    // Has only the Id index, so adding a row updates fewer indexes than in Telemetry.
    t.append(bridgeTable(u"TelemetryLog"_s, bridgeTelemetryColumns, {id}));
    t.append(bridgeTable(u"Series"_s, u"Id:I Preamble:S10 Name:S50 Active:B"_s, {id}));
    t.append(bridgeTable(u"Track"_s,
        u"Id:I Name:S50 ShortName:S10 TrackType:I TrackLength:F TimeZoneOffSet:I"_s, {id}));
    t.append(bridgeTable(u"TrackIndex"_s,
        u"Id:I LoopId:I Name:S10 TimelineName:S10 OrderId:I"_s,
        {id, ix({u"OrderId"_s, u"OrderId"_s})}));
    t.append(bridgeTable(u"TrackSolution"_s,
        u"Id:I TrackId:I Name:S20 Description:S20 Length:F Active:B LapCounter:M"_s,
        {id, ix({u"TrackId"_s, u"TrackId"_s})}));
    t.append(bridgeTable(u"TrackTemperature"_s,
        u"Id:I LoopId:I LoopName:S10 Temperature:I TempFahrenheit:F LastTemperatureTime:D"_s, {id}));
    t.append(bridgeTable(u"Weather"_s,
        u"Id:I MessageTime:D AmbientTemperature:I AmbientTemperatureHigh:I AmbientTemperatureLow:I "
        "HeatIndex:I DewPoint:I RelativeHumidity:I BarometricPressure:F BarometricPressureN3:F "
        "BarometricPressureStatus:I WindSpeed:I WindDirection:S5 RainToday:F RainLastHour:F "
        "Location:S50"_s,
        {id}));
    t.append(bridgeTable(u"RacePass"_s,
        u"Id:I RunId:L LineCrossingId:I CarNo:S10 CarNoPassed:S10 LoopId:I Lap:I ForPosition:B "
        "Position:I"_s,
        {id}));
    return t;
}

// Numbers the BridgeDatabase objects. The number is part of each connection name, so two objects
// used on one thread do not take each other's connection; atomic because objects may be made on
// different threads.
std::atomic<quint64> bridgeDatabaseSerial{0};

// A file connection is set up as the session database's are. Every pass commits, and a full
// refresh of a run is hundreds of passes: with SQLite's default each commit waited for the disk.
// In WAL mode a power cut can lose the last commits (the bridge sends them again at the next
// connect), never the file. The larger page cache keeps the indexes of a whole run's rows,
// which every new row touches, from being read and written back over and over. Both settings
// only speed the writes up: one that does not take leaves the connection as SQLite opens it.
void tuneBridgeConnection(const QSqlDatabase &db)
{
    // Both settings belong to the connection and not to the file, so each new connection needs
    // them again. A negative cache size counts in KiB: 16384 KiB is 16 MiB for each connection.
    QSqlQuery pragma(db);
    for (const QString &statement :
        {u"PRAGMA synchronous=NORMAL"_s, u"PRAGMA cache_size=-16384"_s}) {
        pragma.exec(statement);
        pragma.finish();
    }
}

// A day's file made by an earlier version lacks the indexes added since; its handlers' lookups
// would scan without them. A table that lacks a column of an index (its file opens as it is)
// goes on without that index.
void addMissingIndexes(const QSqlDatabase &db, const TableDef &def)
{
    QSqlQuery query(db);
    query.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s);
    for (const IndexDef &index : def.indexes) {
        if (index.primary)
            continue;
        // Index names are unique in a whole SQLite file, not per table, and the tables here each
        // have an index named Id. The lookup therefore uses the stored name, formed from the
        // table's name and the index's.
        query.addBindValue(storedIndexName(def.name, index.name));
        if (!query.exec())
            throwDatabaseError(query.lastError().text());
        const bool present = query.next();
        // Ends the read before addIndex changes the schema, and leaves the prepared query ready
        // for the next index.
        query.finish();
        if (present)
            continue;
        // In SQLite a failed CREATE INDEX undoes only itself, so the transaction opened by build
        // can go on. A failure of the lookup above does end the build.
        try {
            addIndex(db, def.name, index);
        } catch (const DatabaseError &) { }
    }
}

} // namespace

const QList<TableDef> &TavrinTableDefs()
{
    // Built once, on first use, and the language makes that safe between threads. The reference
    // stays valid while the program runs.
    static const QList<TableDef> defs = buildBridgeTableDefs();
    return defs;
}

QString DefaultTavrinDatabaseFile(const QString &databaseFolder, const QDate &day)
{
    // An empty folder gives a bare file name, relative to the current directory. Only the name
    // part goes through SanitizeName, so the folder's separators are kept. With the year first,
    // the files sort by day.
    QString folder = databaseFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + SanitizeName(u"Tavrin_"_s + day.toString(u"yyyy-MM-dd"_s) + u".db"_s);
}

BridgeDatabase::BridgeDatabase()
    : m_serial(++bridgeDatabaseSerial)
{
}

BridgeDatabase::~BridgeDatabase()
{
    closeAll();
}

void BridgeDatabase::setReportHandler(ReportHandler handler)
{
    // Set without the lock, unlike the folder and the file name, so it belongs before another
    // thread can call CreateTavrinTables.
    m_report = std::move(handler);
}

void BridgeDatabase::setDefaultFolder(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    m_defaultFolder = folder;
}

QString BridgeDatabase::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_fileName;
}

void BridgeDatabase::setFileName(const QString &fileName)
{
    // After this the database counts as closed, and connection() returns an invalid one until
    // CreateTavrinTables has run. The raised generation catches a connection that another thread
    // opened on the old file between closeAll and the new name.
    closeAll();
    std::lock_guard lock(m_mutex);
    m_fileName = fileName;
    m_open = false;
    ++m_generation;
}

bool BridgeDatabase::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

QString BridgeDatabase::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

// Connections opened by other threads are closed too, so those threads must not be in the middle
// of a query.
void BridgeDatabase::closeAll()
{
    QHash<QThread *, ThreadConnection> connections;
    {
        std::lock_guard lock(m_mutex);
        // The list is taken out under the lock and closed outside it, so closing a file does not
        // hold up the other threads' calls.
        connections.swap(m_connections);
        m_open = false;
    }
    for (const ThreadConnection &entry : std::as_const(connections)) {
        if (QSqlDatabase::contains(entry.name)) {
            // The false keeps Qt from opening the connection just to close it. The temporary
            // handle ends with this statement, as removeDatabase needs no handle to be left in
            // use.
            QSqlDatabase::database(entry.name, false).close();
            QSqlDatabase::removeDatabase(entry.name);
        }
    }
}

bool BridgeDatabase::build(const QString &fileName, QString &reason)
{
    const QFileInfo info(fileName);
    // A database in memory has no folder, and the folder of an existing file is there already.
    if (fileName != TavrinInMemoryDatabase && !info.exists()) {
        const QString folder = info.absolutePath();
        if (!QDir().mkpath(folder)) {
            reason = u"The folder %1 cannot be created"_s.arg(QDir::toNativeSeparators(folder));
            return false;
        }
    }
    {
        // Marked open before anything is opened, because connection() returns an invalid database
        // while m_open is false. So isOpen() is already true while the tables are being made;
        // closeAll takes it back on failure.
        std::lock_guard lock(m_mutex);
        m_fileName = fileName;
        m_open = true;
        ++m_generation;
    }
    try {
        // Declared inside the try block so that this handle is gone before closeAll removes the
        // connection by its name.
        const QSqlDatabase db = connection();
        if (!db.isValid() || !db.isOpen())
            throwDatabaseError(u"not opened"_s);
        // One commit for the day's tables and their indexes, not one per statement.
        DatabaseTransaction transaction(db);
        for (const TableDef &def : TavrinTableDefs()) {
            // Tables that exist keep their rows, so building the same day's file again after a
            // restart adds to it.
            if (!tableExists(db, def.name))
                createTable(db, def);
            else
                addMissingIndexes(db, def);
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError &e) {
        reason = QString::fromStdString(e.what());
    }
    closeAll();
    return false;
}

void BridgeDatabase::CreateTavrinTables()
{
    // Connections to the previous file go first, in every thread. On success build has set
    // m_fileName, so fileName() tells which of the two files is in use, and m_failure stays empty.
    closeAll();
    QString file;
    QString fallback;
    {
        std::lock_guard lock(m_mutex);
        file = m_fileName;
        m_failure.clear();
        if (!m_defaultFolder.isEmpty())
            fallback = DefaultTavrinDatabaseFile(m_defaultFolder, QDate::currentDate());
    }
    QString reason;
    if (build(file, reason))
        return;
    // One fallback: the day's file in the default folder.
    if (!fallback.isEmpty() && QFileInfo(fallback).absoluteFilePath() != QFileInfo(file).absoluteFilePath()) {
        file = fallback;
        if (build(file, reason))
            return;
    }
    {
        // If both attempts fail, the name and the reason are those of the fallback; the first
        // file's reason has been overwritten.
        std::lock_guard lock(m_mutex);
        m_fileName = file;
        m_failure = reason;
    }
    // Called after the lock is released, so the handler can ask for fileName() or failure()
    // without waiting on m_mutex.
    if (m_report)
        m_report(file, reason);
}

// Returns this thread's connection, opening it on first use. A database that is not open gives an
// invalid result, while a file that cannot be opened or written throws DatabaseError, so callers
// have both to handle. The result is for the calling thread alone.
QSqlDatabase BridgeDatabase::connection()
{
    QThread *const thread = QThread::currentThread();
    QString file;
    ThreadConnection entry;
    quint64 generation = 0;
    {
        // The shared values are copied under the lock, and the file is opened without it, since
        // opening can take up to the five seconds of the busy timeout.
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return {};
        file = m_fileName;
        generation = m_generation;
        entry = m_connections.value(thread);
    }
    // Object 2 on a thread at address 1f40 gets the name "Tavrin-2-1f40".
    if (entry.name.isEmpty())
        entry.name = u"Tavrin-%1-%2"_s.arg(m_serial).arg(quintptr(thread), 0, 16);
    if (QSqlDatabase::contains(entry.name)) {
        bool leftBehind = false;
        {
            QSqlDatabase db = QSqlDatabase::database(entry.name, false);
            // Invalid when left behind by an ended thread that had the same address.
            leftBehind = !db.isValid();
            // Reused only while the generation matches: a connection entered under generation 4 is
            // closed and opened again on the current file once the counter stands at 5.
            if (!leftBehind && db.isOpen() && entry.generation == generation)
                return db;
            db.close();
        }
        if (leftBehind)
            QSqlDatabase::removeDatabase(entry.name);
    }
    QSqlDatabase db = QSqlDatabase::contains(entry.name)
        ? QSqlDatabase::database(entry.name, false)
        : QSqlDatabase::addDatabase(u"QSQLITE"_s, entry.name);
    db.setDatabaseName(file);
    // Must be set before open. A statement that meets another connection's lock then waits up to
    // 5000 ms before it fails.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db.open()) {
        throwDatabaseError(u"Could not open database %1: %2"_s.arg(
            QDir::toNativeSeparators(file), db.lastError().text()));
    }
    QSqlQuery pragma(db);
    // A database in memory keeps its own journal; it is one connection's alone.
    const bool inMemory = file == TavrinInMemoryDatabase;
    if (!pragma.exec(u"PRAGMA journal_mode=WAL"_s) || !pragma.next()
        || (!inMemory
            && pragma.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0)) {
        const QString text = pragma.lastError().text();
        // An unfinished query would keep the connection in use while it is closed.
        pragma.finish();
        db.close();
        throwDatabaseError(u"Could not open database %1: %2"_s.arg(
            QDir::toNativeSeparators(file), text.trimmed().isEmpty() ? u"not writable"_s : text));
    }
    pragma.finish();
    if (!inMemory)
        tuneBridgeConnection(db);
    // This is the generation read at the start, not the current one. If the file changed while
    // this connection was being opened, the next call sees the difference and opens it again. A
    // failed open never gets here, so it leaves no entry.
    entry.generation = generation;
    std::lock_guard lock(m_mutex);
    m_connections.insert(thread, entry);
    return db;
}

void BridgeDatabase::releaseThreadConnections()
{
    QString name;
    {
        std::lock_guard lock(m_mutex);
        // To be called on the thread that owns the connection, before it ends, because the entry
        // is found by the current thread. A thread without a connection gets an empty name, and
        // nothing happens.
        name = m_connections.take(QThread::currentThread()).name;
    }
    if (!name.isEmpty() && QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

} // namespace vantrel
