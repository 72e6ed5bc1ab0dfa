/*
 * Feeds a recorded traffic log into the module's instream, where the worker picks it up like
 * received text. After load has opened the file, play starts the timer and each tick runs step,
 * which takes one line, strips its stamp, appends it under streamcriticalsection and starts or
 * wakes the worker. Leaving Playing stops the timer. Reaching the end closes the file and gives
 * NoFile, so another replay needs load again.
 */
#include "bridge/tavrinreplay.h"

#include "bridge/bridgelog.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"

#include <QLocale>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qint64 ReplayBlock = 128;

// Blanks and control characters, as trimmed off a replayed line's ends.
bool trimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

// Only the ends are trimmed; control characters inside the text stay. A text of nothing but blanks
// comes back empty.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmed(text.at(begin)))
        ++begin;
    while (end > begin && trimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString StripTavrinLogStamp(const QString &line)
{
    // The receiver writes "2031-04-05 9:08:07.006  - " before a line while verbose logging is on.
    static const QRegularExpression stamp(
        u"^\\d{4}-\\d{2}-\\d{2} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} ? - "_s);
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch())
        return line;
    // "2031-04-05 9:08:07.006  - abc" gives "abc".
    return trimControls(line.mid(match.capturedLength()));
}

// Both divisions drop the partial block: position 500 of size 1000 gives 3 of 7 blocks, "3/7
// 42.9%" where the locale uses a point. Zero blocks take the 100.0 branch, which avoids dividing
// by zero.
QString TavrinReplayProgress(qint64 position, qint64 size)
{
    const qint64 blocks = size / ReplayBlock;
    const qint64 at = position / ReplayBlock;
    const double percent = blocks > 0 ? double(at) / double(blocks) * 100.0 : 100.0;
    return QString::number(at) + u'/' + QString::number(blocks) + u' '
        + QLocale().toString(percent, 'f', 1) + u'%';
}

TavrinReplay::TavrinReplay(TavrinModule &module, QObject *parent)
    : QObject(parent)
    , m_module(module)
{
    // A zero interval fires whenever the event loop has handled its pending events, so lines run
    // without a pause until setPause gives one.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TavrinReplay::step);
}

void TavrinReplay::setPause(int milliseconds)
{
    m_timer.setInterval(std::max(milliseconds, 0));
}

void TavrinReplay::setState(State state)
{
    m_state = state;
    if (state != State::Playing)
        m_timer.stop();
    // Called last, when state and timer already agree, so the hook may query the replay.
    if (m_hooks.stateChanged)
        m_hooks.stateChanged(state);
}

bool TavrinReplay::load(const QString &file)
{
    m_timer.stop();
    m_file.close();
    m_file.setFileName(file);
    if (!m_file.open(QIODevice::ReadOnly)) {
        setState(State::NoFile);
        return false;
    }
    setState(State::Loaded);
    BridgeLog &log = m_module.trafficLog();
    const QDateTime now = m_module.now();
    log.close();
    log.open(m_module.folders().logFolder, u"Tavrin_"_s,
        u"--- Tavrin Bridge Client Replay - "_s + BridgeLogStamp(now) + u" ---"_s, now);
    if (m_hooks.setCaption)
        m_hooks.setCaption(u"Tavrin Bridge"_s);
    return true;
}

void TavrinReplay::play()
{
    if (m_state == State::NoFile)
        return;
    // The order matters: step returns unless the state is Playing, and it may finish a short file
    // at once, which has to stop a timer that is already running.
    setState(State::Playing);
    // The first line goes at once; the pause follows each line.
    m_timer.start();
    step();
}

void TavrinReplay::pauseReplay()
{
    if (m_state == State::Playing)
        setState(State::Loaded);
}

void TavrinReplay::close()
{
    m_file.close();
    setState(State::NoFile);
}

void TavrinReplay::finish()
{
    m_file.close();
    setState(State::NoFile);
}

void TavrinReplay::step()
{
    if (m_state != State::Playing)
        return;
    QString line;
    // Blank lines pass at once: they cost no pause and show nothing.
    for (;;) {
        if (m_file.atEnd()) {
            finish();
            return;
        }
        QByteArray bytes = m_file.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // Only a line without any characters is skipped; one made of spaces is queued.
        if (!bytes.isEmpty()) {
            line = QString::fromUtf8(bytes);
            break;
        }
    }
    if (m_hooks.displayLog && m_hooks.displayLog() && m_hooks.showLine)
        m_hooks.showLine(line);
    line = StripTavrinLogStamp(line);
    qsizetype queued = 0;
    {
        // The lock covers only the append and the length read, so the hooks below run without it.
        // The line end stripped above is put back as CR LF.
        const QMutexLocker lock(&m_module.streamcriticalsection);
        m_module.instream += line + u"\r\n"_s;
        queued = m_module.instream.size();
    }
    if (m_hooks.showQueue)
        m_hooks.showQueue(QString::number(queued));
    if (m_hooks.showProgress)
        m_hooks.showProgress(TavrinReplayProgress(m_file.pos(), m_file.size()));

    TavrinBridgeWorker &worker = m_module.worker();
    if (!worker.isActive()) {
        // Set before start, which takes it as its argument. Without a multiThread hook the result
        // is true, the main thread.
        m_module.mainThread = !(m_hooks.multiThread && m_hooks.multiThread());
        worker.start(m_module.mainThread);
        if (m_hooks.setCaption)
            m_hooks.setCaption(u"Tavrin Bridge - Thread Started."_s);
    } else {
        worker.wake();
    }
    // Checked straight after the last line, so the replay ends with it and not one pause later.
    if (m_file.atEnd())
        finish();
}

} // namespace vantrel

#include "moc_tavrinreplay.cpp"
