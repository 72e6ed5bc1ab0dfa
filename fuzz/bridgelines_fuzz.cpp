// Bridge lines over arbitrary bytes: the input, read as UTF-8 and cut at its line ends, goes line
// by line through the bridge dispatcher into the program's object handlers, in one pass as the
// bridge worker runs it (the input-busy flag held, the session database's and the bridge
// database's transactions open). One live session, built as the decoder's targets build it,
// serves the whole run and is brought back to a new session's state after each input
// (FeedHarness::reset); each input gets a bridge module of its own on a new in-memory bridge
// database, with run 1 as the active run so that objects of that run reach the session model.

#include "feedharness.h"
#include "fuzzsupport.h"

#include "bridge/bridgedatabase.h"
#include "bridge/bridgedispatcher.h"
#include "bridge/tavrinhandlers.h"
#include "bridge/tavrinmodule.h"
#include "feed/inputbusyflag.h"
#include "model/databasetransaction.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using namespace vantrel;

QDateTime bridgeFuzzNow()
{
    return QDateTime(QDate(2026, 6, 1), QTime(12, 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::FeedHarness harness(
        fuzz::FeedHarness::Storage::InMemoryDatabase, u"bridgelines"_s);
    LiveSession &session = harness.session();
    const QString logs = QDir(fuzz::scratchFolder()).filePath(u"bridgelines-logs"_s);
    auto module = std::make_unique<TavrinModule>(session, TavrinFolders {logs, logs, logs});
    module->setClock(bridgeFuzzNow);
    module->database().setFileName(QString(TavrinInMemoryDatabase));
    module->database().CreateTavrinTables();
    module->debugLog().open(logs, u"Tavrin_Debug_"_s, u"--- Tavrin Debug ---"_s, bridgeFuzzNow());
    module->activeRunId = 1;

    const QString text = QString::fromUtf8(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    TavrinDispatcher dispatcher(*module, TavrinObjectHandlers(*module));
    TavrinDispatchOptions options;
    WindowWork work;
    {
        InputBusyFlag &busy = session.processor().inputBusy();
        if (!busy.tryAcquire())
            std::abort();
        InputBusyScope scope(busy, InputBusyScope::AlreadySet {});
        std::unique_ptr<ParsePass> pass = session.openParsePass();
        std::optional<DatabaseTransaction> bridgeRows;
        bridgeRows.emplace(module->database().connection());
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            dispatcher.handleLine(line.toString(), options, work);
        }
        try {
            pass->finish();
            bridgeRows->commit();
        } catch (const std::exception &) { }
    }
    session.finishForeignPass(work, QString());

    const QString debugFile = module->debugLog().fileName();
    module->debugLog().close();
    module.reset();
    QFile::remove(debugFile);
    harness.reset();
    return 0;
}
