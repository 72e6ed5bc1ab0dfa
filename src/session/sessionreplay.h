#pragma once

#include "feed/replayfile.h"
#include "feed/replaystatus.h"
#include "feed/replaystoppoints.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace vantrel {

class LiveSession;

// What the replay does to things around it. Every hook may be left empty.
struct SessionReplayHooks
{
    // Monotonic wall-clock milliseconds; tests pin it. Empty: a steady clock.
    std::function<int64_t()> clockMs;
    // A message for the user ("Replay took: ...", "Replay paused ...", "Jump To Point not
    // found. ..."); shown without blocking the replay.
    std::function<void(const QString &)> message;
    // The replay's commands and captions must follow status(): a file was loaded or closed, a
    // run started, paused or ended.
    std::function<void()> stateChanged;
    std::function<void(const QString &)> setReplayCaption; // `mnuReplay`
    std::function<void(const QString &)> setCaption; // the main window's caption
    std::function<void(const QString &)> programLog;
    // Every replayed line, without its line end, goes to the relay server's clients.
    // number: the line's number in the relay stream (FeedInput::appendRelayed).
    std::function<void(const QByteArray &line, qint64 number)> relayLine;
    // The primary track map: its speed factor and its refresh timer.
    std::function<void(double)> setTrackMapSpeed;
    std::function<int()> trackMapInterval;
    std::function<void(int intervalMs, bool enabled)> setTrackMapTimer;
};

// The replay of a raw session log through the live session's input, as if the lines came from
// the feed: Load File, Play/Pause, Speed, Close File, Play Until and Jump To. Playing is a
// timer-driven pump on the main thread: it appends lines to the input buffer under InputLock,
// runs the parse loop (or starts the parse worker), and paces itself by the log's heartbeat
// lines, returning to the event loop between steps so that every other command can run.
// Jump To decodes without pacing through the same parse loop. Owned by the program (or a test)
// beside the live session, which must outlive it; main thread only, called without InputLock.
class SessionReplay : public QObject
{
    Q_OBJECT

public:
    SessionReplay(LiveSession &session, SessionReplayHooks hooks, QObject *parent = nullptr);
    ~SessionReplay() override;

    // Opens a log (or the log in a ".zip"). A file already open is closed first, whatever
    // becomes of the new one. False with "Unable to open file:" + name (or the archive's
    // reason) in *error. The intake is paused while a file is loaded.
    bool load(const QString &path, QString *error);
    // Play, or Pause while playing.
    void playPause();
    // Close File: the run ends at its next step without "Replay took: ".
    void close();

    // Speed: a factor not above 0 becomes 1. The track map follows while playing.
    void setSpeed(double speed);
    double speed() const { return m_speed; }

    // The Disable DB check: rows are written while it is clear; a run reads it when it starts.
    void setDisableDatabase(bool checked);

    ReplayStopPoints &stopPoints() { return m_stops; }
    // Play Until: the answer sets one stop point; the running replay pauses there.
    void setStopPoint(const QString &answer) { m_stops.readAnswer(answer); }
    // Jump To: decodes only what keeps the clock current up to the stop point the answer sets,
    // line by line through the live session's parse loop, so the session checks run as when
    // playing. An empty answer changes nothing. Busy (and nothing changed) while another party
    // decodes: ask again later. progress, when given, hears the file position every slice of
    // lines; false from it stops the jump where it is (Cancelled).
    enum class JumpResult { Done, Busy, NoFile, Cancelled, Running };
    using JumpProgress = std::function<bool(int64_t position, int64_t size)>;
    JumpResult jumpTo(const QString &answer, const JumpProgress &progress = {});

    // The same jump in slices, for a caller that goes back to its event loop between them (a
    // progress box with Cancel): beginJump answers Running when a jump has begun, and each
    // jumpSlice decodes at most maxLines lines and answers Running until the jump is over.
    // Playing waits meanwhile; Close File ends the jump at its next slice (Cancelled).
    JumpResult beginJump(const QString &answer);
    JumpResult jumpSlice(int64_t maxLines);
    JumpResult cancelJump();
    bool jumping() const { return m_jumping; }

    bool fileOpen() const { return m_file.isOpen(); }
    bool playing() const { return m_playing; }
    ReplayStatus status() const;

    // One step of the play pump, as its timer runs it: lines up to the next pause of the
    // pacing. Returns the milliseconds until the next step, or -1 when the run has ended.
    int pumpStep();

private:
    int64_t nowMs() const;
    void beginRun();
    void endRun();
    void closeFile();
    void schedule(int ms);
    void decodeLine();
    bool testStopPoints(int64_t referenceMs);
    void pause();
    void setDatabaseWrites(bool enabled);
    void changed();
    JumpResult endJump(bool cancelled, const QStringList &messages);

    LiveSession &m_session;
    SessionReplayHooks m_hooks;
    ReplayFile m_file;
    ReplayStopPoints m_stops;
    QTimer m_pump;
    double m_speed = 1.0;
    bool m_disableDatabase = false;
    bool m_playing = false; // the Play item reads "Pause"
    bool m_jumping = false; // a sliced jump has begun and not ended
    int64_t m_jumpStartMs = 0;
    bool m_runActive = false; // a run began and has not been wound up
    bool m_loadSuspended = false; // the intake was paused by loading the file
    bool m_runSuspended = false;
    bool m_afterWait = false; // the pump waits; the reference is reset and stops tested after
    int m_trackMapInterval = 0;
    int64_t m_replayStartMs = -1; // first Play since the program started; never reset
    int64_t m_referenceMs = 0; // the pace reference
};

} // namespace vantrel
