/*
 * Reads a $R record field by field, updates the live session's identity from it and then writes a
 * session info row. Each field read shortens the remaining bytes, so the reads must keep the
 * record's order. The session code pattern is applied first because the later code and title steps
 * use the series and run number it sets. The row comes last, so the session is already updated
 * when there is no table or the write fails.
 */
#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/sessionrecords.h"
#include "feed/sessionrows.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/hexdigit.h"
#include "platform/win1252.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QString genericRunName(QChar first)
{
    switch (first.unicode()) {
    case u'I':
        return u"Corvo Qualifying"_s;
    case u'P':
        return u"Practice"_s;
    case u'Q':
        return u"Qualifying"_s;
    case u'R':
        return u"Race"_s;
    default:
        return u"Test"_s;
    }
}

// An empty result means the letter is unknown and leaves the fallback to the caller.
QString seriesOfLetter(QChar letter)
{
    switch (letter.unicode()) {
    case u'F':
        return u"Corvo Starter"_s;
    case u'I':
        return u"CORVO"_s;
    case u'L':
        return u"Corvo Juniors"_s;
    case u'P':
        return u"Corvo Academy"_s;
    default:
        return {};
    }
}

// Series and run number from a session code of the form "X.S" or "XN.S"; other codes leave
// both as they are.
void applySessionCodePattern(TSessionInfo &s, const QString &code)
{
    qsizetype dot = -1;
    if (code.size() == 3 && code.at(1) == u'.')
        dot = 1;
    else if (code.size() == 4 && code.at(2) == u'.')
        dot = 2;
    if (dot < 0)
        return;
    const QChar letter = code.at(dot + 1);
    const QString series = seriesOfLetter(letter);
    // Without a known series, the short form uses its first character and the long form the letter
    // after the dot: "A.X" gives "A", "A1.X" gives "X".
    if (!series.isEmpty())
        s.Series = series;
    else
        s.Series = dot == 1 ? QString(code.at(0)) : QString(letter);
    if (dot == 1) {
        s.RunNr = 1;
    } else {
        // The run number is one hexadecimal digit, so "PA.I" is run 10. A character that is no
        // such digit counts as run 1.
        const int digit = hexDigitValue(char16_t(code.at(1).unicode()));
        s.RunNr = digit < 0 ? 1 : digit;
    }
}

} // namespace

void ProcessRunInfo(SessionRecordContext &context, const QByteArray &record)
{
    QByteArray rest = record;
    NextFieldAnsi(FeedSeparator(), rest);
    NextFieldAnsi(FeedSeparator(), rest);
    const QByteArray runId = NextFieldAnsi(FeedSeparator(), rest);
    QString code = decodeWindows1252(NextFieldAnsi(FeedSeparator(), rest));
    const QString eventName = decodeWindows1252(NextFieldAnsi(FeedSeparator(), rest));
    QString eventShortName = decodeWindows1252(NextFieldAnsi(FeedSeparator(), rest));
    if (eventShortName.isEmpty())
        eventShortName = u"X"_s;
    const QString field7 = decodeWindows1252(NextFieldAnsi(FeedSeparator(), rest)).trimmed();
    QString runType = decodeWindows1252(NextFieldAnsi(FeedSeparator(), rest));
    // This ninth field is the start time in the short form. If bytes remain after it, it was the
    // run type and the start follows.
    QByteArray start = NextFieldAnsi(FeedSeparator(), rest);
    // The longer form carries one more field before the run type.
    if (!rest.isEmpty()) {
        runType = decodeWindows1252(start);
        start = NextFieldAnsi(FeedSeparator(), rest);
    }

    TTimeGear &gear = context.gear;
    TSessionInfo &s = context.session().LiveSessionInfo;
    // A run type longer than one character is named by its first letter, so "Q1" becomes
    // "Qualifying". A single letter or an empty type takes the name from field 7.
    const QString runName = runType.size() > 1 ? genericRunName(runType.at(0)) : field7;
    applySessionCodePattern(s, code);

    // The old ID is kept for the comparison below. An old ID of 0 means no run was held yet, so
    // the first record does not count as a change of run.
    const int32_t oldRunId = s.RunID;
    s.RunID = ParseFeedHex(runId);
    if (oldRunId != 0 && oldRunId != s.RunID) {
        // A new run under the old code: "new" makes the input processing start a new session.
        if (code.isEmpty())
            s.Series = u"Series"_s;
        if (code == s.SessionCode)
            code = u"new"_s;
    } else if (code.isEmpty() && s.Series != u"Series"_s) {
        code = s.Series + u'_' + s.RunName;
    }
    if (!code.isEmpty() && code != s.SessionCode)
        s.SessionCode = code;
    s.EventName = eventName;
    s.EventShortName = eventShortName;
    // With the override on, the session keeps its run name, type and title, while the code and
    // event names above are still taken. The row below gets the record's values either way.
    if (!gear.Settings.switchOn(TimeGearSettings::SwitchOverrideSession)) {
        s.RunName = runName;
        s.RunType = runType;
        // A run number of 0 or less is left out of the title: run 2 gives " Practice 2", run 0
        // gives " Practice".
        s.Title = s.RunNr <= 0 ? u' ' + runName : u' ' + runName + u' ' + QString::number(s.RunNr);
    }
    // Zero stands for a start not yet known, which section times may later calibrate.
    if (s.StartTime < 0)
        s.StartTime = 0;

    SessionRows *rows = context.rows();
    if (!rows)
        return;
    // The start time is converted inside the try as well, so an unreadable one costs the row and a
    // log line but does not end the record with an exception.
    try {
        SessionInfoRow row;
        row.SessionCode = code;
        row.EventName = eventName;
        row.EventShortName = eventShortName;
        row.RunName = runName;
        row.RunType = runType;
        row.StartDateTime = UnixSecondsToDateTime(ParseFeedHex(start));
        rows->writeSessionInfoRow(row);
    } catch (const std::exception &e) {
        gear.logLine(u"*** SessionInfo row of $R not written: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace vantrel
