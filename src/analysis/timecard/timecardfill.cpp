/*
 * Fills a card's work table with lap rows for the requested cars and builds the filter and query
 * that read them back. RefreshTimeCard takes a car list or, when it is empty, walks the live
 * field; fillCars ensures the table, opens a cursor and sends each car down one of two paths. The
 * model path adds laps the table does not hold yet, while the database path, used when invalid
 * laps are included, finds rows by car and elapsed time and rewrites them. Both paths write
 * through the same Fill, and tow filter and summary rows follow once the cars are done.
 */
#include "analysis/timecard/timecardfill.h"

#include "analysis/timecard/timecardsummary.h"
#include "analysis/timecard/timecardworktable.h"
#include "common/dbtools.h"
#include "common/textutils.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/asciitext.h"
#include "store/tablecursor.h"
#include "store/timecardrows.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Width of the session logs' Section column: names are stored cut to it.
constexpr qsizetype StoredSectionNameWidth = 5;
// FindCompetitorIndices may report more cars of one number than this; the
// card takes the first ones.
constexpr int MaxEntriesPerNumber = 10;

// Restores the card's IsFilling flag however the fill ends.
class FillingGuard
{
public:
    explicit FillingGuard(TimeCardData &card)
        : m_card(card)
        , m_previous(card.IsFilling)
    {
        // The earlier value is put back at the end rather than false, so a fill started inside
        // another one does not clear the outer one's flag.
        m_card.IsFilling = true;
    }
    ~FillingGuard() { m_card.IsFilling = m_previous; }
    FillingGuard(const FillingGuard &) = delete;
    FillingGuard &operator=(const FillingGuard &) = delete;

private:
    TimeCardData &m_card;
    bool m_previous;
};

// Drops a row that is still being written when an error leaves the step.
class PendingRowGuard
{
public:
    explicit PendingRowGuard(TableCursor &table)
        : m_table(table)
    { }
    ~PendingRowGuard()
    {
        // After a completed post the cursor is back in Browse and nothing happens here. Another
        // state means an exception skipped the post, and the half-written row must go before the
        // cursor is used for the next lap.
        if (m_table.state() != TableCursor::State::Browse)
            m_table.cancel();
    }
    PendingRowGuard(const PendingRowGuard &) = delete;
    PendingRowGuard &operator=(const PendingRowGuard &) = delete;

private:
    TableCursor &m_table;
};

// What the steps of one fill share. It holds references, so the card, model, connection and cursor
// must outlive it; fillCars declares the cursor before the Fill for that reason.
struct Fill
{
    TimeCardData &card;
    SessionModel &model;
    const QSqlDatabase &db;
    TableCursor &table;
    QSet<QString> sectionColumns; // lower-case names of the table's section columns
    TimeCardUnits units;

    bool hasColumn(const QString &name) const { return sectionColumns.contains(asciiLower(name)); }
    // The column check matters because EnsureTimeCardTable leaves an existing table as it is: a
    // section added to the track afterwards has no column to write to.
    bool timedSection(const TSectionData &section) const
    {
        return section.Length > 0 && section.Name != "LAP"_L1 && hasColumn(section.Name);
    }
};

// Commas and blanks separate cars. An empty field between commas ends the list ("12,,15" is
// car 12 alone); blanks are only spacing, so "12, 15" still lists both.
QStringList splitCarList(const QString &text)
{
    QStringList cars;
    for (const QString &field : text.split(u',')) {
        const QStringList words = field.split(u' ', Qt::SkipEmptyParts);
        // The list also ends at once when the first field is blank, so ",12" names no car.
        if (words.isEmpty())
            break;
        cars += words;
    }
    return cars;
}

