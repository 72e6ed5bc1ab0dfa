#pragma once

// A bridge module on a live session built as the parse-loop tests build it (session/parserig.h),
// with handlers in every slot that parse their JSON text (a malformed one throws, as a real
// handler's would) and record each call: the type, the JSON text, the form it was called in and
// whether it ran on the main thread. The Lap handler also raises the new-lap flag under
// InputLock, as a lap of the feed does, so that the end of its pass refreshes the lap windows.

#include "bridge/bridgedispatcher.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tjsonparser.h"
#include "session/parserig.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>
#include <vector>

namespace vantrel::test {

struct TavrinCall
{
    QString type;
    QString json;
    bool mainThreadForm = false;
    bool onMainThread = false;

    // What both forms must agree on.
    QString text() const { return type + u':' + json; }
};

class TavrinRecorder
{
public:
    TavrinHandlers handlers(SessionModel &model, FeedInput &input)
    {
        TavrinHandlers table;
        for (TavrinHandlerFunction &slot : table) {
            slot = [this, &model, &input](TavrinHandlerContext &context, const QString &json) {
                TJsonParser parser;
                parser.Parse(json);
                if (context.type == QStringLiteral("Lap")) {
                    const QMutexLocker lock(&input.InputLock);
                    model.NewLapFlag = true;
                }
                const std::lock_guard lock(m_mutex);
                m_calls.push_back({context.type, json, context.options.mainThread,
                    QThread::currentThread() == QCoreApplication::instance()->thread()});
            };
        }
        return table;
    }

    std::vector<TavrinCall> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    size_t count() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls.size();
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
    }
    QStringList texts() const
    {
        QStringList result;
        for (const TavrinCall &call : calls())
            result << call.text();
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<TavrinCall> m_calls;
};

// Hands a script of bridge lines, one a line, to the module's received text as the connection
// would, each line ending in CR LF.
inline void QueueTavrinScript(TavrinModule &module, const QString &script)
{
    const QMutexLocker lock(&module.streamcriticalsection);
    module.instream += QString(script).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

struct TavrinRig
{
    TavrinRig()
    {
        module.setClock(pinnedNow);
        module.start([](const QString &, const QString &) {}, pinnedNow());
    }

    static QStringList fileLines(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList debugLines() { return fileLines(module.debugLog().fileName()); }
    QStringList trafficLines() { return fileLines(module.trafficLog().fileName()); }

    QTemporaryDir dir;
    ParseRig rig {dir.filePath(QStringLiteral("session.db"))};
    TavrinModule module {rig.live,
        {dir.filePath(QStringLiteral("db")), dir.filePath(QStringLiteral("defaultdb")), dir.filePath(QStringLiteral("logs"))}};
    TavrinRecorder recorder;
};

} // namespace vantrel::test
