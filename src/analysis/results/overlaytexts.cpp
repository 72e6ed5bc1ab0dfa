/*
 * Decides when the feed counts as down and writes the two overlay texts to match. The warning
 * constants double as markers: a later call looks for them in a text to blank a warning that no
 * longer holds, and the check for the pit-lane line looks for them before anything is replaced.
 * The caller must therefore hand in the texts as the previous refresh left them.
 */
#include "analysis/results/overlaytexts.h"

#include "common/colorutils.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString NotConnected = u"NOT CONNECTED"_s;
const QString NoDataFeed = u"NO DATA FEED"_s;

bool showsWarning(const QString &text)
{
    return text.contains(NoDataFeed) || text.contains(NotConnected);
}

} // namespace

bool FeedWarningActive(const FeedConnectionState &state)
{
    if (state.PlayEnabled || !state.ReplayRemoteHidden || !state.InputSocketExists)
        return false;
    // A closed socket counts as silent at once, an open one only above two idle seconds: 2 still
    // passes, 3 does not.
    const bool silent = !state.SocketConnected || state.IdleSeconds > 2;
    return silent && !state.BridgeConnected;
}

void ApplyFeedWarning(const FeedConnectionState &state, int32_t clockSecond, OverlayText &carsInPit,
    OverlayText &announcements)
{
    if (FeedWarningActive(state)) {
        // Only the top text changes colour here; the bottom one keeps its own until the warning
        // ends.
        carsInPit.Color = clockSecond % 2 != 0 ? Colors::Yellow : Colors::Red;
        const QString text = state.SocketConnected
            ? NoDataFeed + u" ("_s + state.Address + u':' + QString::number(state.Port) + u')'
            : NotConnected;
        carsInPit.Text = text;
        announcements.Text = text;
        return;
    }
    // Only a text that still holds a warning is blanked, so a pit-lane line or an announcement
    // survives.
    if (showsWarning(carsInPit.Text)) {
        carsInPit.Color = Colors::SysBtnFace;
        carsInPit.Text.clear();
    }
    if (showsWarning(announcements.Text)) {
        announcements.Color = Colors::SysBtnFace;
        announcements.Text.clear();
        announcements.FontColor = ContrastingTextColor(Colors::SysBtnFace, announcements.FontColor);
    }
}

QString PitLaneLine(const QStringList &numbers, int32_t carsOnTrack)
{
    QStringList listed;
    for (const QString &number : numbers) {
        if (!number.isEmpty() && number.size() <= 4 && number.front() >= u'0'
            && number.front() <= u'9')
            listed << number;
    }
    return u"IN PIT: "_s + listed.join(u',') + u" ["_s + QString::number(carsOnTrack)
        + u" cars on track]"_s;
}

bool HoldsPitLaneLine(const QString &carsInPitText)
{
    // The silent-feed warning carries the address after the words, so it is
    // matched by its start.
    return carsInPitText == NotConnected || carsInPitText.startsWith(NoDataFeed);
}

} // namespace vantrel