void writeModelSections(Fill &fill, const TLapTimes &lap)
{
    const TTrackData &track = fill.model.TrackData;
    for (const TSectionData &section : track.SectionList) {
        if (!fill.timedSection(section))
            continue;
        // The index found by name is used for the lap's times as well, and a lap can hold fewer
        // times than the track has sections.
        const int32_t position = FindSectionIndex(fill.model, section.Name);
        if (position < 0 || position >= lap.SectionTimes.length())
            continue;
        const TSectionData &timed = track.SectionList[position];
        // Sections with a "T" in their type are shown as speeds even when the card shows times for
        // the others.
        const bool asSpeed = fill.card.Options.ShowSpeed || timed.SectionType.contains(u'T');
        const std::optional<double> value = fill.units.sectionValue(
            timed.Length, lap.SectionTimes[position].SectionTime, asSpeed);
        if (value)
            fill.table.setValue(section.Name, *value);
    }
}

// The elapsed times of the rows the table holds for a car. Read once per car,
// so that a refill, which mostly finds every lap already there, costs one
// query per car instead of one per lap.
QSet<double> rowTimes(const Fill &fill, const QString &carText)
{
    QSqlQuery query(fill.db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT \"ElapsedTime\" FROM %1 WHERE \"Car\" = ?"_s.arg(
            QuoteSqlIdentifier(fill.table.tableName()))))
        throw DatabaseError(query.lastError().text().toStdString());
    query.addBindValue(carText);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
    QSet<double> times;
    while (query.next()) {
        // A null would convert to 0 and make a lap with elapsed time 0 look as if it were already
        // on the card.
        if (!query.isNull(0))
            times.insert(query.value(0).toDouble());
    }
    return times;
}

void addModelLap(Fill &fill, QSet<double> &known, const TCompetitorInfo &car,
    const TLapTimesArray &laps, int64_t index, int64_t lapsSincePit)
{
    const TLapTimes &lap = laps[index];
    TableCursor &table = fill.table;
    // An exact comparison of doubles works here because the stored ElapsedTime comes from the same
    // conversion of the same integer. A different formula on either side would let laps be added
    // twice.
    const double elapsed = fill.units.seconds(lap.ElapsedTime);
    if (known.contains(elapsed))
        return;
    // Must stand before the insert, so that an exception from the post still cancels the row. The
    // inner handlers keep errors in single columns from reaching it.
    PendingRowGuard pending(table);
    table.insert();
    try {
        SetTimeCardLapColumns(table, car, laps, index, lapsSincePit,
            fill.model.LiveSessionInfo.TrackLength, fill.units);
        table.setValue(u"Team"_s, car.TeamName);
        table.setValue(u"Engine"_s, car.Engine);
        // The two flags are raised and not lowered here: one lap with such a tyre or with
        // push-to-pass is enough for the whole card.
        if (!lap.TireType.isEmpty() && lap.TireType != "P"_L1)
            fill.card.HasAltTires = true;
        if (lap.PushToPass > 0)
            fill.card.HasPushToPass = true;
    } catch (const std::exception &) {
        // The row keeps the columns set so far; its sections and posting go on.
    }
    if (fill.model.TrackData.SSections > 1) {
        try {
            writeModelSections(fill, lap);
        } catch (const std::exception &) {
            // The remaining sections of this lap stay empty.
        }
    }
    table.post();
    // Entered only after the post succeeded, so a failed lap is not taken for present, while a
    // second lap with the same elapsed time in this run is skipped.
    known.insert(elapsed);
}

