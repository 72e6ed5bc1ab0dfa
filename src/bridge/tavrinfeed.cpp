/*
 * Turns the live session model into the ordered list of text records that a feed reader gets on
 * connecting, on a refresh or on a timer tick. The public builders share one path: session state
 * first, then the cars, each record made by a writer lambda and gathered in a LineList. Connect
 * and refresh differ by a single flag, which adds a second pair of track records and the section
 * times and crossings. The timer variant stops after the state unless entries are wanted, and has
 * no weather record. Track temperatures are read from the database separately and handed in by the
 * caller, so building lines runs no query here.
 */
#include "bridge/tavrinfeed.h"

#include "model/sessionmodel.h"

#include <QSqlQuery>
#include <QVariant>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Collects lines; a writer that throws loses its line alone.
class LineList
{
public:
    explicit LineList(const MlpFailure &failed)
        : m_failed(failed)
    { }

    // Runs write at once, inside the call, so the callers' lambdas may capture loop variables by
    // reference.
    template <typename Writer>
    void add(const char *writer, Writer &&write)
    {
        try {
            QByteArray line = write();
            // An empty result means the writer has nothing to send; it is dropped without a
            // failure report.
            if (!line.isEmpty())
                m_lines.append(std::move(line));
        } catch (const std::exception &e) {
            // The callback may be an empty std::function; the failed line is then skipped
            // silently.
            if (m_failed)
                m_failed(QString::fromLatin1(writer), QString::fromUtf8(e.what()));
        }
    }

    // Moves the list out, so it must be the last use of the object.
    QList<QByteArray> take() { return std::move(m_lines); }

private:
    // Held by reference: the callback must outlive the list.
    const MlpFailure &m_failed;
    QList<QByteArray> m_lines;
};

// Lap-list entries without a completed lap (the start, the lap in progress) give no "$C": a
// reader would take them for laps.
bool holdsLap(const TLapTimes &lap)
{
    // Lap 3 with a time of 0 fails, as does lap 0 with any time.
    return lap.Lap >= 1 && lap.LapTime > 0;
}

void addState(LineList &lines, const SessionModel &m, bool trackTwice)
{
    const TSessionInfo &s = m.LiveSessionInfo;
    lines.add("SendVersion", [] { return MlpVersionRecord(); });
    lines.add("SendRun", [&] { return MlpRunRecord(s); });
    lines.add("SendTrack", [&] { return MlpTrackRecord(s, m.TrackData); });
    lines.add("SendMavTrack", [&] { return MlpMavTrackRecord(s, m.TrackData); });
    // The newest period is the last one, so with 3 periods index 2 is sent; with none there is no
    // flag record.
    if (const int64_t periods = m.FlagPeriods.length(); periods > 0)
        lines.add("SendFlag", [&] { return MlpFlagRecord(s, m.FlagPeriods[periods - 1]); });
    if (trackTwice) {
        lines.add("SendTrack", [&] { return MlpTrackRecord(s, m.TrackData); });
        lines.add("SendMavTrack", [&] { return MlpMavTrackRecord(s, m.TrackData); });
    }
}

// Per car its entry and its completed laps; with passages, each lap's section times after its
// completed lap, then the crossings of every lap.
void mlpFeedAddCars(LineList &lines, const SessionModel &m, bool passages)
{
    const TSessionInfo &s = m.LiveSessionInfo;
    for (int64_t i = 0; i < m.LiveCompetitors.length(); ++i) {
        const TCompetitorInfo &car = m.LiveCompetitors[i];
        lines.add("SendEntry", [&] { return MlpEntryRecord(s, car); });
        for (int64_t l = 0; l < car.LapList.length(); ++l) {
            const TLapTimes &lap = car.LapList[l];
            if (holdsLap(lap))
                lines.add("SendCompletedLap", [&] { return MlpCompletedLapRecord(s, car, lap); });
            // Skips only the sections. With passages on, they are sent even for a lap that
            // holdsLap rejected.
            if (!passages)
                continue;
            for (int64_t k = 0; k < lap.SectionTimes.length(); ++k)
                lines.add(
                    "SendSection", [&] { return MlpSectionRecord(s, car, lap.SectionTimes[k]); });
        }
        if (!passages)
            continue;
        // A second pass over the laps keeps the crossings behind all of the car's lap and section
        // records.
        for (int64_t l = 0; l < car.LapList.length(); ++l) {
            const TLapTimes &lap = car.LapList[l];
            for (int64_t k = 0; k < lap.Crossings.length(); ++k)
                lines.add("SendLineCrossing",
                    [&] { return MlpLineCrossingRecord(s, car, lap.Crossings[k]); });
        }
    }
}

// A new reader's sequence, or with refresh the Refresh button's.
QList<QByteArray> mlpFeedSequence(const SessionModel &m,
    const QList<TrackTemperatureReading> &trackTemperatures, const MlpFailure &failed, bool refresh)
{
    LineList lines(failed);
    addState(lines, m, refresh);
    mlpFeedAddCars(lines, m, refresh);
    lines.add(
        "SendWeather", [&] { return MlpWeatherRecord(m.LiveSessionInfo, trackTemperatures); });
    return lines.take();
}

} // namespace

QList<QByteArray> MlpConnectLines(const SessionModel &m,
    const QList<TrackTemperatureReading> &trackTemperatures, const MlpFailure &failed)
{
    return mlpFeedSequence(m, trackTemperatures, failed, false);
}

QList<QByteArray> MlpRefreshLines(const SessionModel &m,
    const QList<TrackTemperatureReading> &trackTemperatures, const MlpFailure &failed)
{
    return mlpFeedSequence(m, trackTemperatures, failed, true);
}

QList<QByteArray> MlpRefreshTimerLines(
    const SessionModel &m, bool entries, const MlpFailure &failed)
{
    LineList lines(failed);
    const TSessionInfo &s = m.LiveSessionInfo;
    addState(lines, m, false);
    if (!entries)
        return lines.take();
    for (int64_t i = 0; i < m.LiveCompetitors.length(); ++i) {
        const TCompetitorInfo &car = m.LiveCompetitors[i];
        lines.add("SendEntry", [&] { return MlpEntryRecord(s, car); });
        // Laps serves as an index into LapList: with 5 entries, 0 to 4 pass, while 5 or a negative
        // value gives the entry record alone.
        if (car.Laps >= 0 && car.Laps < car.LapList.length())
            lines.add("SendCompletedLap", [&] { return MlpCompletedLapRecord(s, car); });
    }
    return lines.take();
}

QList<TrackTemperatureReading> ReadTrackTemperatures(const QSqlDatabase &db)
{
    QList<TrackTemperatureReading> rows;
    // A closed database or a failed query yields an empty list, which the caller cannot tell from
    // an empty table.
    if (!db.isValid() || !db.isOpen())
        return rows;
    QSqlQuery query(db);
    // Has to be set before exec to take effect; rows are read once, front to back.
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT \"LoopName\", \"TempFahrenheit\" FROM \"TrackTemperature\""_s))
        return rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toDouble()});
    return rows;
}

} // namespace vantrel
