#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vantrel {

class TavrinModule;

// Takes the verbose stamp ("yyyy-mm-dd h:nn:ss.zzz" and " - ") off a traffic-log line and trims
// what is left; any other line comes back unchanged.
QString StripTavrinLogStamp(const QString &line);
// Panel 1 of a replay: position and size in 128-byte blocks and the percentage read. A file
// shorter than one block counts as read whole.
QString TavrinReplayProgress(qint64 position, qint64 size);

// Plays a recorded bridge traffic log back into the module's received-text queue, one line per
// tick of a timer at the replay pause, so that the worker handles it as live text. Owned by the
// bridge window; main thread.
class TavrinReplay : public QObject
{
    Q_OBJECT

public:
    enum class State { NoFile, Loaded, Playing };

    // What the window shows of a replay.
    struct Hooks
    {
        std::function<void(const QString &line)> showLine; // as read, while the log is shown
        std::function<void(const QString &text)> showQueue; // status panel 0
        std::function<void(const QString &text)> showProgress; // status panel 1
        std::function<void(const QString &text)> setCaption;
        std::function<void(State state)> stateChanged;
        std::function<bool()> displayLog; // ckDisplayTavrinLog
        std::function<bool()> multiThread; // mnuMultiThread
    };

    explicit TavrinReplay(TavrinModule &module, QObject *parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // Milliseconds between two replayed lines; a negative pause counts as 0.
    void setPause(int milliseconds);
    int pause() const { return m_timer.interval(); }

    State state() const { return m_state; }
    QString fileName() const { return m_file.fileName(); }

    // Stops a replay that plays, closes the file and opens the given one, paused, with a replay
    // banner in the day's traffic log. False (and no file) when it cannot be opened.
    bool load(const QString &file);
    // Plays from the next unread line, which is queued at once; pauses.
    void play();
    void pauseReplay();
    // Closes the file; a replay that plays stops.
    void close();

    // One tick: the next line that is not blank, queued. Public for tests that step.
    void step();

private:
    void setState(State state);
    void finish();

    TavrinModule &m_module;
    Hooks m_hooks;
    QFile m_file;
    QTimer m_timer;
    State m_state = State::NoFile;
};

} // namespace vantrel