// Returns the index of the last entry of the field found for the number, or -1.
int32_t modelFill(Fill &fill, const QString &number)
{
    std::array<int32_t, MaxEntriesPerNumber> found {};
    // The count can be larger than the array, so it is capped before it is used as a loop bound.
    const int32_t count = std::min<int32_t>(
        FindCompetitorIndices(fill.model, number, found, -1, -1, -1), MaxEntriesPerNumber);
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = found[size_t(i)];
        try {
            if (entry < 0 || entry >= fill.model.LiveCompetitors.length())
                continue;
            // Set before the laps are read, so the entry is still returned, and can get its
            // summary, when reading its laps fails.
            last = entry;
            const TCompetitorInfo &car = fill.model.LiveCompetitors[entry];
            TLapTimesArray laps = car.LapList; // shares the model's laps
            // The number goes through storedText first, so that the query compares the Car column
            // with the text as that column holds it.
            QSet<double> known = rowTimes(fill, fill.table.storedText(u"Car"_s, car.Number));
            int64_t lastPitLap = 0;
            // The pit index moves after the row is written, so a pit lap still counts from the
            // stop before it. With stops at index 5 and 9, index 5 gets 5, index 7 gets 2 and
            // index 9 gets 4.
            for (int64_t index = 0; index < laps.length(); ++index) {
                const TLapTimes &lap = laps[index];
                if (lap.Lap < 1)
                    continue;
                PlaceLapByTimeOfDay(fill.model, entry, index);
                try {
                    addModelLap(fill, known, car, laps, index, index - lastPitLap);
                } catch (const std::exception &) {
                    // This lap gets no row; the next one follows.
                }
                // Counted also for laps already on the card, so that a lap added
                // later counts from the right pit stop.
                if (lap.LapStatus == "P"_L1)
                    lastPitLap = index;
            }
        } catch (const std::exception &) {
            // The entry's remaining laps are left out.
        }
    }
    return last;
}

// Log times are integers in the session's time units; the text shows them in seconds with the
// session's number of decimals.
QString fixedSeconds(const Fill &fill, const QVariant &time)
{
    return FixedSecondsText(
        fill.units.seconds(time.toLongLong()), 16, fill.model.LiveSessionInfo.Decimals);
}

void writeDiffAndGap(Fill &fill, const QSqlRecord &row)
{
    const QVariant lapsBehindLeader = row.value(u"LapsBLeader"_s);
    const QVariant lapsBehindPrior = row.value(u"LapsBPrec"_s);
    const QVariant timeBehindLeader = row.value(u"TimeBLeader"_s);
    const QVariant timeBehindPrior = row.value(u"TimeBPrec"_s);
    // A car that is laps down shows laps in Diff, and the early return keeps the time to the
    // leader from replacing them. LapsBLeader 2 with LapsBPrec 0 gives Diff "2L" and a Gap in
    // seconds.
    if (!lapsBehindLeader.isNull() && lapsBehindLeader.toLongLong() > 0) {
        fill.table.setValue(u"Diff"_s, lapsBehindLeader.toString() + u'L');
        if (!lapsBehindPrior.isNull() && lapsBehindPrior.toLongLong() > 0)
            fill.table.setValue(u"Gap"_s, lapsBehindPrior.toString() + u'L');
        else if (!timeBehindPrior.isNull())
            fill.table.setValue(u"Gap"_s, fixedSeconds(fill, timeBehindPrior));
        return;
    }
    // On the leader's lap both columns are times; a null leaves its column untouched.
    if (!timeBehindLeader.isNull())
        fill.table.setValue(u"Diff"_s, fixedSeconds(fill, timeBehindLeader));
    if (!timeBehindPrior.isNull())
        fill.table.setValue(u"Gap"_s, fixedSeconds(fill, timeBehindPrior));
}

