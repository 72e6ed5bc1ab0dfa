/*
 * Builds the main window's texts from values passed in, keeping no state between calls. The
 * caption composer starts from program, venue and run, then lets alert, connection, heartbeat and
 * filter states add to it in a fixed order, and hands the result to the replay marker last.
 * Percentages share one rounding helper, and fractional numbers share one locale without digit
 * grouping.
 */
#include "feed/displaytexts.h"

#include "feed/inputthread.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A whole percentage, halves to even.
QString percentText(double part, double whole)
{
    // whole must not be zero, so each caller checks its total first. 1 of 8 is 12.5 and gives
    // "12"; 3 of 8 is 37.5 and gives "38".
    return QString::number(static_cast<qint64>(std::nearbyint(part / whole * 100.0)));
}

// The locale's decimal separator, without thousands separators.
QLocale screenLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString SessionCaption(const QString &programTitle, const QString &venue, const QString &runName,
    const QString &sessionCode, bool tenthsMark)
{
    return programTitle + u" - Vantrel"_s + (tenthsMark ? u" [HALVARD] "_s : u" "_s) + venue + u' '
        + runName + u" ("_s + sessionCode + u')';
}

QString StandardTimingServerAddress()
{
    return InputThreadSettings().PrimaryAddr;
}

QString ComposeWindowTitle(const WindowTitleState &s)
{
    QString title = s.ProgramTitle + u" (V"_s + s.ProgramVersion + u") - "_s + s.Venue + u' '
        + s.RunName + u" ("_s + s.SessionCode + (s.Metric ? u") METRIC"_s : u")"_s);

    // A visible alert extends the title, while a hidden restore replaces it entirely; the parts
    // below are still added to the replacement.
    if (s.AlertVisible && s.AlertMessage.contains(u"Loading Session"_s) && s.RestoreRowCount > 0)
        title += u"  Loading Session "_s
            + percentText(double(s.RestorePosition), double(s.RestoreRowCount)) + u'%';
    else if (s.AlertExists && !s.AlertVisible && s.AlertMessage.startsWith(u"Restoring Session"_s))
        title = s.AlertMessage;

    // A connected bridge suppresses the warning; with the intake itself down, neither text appears
    // then.
    if (s.IntakeExists && !s.IntakeConnected && !(s.BridgeExists && s.BridgeConnected))
        title += u'[' + s.IntakeAddress + u" NOT CONNECTED]"_s;
    else if (s.IntakeExists && s.IntakeConnected
        && s.IntakeAddress != StandardTimingServerAddress())
        title += u" * Connected to: "_s + s.IntakeAddress;

    QStringList tags;
    if (s.BridgeExists && s.BridgeActive)
        tags << u"Tavrin"_s;
    if (s.HeartbeatSeen)
        tags << u"MLP"_s;
    if (s.SeriesHeartbeatSeen)
        tags << u"Mav"_s;
    if (!tags.isEmpty())
        title += u" ("_s + tags.join(u'+') + u')';

    if (!s.SessionFilter.isEmpty())
        title.prepend(u"[ "_s + s.SessionFilter + u" ONLY ] "_s);

    // A unit of zero or less counts as 1, which avoids a division by zero. Threshold 15000 with
    // unit 10 gives 1.50 s.
    if (s.TowFilter) {
        const double seconds
            = double(s.TowThreshold) / 1000.0 / double(s.TimeUnit > 0 ? s.TimeUnit : 1);
        title += u" Tow Filter Enabled ("_s + screenLocale().toString(seconds, 'f', 2) + u"s )"_s;
    }
    // Marking comes last so that the replay prefix stands before the session filter and survives a
    // replaced title.
    return ReplayMarkedCaption(title, s.Replay);
}

QString ReplayMarkedCaption(const QString &caption, bool replay)
{
    return replay ? u"[Replay] "_s + caption : caption;
}

QString ReplayMenuCaption(const ReplayStatus &replay)
{
    if (!replay.FileOpen || replay.FileSize <= 0)
        return u"Replay"_s;
    return (replay.Playing ? u"Replay [>] ("_s : u"Replay [||] ("_s)
        + QString::number(replay.Position) + u'/' + QString::number(replay.FileSize) + u" - "_s
        + percentText(double(replay.Position), double(replay.FileSize)) + u"%)"_s;
}

// Sizes are divided by 1000, not 1024, so 12500 bytes read 12.500. An unknown total of zero shows
// 0%.
QString SessionDownloadText(qint64 receivedBytes, qint64 expectedBytes, double seconds)
{
    const QLocale locale = screenLocale();
    const QString percent
        = expectedBytes > 0 ? percentText(double(receivedBytes), double(expectedBytes)) : u"0"_s;
    return u"Get Session - Receiving: "_s + locale.toString(receivedBytes / 1000.0, 'f', 3) + u'/'
        + locale.toString(expectedBytes / 1000.0, 'f', 3) + u" KB ("_s
        + locale.toString(seconds, 'f', 3) + u" s) - "_s + percent + u'%';
}

} // namespace vantrel
