#include "store/timecardtable.h"
#include "platform/asciitext.h"

#include "common/dbtools.h"
#include "model/databasetransaction.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "store/tablecursor.h"
#include "store/tabledefinition.h"
#include "store/timecardrows.h"

#include <QSet>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TimeCardTable = u"TimeCard"_s;

// SQLite compares column names without regard to ASCII case only.
QString columnKey(const QString &name)
{
    return asciiLower(name);
}

bool hasTimedColumns(const TSectionData &section)
{
    return section.Length > 0 && section.Name != "LAP"_L1;
}

struct TimeCardLayout
{
    TableDef def;
    QSet<QString> sectionColumns; // column keys of the section time columns
};

TimeCardLayout timeCardLayout(const TTrackData &track)
{
    const QList<FieldDef> leading = TimeCardLeadingFields(false);
    const QList<FieldDef> &trailing = TimeCardTrailingFields();

    TimeCardLayout layout;
    layout.def.name = TimeCardTable;
    layout.def.fields = leading;
    QSet<QString> used;
    for (const FieldDef &field : leading + trailing)
        used.insert(columnKey(field.name));

    for (const TSectionData &section : track.SectionList) {
        if (!hasTimedColumns(section))
            continue;
        // Section names come from the feed. A name that a column already has
        // (a fixed column such as "TOD", or an earlier section of the same
        // name, which FindSectionIndex resolves to that earlier section
        // anyway) gets no second column.
        const QString otName = section.Name + u"_OT"_s;
        if (used.contains(columnKey(section.Name)) || used.contains(columnKey(otName)))
            continue;
        used.insert(columnKey(section.Name));
        used.insert(columnKey(otName));
        layout.sectionColumns.insert(columnKey(section.Name));
        layout.def.fields.append({section.Name, FieldType::Float, 0});
        layout.def.fields.append({otName, FieldType::Boolean, 0});
        layout.def.indexes.append({section.Name, {section.Name}, {}, false});
    }
    layout.def.fields.append(trailing);
    for (const QString &name : {u"Car"_s, u"Lap"_s, u"LapTime"_s, u"ElapsedTime"_s, u"TOD"_s})
        layout.def.indexes.append({name, {name}, {}, false});
    layout.def.defaultIndex = u"ElapsedTime"_s;
    return layout;
}

void fillSections(TableCursor &card, const SessionModel &model, const TLapTimes &lap,
    const QSet<QString> &sectionColumns, const TimeCardUnits &units)
{
    const TTrackData &track = model.TrackData;
    for (const TSectionData &section : track.SectionList) {
        try {
            if (!hasTimedColumns(section) || !sectionColumns.contains(columnKey(section.Name)))
                continue;
            const int32_t position = FindSectionIndex(model, section.Name);
            if (position < 0 || position >= lap.SectionTimes.length())
                continue;
            const TSectionTimes &entry = lap.SectionTimes[position];
            const std::optional<double> value = units.sectionValue(
                section.Length, entry.SectionTime, section.SectionType.contains(u'T'));
            if (!value)
                continue;
            card.setValue(section.Name, *value);
            const QString otName = section.Name + u"_OT"_s;
            if (card.fieldExists(otName))
                card.setValue(otName, entry.PushToPassUsed);
        } catch (const std::exception &) {
            // The section stays empty; the row goes on.
        }
    }
}

} // namespace

void BuildTimeCardTable(const SessionModel &model, const QSqlDatabase &db)
{
    const TTrackData &track = model.TrackData;
    const TimeCardLayout layout = timeCardLayout(track);

    // A table left by an earlier build holds the columns of the track of that
    // time: with sections it is built again from scratch.
    if (tableExists(db, TimeCardTable) && track.SectionList.length() > 0) {
        try {
            deleteTable(db, TimeCardTable);
        } catch (const DatabaseError &) {
            // Kept as it is; its rows are filled up below.
        }
    }
    if (!tableExists(db, TimeCardTable))
        createTable(db, layout.def);

    TableCursor card(db, TimeCardTable);
    card.setIndexName(u"ElapsedTime"_s);

    const TimeCardUnits units = TimeCardUnits::of(model.LiveSessionInfo);
    const bool withSections = track.SectionList.length() > 1;

    DatabaseTransaction transaction(db);
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        try {
            const TLapTimesArray &laps = car.LapList;
            int64_t lastPitLap = 0;
            for (int64_t index = 0; index < laps.length(); ++index) {
                const TLapTimes &lap = laps[index];
                if (lap.Lap <= 0)
                    continue;
                // Counted for every lap, also those already in the table, so
                // laps added later still count from the right pit stop.
                const int64_t lapsSincePit = index - lastPitLap;
                if (lap.LapStatus == "P"_L1)
                    lastPitLap = index;

                const double elapsed = units.seconds(lap.ElapsedTime);
                if (card.locate(u"Car;ElapsedTime"_s, {car.Number.left(6), elapsed}))
                    continue;
                card.insert();
                try {
                    SetTimeCardLapColumns(
                        card, car, laps, index, lapsSincePit, track.TrackLength, units);
                } catch (const std::exception &) {
                    // The row keeps the values set so far.
                }
                if (withSections)
                    fillSections(card, model, lap, layout.sectionColumns, units);
                try {
                    card.post();
                } catch (const DatabaseError &) {
                    card.cancel();
                }
            }
        } catch (const std::exception &) {
            if (card.state() != TableCursor::State::Browse)
                card.cancel();
        }
    }
    transaction.commit();
}

} // namespace vantrel