void writeDatabaseColumns(Fill &fill, const QSqlRecord &row, const QString &number, int32_t entry)
{
    TableCursor &table = fill.table;
    const TimeCardUnits &units = fill.units;
    // Columns the log row has no value for keep what the card row holds.
    const auto copy = [&](const QString &column, const QString &field, auto convert) {
        // A field name the record lacks also yields a null, so a misspelt name is skipped without
        // an error. The names must match the columns and aliases of the SELECT in databaseFill.
        const QVariant value = row.value(field);
        if (!value.isNull())
            table.setValue(column, convert(value));
    };
    const auto asIs = [](const QVariant &v) { return v; };
    const auto seconds = [&](const QVariant &v) { return QVariant(units.seconds(v.toLongLong())); };

    copy(u"P"_s, u"Rank"_s,
        [](const QVariant &v) { return QVariant(QString::number(v.toLongLong())); });
    table.setValue(u"Car"_s, number);
    copy(u"Driver"_s, u"Driver"_s, asIs);
    copy(u"Lap"_s, u"Laps"_s, asIs);
    copy(u"LapTime"_s, u"LapTime"_s, seconds);
    writeDiffAndGap(fill, row);
    // An invalidated lap shows "I" whatever its LapStatus says; the comparison ignores case.
    const QString status = row.value(u"Status"_s).toString();
    if (status.toUpper() == "INVALIDATED"_L1)
        table.setValue(u"Status"_s, u"I"_s);
    else
        copy(u"Status"_s, u"LapStatus"_s, asIs);
    // Written without a null test, since databaseFill has already passed over rows that have no
    // LapTime.
    table.setValue(u"Speed"_s,
        units.speed(fill.model.LiveSessionInfo.TrackLength, row.value(u"LapTime"_s).toLongLong()));
    copy(u"LSP"_s, u"LSP"_s, asIs);
    // A number the field does not know still shows its logged laps.
    const bool known = entry >= 0 && entry < fill.model.LiveCompetitors.length();
    // Team and engine come from the live field, not from the log. For an unknown number they are
    // written as empty texts, which also replaces what an existing row held.
    table.setValue(u"Team"_s, known ? fill.model.LiveCompetitors[entry].TeamName : QString());
    table.setValue(u"Engine"_s, known ? fill.model.LiveCompetitors[entry].Engine : QString());
    copy(u"Flag"_s, u"TrackStatus"_s, asIs);
    copy(u"ElapsedTime"_s, u"ElapsedTime"_s, seconds);
    copy(u"GapOnTrack"_s, u"GapOnTrack"_s, seconds);
    copy(u"LeaderLap"_s, u"LeaderLap"_s, asIs);
    // The time of day is kept in whole seconds, so 45296.4 is stored as 45296.
    copy(u"TOD"_s, u"TOD"_s,
        [&](const QVariant &v) { return QVariant(std::nearbyint(units.seconds(v.toLongLong()))); });
    copy(u"MinimumGap"_s, u"MinimumGap"_s, seconds);
    copy(u"MinGapOnStraight"_s, u"MinGapOnStraights"_s, seconds);
    copy(u"Tire"_s, u"Tire"_s, asIs);
    copy(u"OT_Remain"_s, u"OT_Remain"_s, asIs);
    copy(u"OT_Used"_s, u"OT_Used"_s, asIs);
    // The weather readings from here to WindSpeed are converted on the way in; wind direction and
    // wind chill are copied as logged.
    copy(u"Track"_s, u"Track"_s,
        [&](const QVariant &v) { return QVariant(units.temperature(v.toDouble())); });
    copy(u"Ambient"_s, u"Ambient"_s,
        [&](const QVariant &v) { return QVariant(units.temperature(v.toDouble())); });
    copy(u"Humidity"_s, u"Humidity"_s,
        [](const QVariant &v) { return QVariant(TimeCardUnits::humidity(v.toDouble())); });
    copy(u"Pressure"_s, u"Pressure"_s,
        [&](const QVariant &v) { return QVariant(units.pressure(v.toDouble())); });
    copy(u"WindSpeed"_s, u"WindSpeed"_s,
        [&](const QVariant &v) { return QVariant(units.windSpeed(v.toDouble())); });
    copy(u"WindDirection"_s, u"WindDirection"_s, asIs);
    copy(u"WindChill"_s, u"WindChill"_s, asIs);
}

