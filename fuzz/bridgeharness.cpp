/*
 * Runs one fuzz input at a time through a bridge module and a live session, then clears what it
 * left behind. handle() builds the module if there is none, dispatches the lines inside one parse
 * pass and one bridge transaction, and finishes the session's work once both have closed.
 * Depending on the mode the module is then dropped or reset; the feed session is reset last in
 * either case. The fixed clock and the restored state serve to keep an input's outcome independent
 * of the time of day and of earlier inputs.
 */
#include "bridgeharness.h"

#include "fuzzsupport.h"

#include "bridge/bridgedatabase.h"
#include "bridge/bridgedispatcher.h"
#include "bridge/tavrinhandlers.h"
#include "common/dbtools.h"
#include "feed/inputbusyflag.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "store/tabledefinition.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel::fuzz {

namespace {

// A constant time, used for the module's clock and for opening its log, so that a replayed input
// sees the same time as in its first run.
QDateTime bridgeFuzzNow()
{
    static const QDateTime fixed(QDate(2026, 6, 1), QTime(12, 0));
    return fixed;
}

// The persistent module's debug log starts afresh once it holds this much: every input that
// fails a line adds to it.
constexpr qint64 DebugLogLimit = 1 << 20;

} // namespace

BridgeHarness::BridgeHarness(Modules modules)
    : m_modules(modules)
    , m_feed(FeedHarness::Storage::InMemoryDatabase, u"bridgelines"_s)
    , m_logs(QDir(scratchFolder()).filePath(u"bridgelines-logs"_s))
{
    if (m_modules == Modules::Persistent)
        makeModule();
}

// Goes through dropModule() because destroying the module pointer alone would not remove the log
// file by name.
BridgeHarness::~BridgeHarness()
{
    if (m_module)
        dropModule();
}

void BridgeHarness::makeModule()
{
    m_module
        = std::make_unique<TavrinModule>(m_feed.session(), TavrinFolders {m_logs, m_logs, m_logs});
    m_module->setClock(bridgeFuzzNow);
    // The database name has to be set before the tables are created, so that they are made in the
    // in-memory database.
    m_module->database().setFileName(QString(TavrinInMemoryDatabase));
    m_module->database().CreateTavrinTables();
    m_module->debugLog().open(
        m_logs, u"Tavrin_Debug_"_s, u"--- Tavrin Debug ---"_s, bridgeFuzzNow());
    m_module->activeRunId = 1;
}

void BridgeHarness::dropModule()
{
    // The name is read while the module still exists, and the file is removed only after the log
    // is closed and the module destroyed.
    const QString debugFile = m_module->debugLog().fileName();
    m_module->debugLog().close();
    m_module.reset();
    QFile::remove(debugFile);
}

void BridgeHarness::handle(const uint8_t *data, size_t size)
{
    if (!m_module)
        makeModule();
    LiveSession &session = m_feed.session();
    const QString text = QString::fromUtf8(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    TavrinDispatcher dispatcher(*m_module, TavrinObjectHandlers(*m_module));
    TavrinDispatchOptions options;
    WindowWork work;
    {
        // The flag is taken by hand first, and the scope then adopts it as already set. Nothing
        // should hold it between inputs, so a failed attempt aborts the run instead of skipping
        // the input. The block's end destroys the transaction, the pass and the scope in that
        // order.
        InputBusyFlag &busy = session.processor().inputBusy();
        if (!busy.tryAcquire())
            std::abort();
        InputBusyScope scope(busy, InputBusyScope::AlreadySet {});
        std::unique_ptr<ParsePass> pass = session.openParsePass();
        std::optional<DatabaseTransaction> bridgeRows;
        bridgeRows.emplace(m_module->database().connection());
        for (QStringView line : QStringView(text).split(u'\n')) {
            // Takes off a single carriage return, so "a\r\nb" is handled as "a" and "b". A line
            // feed at the end of the input yields one more, empty line, which is dispatched too.
            if (line.endsWith(u'\r'))
                line.chop(1);
            dispatcher.handleLine(line.toString(), options, work);
        }
        // The bridge rows are committed only after the session's pass has finished; if finish()
        // throws, the commit is skipped. Exceptions from handleLine() are not caught here and
        // reach the caller.
        try {
            pass->finish();
            bridgeRows->commit();
        } catch (const std::exception &) { }
    }
    // Runs after the block, when the pass is closed and the busy flag's scope has ended, on the
    // work the dispatcher gathered from the lines.
    session.finishForeignPass(work, QString());

    if (m_modules == Modules::PerInput)
        dropModule();
    else
        resetModule();
    m_feed.reset();
}

// Sets the fields one by one, since the module object lives on. A module field that an input can
// change must be added here, or its value carries over into the next input. The run id returns to
// 1, as makeModule() sets it.
void BridgeHarness::resetModule()
{
    emptyBridgeTables();
    TavrinModule &module = *m_module;
    module.incount = 0;
    module.inbytes = 0;
    module.instream.clear();
    module.tmpstream.clear();
    module.tmpstreamSize = 0;
    module.lastTavrinmessage.clear();
    module.DataSetList.clear();
    module.ObjectTypeList = TavrinObjectTypeList();
    module.LastCollectionName.clear();
    TavrinProgress &progress = module.progress;
    for (auto *started :
        {&progress.StartGetSectionTimes, &progress.StartGetLineCrossings, &progress.StartGetRefresh,
            &progress.StartGetWeather, &progress.StartGetLaps, &progress.StartGetPitStops})
        *started = 0;
    for (auto *count : {&progress.SectionTimesCount, &progress.LineCrossingsCount,
             &progress.WeatherCount, &progress.LapCount, &progress.SectionTimesTotal,
             &progress.LineCrossingsTotal, &progress.WeatherTotal, &progress.LapTotal})
        *count = 0;
    module.mainThread = false;
    module.overrideRun = false;
    module.activeRunId = 1;
    module.activeEventId = 0;
    module.activeTrackId = 0;
    module.activeTrackSolutionId = 0;
    module.Active = false;
    module.LastMessageTimestamp = 0;
    module.connected = false;
    module.connectionExists = false;
    module.SendTelemetryRecords = false;
    module.LogTelemetryRows = false;
    module.HeartBeatCounter = 0;
    module.LapTransferCars.clear();
    boundDebugLog();
}

void BridgeHarness::emptyBridgeTables()
{
    // As the session's tables are emptied.
    const QSqlDatabase db = m_module->database().connection();
    // Without a usable connection the rows of this input could stay for the next one, so the run
    // stops here.
    if (!db.isValid() || !db.isOpen())
        std::abort();
    EmptyTablesWithRows(db, TavrinTableDefs());
}

void BridgeHarness::boundDebugLog()
{
    BridgeLog &log = m_module->debugLog();
    const QString file = log.fileName();
    // The size is checked only between inputs, so one input may take the file past the limit. A
    // file of 1048575 bytes is kept, one of 1048576 is replaced.
    if (file.isEmpty() || QFileInfo(file).size() < DebugLogLimit)
        return;
    log.close();
    QFile::remove(file);
    log.open(m_logs, u"Tavrin_Debug_"_s, u"--- Tavrin Debug ---"_s, bridgeFuzzNow());
}

} // namespace vantrel::fuzz
