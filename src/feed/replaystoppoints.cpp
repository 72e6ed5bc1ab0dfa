/*
 * Stores a prompt's answer as one of four independent stop points and tests those points against
 * the live session while a replay runs. An answer changes just the point of its kind, and text
 * that cannot be read as that kind leaves the point unset. The test clears a point before building
 * its message, so one answer fires once. Messages share a single wall-clock duration text, which
 * is asked for when the first point fires.
 */
#include "feed/replaystoppoints.h"

#include "common/timetext.h"
#include "model/sessioninfo.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Whole seconds of a time text, or nullopt when the text does not read as a time. The time
// reader gives 0 for any text it cannot read, so a 0 from a text with a digit other than 0 (or
// with no digit at all) is a failure, not a zero time.
std::optional<int32_t> readSeconds(const QString &text)
{
    const int32_t ms = TimeTextToMs(text);
    if (ms == 0) {
        bool digit = false;
        for (const QChar c : text) {
            if (c.isDigit()) {
                digit = true;
                if (c != u'0')
                    return std::nullopt;
            }
        }
        if (!digit)
            return std::nullopt;
    }
    // Rounds to the nearest second, with halves going to the even one in the default rounding
    // mode: 2500 ms gives 2 and 3500 ms gives 4.
    return int32_t(std::nearbyint(double(ms) / 1000.0));
}

bool isFlagLetter(const QString &text)
{
    // The match is case-sensitive and looks at the untrimmed first character, so "g" or " G" is
    // read as a lap number instead.
    return !text.isEmpty() && QStringView(u"CGKRY").contains(text.front());
}

} // namespace

QString ReplayStopPoints::defaultText() const
{
    QString text;
    if (StopLap != -1)
        text = QString::number(StopLap);
    if (StopElapsed != -1)
        text = SecondsToTimeText(StopElapsed, true, 0);
    if (StopTimeOfDay != -1)
        text = SecondsToTimeText(StopTimeOfDay, true, 0);
    if (!StopFlag.isEmpty())
        text = StopFlag;
    return text;
}

ReplayStopPoints::Kind ReplayStopPoints::readAnswer(const QString &text)
{
    // This test must come before the one for a colon, because a time of day such as "TOD=14:30:00"
    // contains colons too and would be stored as an elapsed time.
    if (text.contains(u"TOD="_s)) {
        QString rest = text;
        rest.remove(rest.indexOf(u"TOD="_s), 4);
        StopTimeOfDay = readSeconds(rest.trimmed()).value_or(-1);
        return Kind::TimeOfDay;
    }
    if (text.contains(u':')) {
        StopElapsed = readSeconds(text.trimmed()).value_or(-1);
        return Kind::Elapsed;
    }
    if (isFlagLetter(text)) {
        StopFlag = text;
        return Kind::Flag;
    }
    bool ok = false;
    const int32_t lap = text.trimmed().toInt(&ok, 10);
    StopLap = ok ? lap : -1;
    return Kind::Lap;
}

QStringList TestStopPoints(ReplayStopPoints &points, const TSessionInfo &session,
    const std::function<QString()> &duration, bool firstOnly)
{
    QStringList messages;
    QString tail;
    // Returns firstOnly so that the caller can stop right after the message. Points whose
    // condition also holds then stay set and fire in a later test.
    const auto fired = [&](const QString &text) {
        if (tail.isEmpty())
            tail = u". Reached in "_s + duration() + u'.';
        messages << text + tail;
        return firstOnly;
    };
    // A lap or a flag says where in the race it was found; the duration is the replay's own.
    const auto raceTime = [&session] {
        return u" (race time "_s + SecondsToTimeText(session.ElapsedSeconds, false, 0) + u')';
    };
    // Laps are compared for equality, unlike the times below: a lap the leader's count skips does
    // not fire, and the point stays set.
    if (points.StopLap != -1 && points.StopLap == session.LeaderCurrentLap) {
        const int32_t lap = points.StopLap;
        points.StopLap = -1;
        if (fired(u"Replay paused on Lap "_s + QString::number(lap) + raceTime()))
            return messages;
    }
    if (points.StopElapsed != -1 && session.ElapsedSeconds >= double(points.StopElapsed)) {
        const int32_t elapsed = points.StopElapsed;
        points.StopElapsed = -1;
        if (fired(u"Replay paused at "_s + SecondsToTimeText(elapsed, true, 0)))
            return messages;
    }
    const QString &status = session.TrackStatus;
    // A single letter matches the first letter of the status, so "y" fits "Yellow". A longer text
    // must equal the whole status, so "Ye" does not. Case is ignored in both.
    if (!points.StopFlag.isEmpty() && !status.isEmpty()
        && ((points.StopFlag.size() == 1
                && points.StopFlag.compare(status.left(1), Qt::CaseInsensitive) == 0)
            || status.compare(points.StopFlag, Qt::CaseInsensitive) == 0)) {
        const QString flag = points.StopFlag;
        points.StopFlag.clear();
        if (fired(u"Replay paused at Flag="_s + flag + raceTime()))
            return messages;
    }
    // FeedTOD counts TimeUnit ticks per millisecond. With a unit of 100, 52200 seconds become
    // 5,220,000,000 ticks, which is why the product is 64-bit. A unit of 0 counts as 1, or the
    // threshold would be 0 and fire at once.
    if (points.StopTimeOfDay != -1
        && session.FeedTOD
            >= int64_t(points.StopTimeOfDay) * 1000 * int64_t(std::max(session.TimeUnit, 1))) {
        const int32_t timeOfDay = points.StopTimeOfDay;
        points.StopTimeOfDay = -1;
        fired(u"Replay paused at "_s + SecondsToTimeText(timeOfDay, true, 0));
    }
    return messages;
}

QString ReplayDurationText(int64_t ms)
{
    // A negative duration shows as zero. Hours are not wrapped at a day or padded: 3723004 ms
    // gives "1:02:03.004".
    if (ms < 0)
        ms = 0;
    const int64_t hours = ms / 3600000;
    return QString::number(hours) + u':'
        + u"%1:%2.%3"_s.arg((ms / 60000) % 60, 2, 10, QChar(u'0'))
              .arg((ms / 1000) % 60, 2, 10, QChar(u'0'))
              .arg(ms % 1000, 3, 10, QChar(u'0'));
}

} // namespace vantrel