void writeDatabaseSections(
    Fill &fill, QSqlQuery &sections, const QString &number, int64_t lapStart, int64_t lapEnd)
{
    // The statement is prepared once by databaseFill and run again for each lap, so its three
    // values are bound by position: number, start and end of the lap.
    sections.bindValue(0, number);
    sections.bindValue(1, qint64(lapStart));
    sections.bindValue(2, qint64(lapEnd));
    if (!sections.exec())
        throw DatabaseError(sections.lastError().text().toStdString());
    QHash<QString, qint64> firstTimes;
    while (sections.next()) {
        QString name = sections.value(1).toString();
        // A row stored before the track editor renamed its section is a time of the section
        // under its new name; the feed goes on sending the old one.
        if (const auto renamed = fill.model.SectionRenames.constFind(name);
            renamed != fill.model.SectionRenames.constEnd())
            name = CutToColumnWidth(*renamed, StoredSectionNameWidth);
        // Rows arrive in order of elapsed time, so the earliest time under a name is kept and
        // later ones are ignored.
        if (!firstTimes.contains(name))
            firstTimes.insert(name, sections.value(0).toLongLong());
    }
    // Releases the result before the work table is written, and leaves the statement ready for the
    // next lap.
    sections.finish();
    for (const TSectionData &section : fill.model.TrackData.SectionList) {
        if (!fill.timedSection(section))
            continue;
        // The log holds cut names, so the track's name is cut the same way before the lookup.
        const auto found
            = firstTimes.constFind(CutToColumnWidth(section.Name, StoredSectionNameWidth));
        // Unlike the lap columns, a section without a logged time is written as null, so rewriting
        // a row clears a time it held before.
        fill.table.setValue(section.Name,
            found == firstTimes.constEnd() ? QVariant() : QVariant(fill.units.seconds(*found)));
    }
}

// Returns the car's entry in the field, or -1 when the field does not know it.
int32_t databaseFill(Fill &fill, const QString &number)
{
    // Looked up, never added: a number typed on a card must not enter the live field.
    const int32_t entry = FindOrAddCompetitor(fill.model, number, -1, false);

    QSqlQuery laps(fill.db);
    laps.setForwardOnly(true);
    // The aliases LSP, Tire, OT_Remain, OT_Used, Track and Ambient are the field names
    // writeDatabaseColumns asks for; renaming one here silently empties its column there.
    const QString lapSql
        = u"SELECT Number, TransponderID, LapTime, LapStatus, Status, TrackStatus, "
          "ElapsedTime, Laps, FastLap, Driver, Rank, GapOnTrack, LeaderLap, TOD, "
          "TimeBLeader, LapsBLeader, TimeBPrec, LapsBPrec, Laps-LastPitLap AS LSP, "
          "MinimumGap, MinGapOnStraights, TireType AS Tire, PushToPass AS OT_Remain, "
          "DP2P AS OT_Used, TrackTemp AS Track, AmbTemp AS Ambient, Humidity, "
          "Pressure, WindSpeed, WindDirection, WindChill FROM SessionLog "
          "WHERE Number = ? ORDER BY Number, ElapsedTime, Laps"_s;
    if (!laps.prepare(lapSql))
        throw DatabaseError(laps.lastError().text().toStdString());
    laps.addBindValue(number);
    if (!laps.exec())
        throw DatabaseError(laps.lastError().text().toStdString());
    // The laps are copied into memory and the log query is finished before the first row is
    // written, so no read is open on this connection while the work table changes.
    std::vector<QSqlRecord> rows;
    while (laps.next())
        rows.push_back(laps.record());
    laps.finish();

    QSqlQuery sections(fill.db);
    sections.setForwardOnly(true);
    if (!sections.prepare(u"SELECT SectionTime, [Section] FROM SectionLog WHERE Number = ? "
                          "AND ElapsedTime >= ? AND ElapsedTime <= ? "
                          "ORDER BY Number, ElapsedTime, [Section]"_s))
        throw DatabaseError(sections.lastError().text().toStdString());

    const bool withSections = fill.model.TrackData.SSections > 1;
    TableCursor &table = fill.table;
    for (const QSqlRecord &row : rows) {
        // The start of the section span and the speed are both computed from the lap time, so a
        // row without one is passed over.
        if (row.isNull(u"LapTime"_s))
            continue;
        const qint64 elapsed = row.value(u"ElapsedTime"_s).toLongLong();
        PendingRowGuard pending(table);
        // Car and elapsed time together identify a row, and both are given in their stored form. A
        // match is updated in place, so repeating a fill does not double the laps.
        if (table.locate(u"Car;ElapsedTime"_s,
                {table.storedText(u"Car"_s, number), fill.units.seconds(elapsed)}))
            table.edit();
        else
            table.insert();
        writeDatabaseColumns(fill, row, number, entry);
        // The span runs from the lap's start to its end in time units: a lap of 90000 that ends at
        // 500000 takes sections from 410000 to 500000.
        if (withSections)
            writeDatabaseSections(
                fill, sections, number, elapsed - row.value(u"LapTime"_s).toLongLong(), elapsed);
        table.post();
    }
    return entry;
}

