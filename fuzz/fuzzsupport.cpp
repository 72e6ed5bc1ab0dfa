#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace vantrel::fuzz {

namespace {

// Qt's warnings about damaged input would flood the fuzzer's output and slow it down; fatal
// messages still end the run.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "vantrel-fuzz";
    static char *argv[] = {name, nullptr};
    // Never destroyed: libFuzzer ends the process with exit(), and the sockets and servers the
    // targets keep for the whole run must not outlive their application object.
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    if (!std::getenv("VANTREL_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
    app = new QCoreApplication(argc, argv);
}

QString scratchFolder()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    return folder.path();
}

void waitUntil(const std::function<bool()> &done, int limitMs, const char *what)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "hang: %s did not finish within %d ms\n", what, limitMs);
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QThread::usleep(50);
    }
}

} // namespace vantrel::fuzz
