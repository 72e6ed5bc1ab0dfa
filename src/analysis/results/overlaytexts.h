#pragma once

#include "platform/tcolor.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

// The two texts over the main window's track-map image: the top one
// ("txtCarsInPit") carries the pit-lane line, the bottom one
// ("txtAnnouncements") race control's announcements; both carry the feed
// connection warnings. Pure functions of plain inputs; any thread.

struct OverlayText
{
    QString Text;
    TColor Color = Colors::SysBtnFace; // the text's background
    TColor FontColor = Colors::Black;

    friend bool operator==(const OverlayText &, const OverlayText &) = default;
};

// What the warnings depend on, as the main window sees it at the refresh.
struct FeedConnectionState
{
    bool PlayEnabled = false; // the Replay menu's Play item
    bool ReplayRemoteHidden = false; // the replay remote window exists and is hidden
    bool InputSocketExists = false; // the intake thread and its socket exist
    bool SocketConnected = false;
    int32_t IdleSeconds = 0; // seconds without data on the connected socket
    QString Address;
    uint16_t Port = 0;
    bool BridgeConnected = false; // the bridge window exists and its socket is connected
};

// Whether the feed connection warning is shown: no replay running, the
// feed's socket closed or silent for more than two seconds, and the bridge not
// feeding the session instead.
bool FeedWarningActive(const FeedConnectionState &state);

// Applies the warning to both texts. In the warning state the top text blinks
// (yellow in odd seconds of `clockSecond`, red in even ones) and both read
// "NOT CONNECTED" or "NO DATA FEED (address:port)". Outside it a text that
// still shows a warning is blanked on the button-face colour, the bottom one
// with a font colour readable on it.
void ApplyFeedWarning(const FeedConnectionState &state, int32_t clockSecond, OverlayText &carsInPit,
    OverlayText &announcements);

// The pit-lane line: "IN PIT: " + the listed numbers joined by "," + " [" +
// the count of cars on track + " cars on track]". `numbers` are the pit-lane
// order's car numbers; only those of one to four characters that begin with
// a digit are listed.
QString PitLaneLine(const QStringList &numbers, int32_t carsOnTrack);

// Whether the top text shows a connection warning that the pit-lane line must
// not replace.
bool HoldsPitLaneLine(const QString &carsInPitText);

} // namespace vantrel