TimeCardFillResult fillCars(
    TimeCardData &card, SessionModel &model, const QSqlDatabase &db, const QString &carList)
{
    TimeCardFillResult result;
    try {
        result.tableCreated = EnsureTimeCardTable(card, model, db);
    } catch (const std::exception &) {
        // Without its table the card only learns its cars below.
    }
    std::optional<TableCursor> table;
    try {
        table.emplace(db, card.WorkTable);
        table->setIndexName(u"ElapsedTime"_s);
    } catch (const std::exception &) {
        // Without a cursor no Fill is made, so the loop below still records the cars and the
        // caption but writes no rows.
        table.reset();
    }
    // Cleared before the cars are filled and set again after them, so a database error that leaves
    // in between also leaves the card without a tow filter.
    card.TowFilterSeconds.reset();

    std::optional<Fill> fill;
    if (table) {
        fill.emplace(Fill {card, model, db, *table, {}, TimeCardUnits::of(model.LiveSessionInfo)});
        for (const QString &column : TimeCardSectionColumns(table->definition()))
            fill->sectionColumns.insert(asciiLower(column));
    }

    int32_t cardCar = -1;
    for (const QString &number : splitCarList(carList)) {
        // The list grows over successive refreshes and holds each number once. Its size later
        // decides whether the card gets summary rows.
        if (!card.CarList.contains(number))
            card.CarList.append(number);
        // The blanks on both sides keep car 1 from being found inside " 12 ". Caption and search
        // use the same marked form.
        const QString marked = u' ' + number + u' ';
        if (!card.Options.ShowAll && card.Floating && !card.Caption.contains(marked))
            card.Caption += marked;
        if (!fill)
            continue;
        // An error of the database fill reaches the caller: its unfinished row
        // is dropped on the way out, and the cars before it keep their rows.
        cardCar
            = card.Options.IncludeInvalid ? databaseFill(*fill, number) : modelFill(*fill, number);
    }

    if (card.Options.ExcludeTowLaps) {
        // Seconds to the 4 decimals the filter is shown with.
        const double seconds = double(model.TowThreshold) / 1000.0
            / TimeCardUnits::of(model.LiveSessionInfo).timeUnit;
        // Rounded by scaling: a TowThreshold of 12346 with a time unit of 100 is 0.12346 seconds,
        // which becomes 0.1235.
        card.TowFilterSeconds = std::nearbyint(seconds * 10000.0) / 10000.0;
    }
    // Summary rows belong to a single car. With one number on the card, cardCar is the entry the
    // last fill returned, or -1 when the field has none.
    if (fill && card.CarList.size() == 1 && card.Options.IncludeSessionSummary)
        WriteTimeCardSummaryRows(*table, model, cardCar, card.Options.ExcludeOtherClasses);
    return result;
}

} // namespace

bool EnsureTimeCardTable(TimeCardData &card, const SessionModel &model, const QSqlDatabase &db)
{
    if (card.Tag < 0)
        return false;
    // The name is chosen once and then kept in the card, so later refreshes find the same table
    // again.
    if (card.WorkTable.isEmpty())
        card.WorkTable = ChooseTimeCardTableName(db, QCoreApplication::applicationPid(), card.Tag);
    // False means that no new table was made. An existing one keeps its rows and the section
    // columns it was created with, even if the track data has changed since.
    if (tableExists(db, card.WorkTable))
        return false;
    createTable(db, TimeCardTableDef(card.WorkTable, model.TrackData));
    card.CompareFilter.reset(); // a comparison belongs to the table it narrowed
    return true;
}

