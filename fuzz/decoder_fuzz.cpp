// The feed decoder over arbitrary bytes: the live session as the replayer builds it (every record
// handler, the session checks answering Yes, an in-memory session database) decodes whatever the
// input holds. Each input starts from a new session, so a crash replays from its input alone.

#include "fuzzsupport.h"

#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QDir>
#include <QMutexLocker>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    fuzz::ensureApplication();
    const QString folder = fuzz::scratchFolder();

    HeadlessSessionEvents events;
    LiveSession session({u"vantrel-fuzz"_s, QString(), u"vantrel-fuzz"_s}, events, events);
    session.setFolders(LiveSessionFolders::allIn(folder));
    session.database().setDatabaseFolder(folder);
    session.openDatabase(u"decoder.db"_s, true);

    session.input().append(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    session.decodeBuffered();
    // A record cut off by the end of the input stays buffered; a line end lets it through too.
    session.input().append(QByteArrayLiteral("\r\n"));
    session.decodeBuffered();
    return 0;
}