TimeCardFillResult RefreshTimeCard(
    TimeCardData &card, SessionModel &model, const QSqlDatabase &db, const QString &carList)
{
    if (card.Tag < 0)
        return {};
    const FillingGuard filling(card);
    if (!carList.isEmpty())
        return fillCars(card, model, db, carList);

    card.Options.ShowAll = true;
    QStringList numbers;
    // The numbers are collected before the first fill, because fillCars works on the model by
    // mutable reference and the loop should not depend on its list staying put. Empty numbers and
    // those starting with "P" are left out.
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        if (!car.Number.isEmpty() && !car.Number.startsWith(u'P'))
            numbers.append(car.Number);
    }
    TimeCardFillResult result;
    for (const QString &number : std::as_const(numbers)) {
        try {
            // Gathers the answers of the separate fills, so the caller learns of a new table
            // whichever car's fill created it.
            result.tableCreated |= fillCars(card, model, db, number).tableCreated;
        } catch (const std::exception &) {
            // The next car follows.
        }
    }
    // Replaces the caption as a whole; with ShowAll set, fillCars has added no single numbers to
    // it.
    if (card.Floating)
        card.Caption = u"Time Card for all cars "_s + TimeCardCaptionTail(model.LiveSessionInfo);
    return result;
}

QString TimeCardCaptionTail(const TSessionInfo &session)
{
    // Event "Cup", Title2 "Race" and code "R1" give "[Cup-Race R1 at ...]", with the session's
    // elapsed time at the end.
    return u"["_s + session.EventName + u'-' + session.Title2 + u' ' + session.SessionCode
        + u" at "_s + SecondsToTimeText(session.ElapsedSeconds, true, 3) + u']';
}

TimeCardRowFilter TimeCardRowFilterOf(const TimeCardData &card, bool towFilter)
{
    // Conditions and values are appended in step, so the n-th placeholder belongs to the n-th
    // value; a new condition must keep to that.
    QStringList conditions;
    TimeCardRowFilter filter;
    if (towFilter && card.TowFilterSeconds) {
        // In SQL a comparison with null is not true, so rows without a MinGapOnStraight also drop
        // out while the tow filter is on.
        conditions.append(u"\"MinGapOnStraight\" > ?"_s);
        filter.Values.append(*card.TowFilterSeconds);
    }
    if (card.CompareFilter) {
        // Both comparisons include their bound, so a lap that ends exactly at either end of the
        // window is shown.
        conditions.append(u"\"ElapsedTime\" >= ?"_s);
        filter.Values.append(card.CompareFilter->FromSeconds);
        if (card.CompareFilter->ToSeconds) {
            conditions.append(u"\"ElapsedTime\" <= ?"_s);
            filter.Values.append(*card.CompareFilter->ToSeconds);
        }
    }
    // The text brings its own leading blank and stays empty without conditions, so callers can
    // append it straight to the table name.
    if (!conditions.isEmpty())
        filter.Where = u" WHERE "_s + conditions.join(u" AND "_s);
    return filter;
}

QSqlQuery SelectTimeCardRows(const TimeCardData &card, const QSqlDatabase &db)
{
    QSqlQuery query(db);
    const TimeCardRowFilter filter = TimeCardRowFilterOf(card, true);
    // Laps of different cars can end at the same elapsed time; rowid then keeps them in the order
    // they were inserted.
    if (!query.prepare(u"SELECT * FROM %1%2 ORDER BY \"ElapsedTime\", rowid"_s.arg(
            QuoteSqlIdentifier(card.WorkTable), filter.Where)))
        throw DatabaseError(query.lastError().text().toStdString());
    for (const QVariant &value : filter.Values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
    return query;
}

} // namespace vantrel
