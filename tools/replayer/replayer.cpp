#include "replayer.h"

#include "feed/replayfile.h"
#include "platform/systeminfo.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype BatchBytes = 32000;

// Counts the session changes the replay went through.
class ReplayEvents : public HeadlessSessionEvents
{
public:
    ReplayEvents(Sink sink, ReplayStatus replay, ReplaySummary &summary)
        : HeadlessSessionEvents(std::move(sink), replay)
        , m_summary(summary)
    { }
    void sessionCleared() override { ++m_summary.sessionsCleared; }
    void sessionClosed() override { ++m_summary.sessionsClosed; }

private:
    ReplaySummary &m_summary;
};

// The parse worker decodes in batches that the main thread finishes through its event loop.
// Done when a whole batch leaves the buffer as it was: empty, or holding only the start of a
// record.
void drainWorker(LiveSession &session)
{
    InputProcessor &processor = session.processor();
    for (;;) {
        const qsizetype before = session.input().size();
        if (before <= 5 || processor.stopped())
            return;
        const uint64_t passes = processor.workerPasses();
        session.ProcessInputTimer();
        while (processor.workerPasses() == passes || processor.inputBusy().isSet()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
        if (session.input().size() == before)
            return;
    }
}

QString databaseBaseName(const QString &logFile)
{
    const QString base = QFileInfo(logFile).completeBaseName();
    return base.isEmpty() ? u"replay"_s : base;
}

QString kindsText(const std::map<QByteArray, int64_t> &kinds)
{
    QStringList parts;
    for (const auto &[kind, count] : kinds)
        parts << QString::fromLatin1(kind) + u' ' + QString::number(count);
    return parts.isEmpty() ? u"-"_s : parts.join(u", "_s);
}

} // namespace

QByteArray RecordKindOfLine(const QByteArray &line)
{
    qsizetype start = line.indexOf('$');
    if (start < 0)
        return {};
    while (start + 1 < line.size() && line.at(start + 1) == '$')
        ++start;
    if (start + 1 >= line.size())
        return {};
    if (line.mid(start).startsWith("$Tessor:"))
        return QByteArrayLiteral("DRIVERID");
    const char kind = line.at(start + 1);
    return QByteArray("$") + (kind > ' ' && kind < '\x7F' ? kind : '?');
}

bool RunReplay(const ReplayOptions &options, ReplaySummary &summary, QString *error)
{
    ReplayFile reader;
    if (!reader.open(options.logFile, error))
        return false;
    summary.log = reader.entryName().isEmpty()
        ? options.logFile
        : options.logFile + u" ("_s + reader.entryName() + u')';

    if (!QDir().mkpath(options.outFolder)) {
        *error = u"Cannot create the folder "_s + options.outFolder;
        return false;
    }
    QTextStream err(stderr);
    // The whole log counts as one loaded replay file, played at speed 1.
    ReplayStatus replay;
    replay.FileOpen = true;
    replay.Playing = true;
    ReplayEvents events([&err](const QString &line) { err << line << Qt::endl; }, replay, summary);

    LiveSession session({u"vantrel-replay"_s, QString(), u"vantrel-replay"_s}, events, events);
    // The replay keeps to its output folder: no per-car or track files of the user's data folder.
    session.setFolders(LiveSessionFolders::allIn(options.outFolder));
    if (options.clock)
        session.setClock(options.clock);
    session.setFeedClock(true);
    session.database().setDatabaseFolder(options.outFolder);
    try {
        // The rows wait in the file named after the log until a session's header names its
        // own file, as they wait in the program's database.
        session.openWaitingDatabase(databaseBaseName(options.logFile) + u".db"_s, false);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    if (!session.database().isOpen()) {
        *error = u"Cannot open the session database in "_s + options.outFolder;
        return false;
    }
    summary.database = session.sessionDatabaseFile();
    if (options.useWorker)
        session.setOptions({.UseThread = true}, {});

    FeedInput &input = session.input();
    // Handing the loop the log in blocks decodes the same as line by line, with far fewer
    // transactions: it checks the session after every record either way.
    const auto decode = [&] {
        if (options.useWorker)
            drainWorker(session);
        else
            session.decodeBuffered();
    };
    QByteArray line;
    qsizetype linesInPass = 0;
    // Passes decoded on this thread share larger transactions, as a replay in the program does.
    std::optional<LiveSession::BatchedPasses> batch(std::in_place, session);
    while (reader.readLine(line)) {
        const QByteArray kind = RecordKindOfLine(line);
        if (!kind.isEmpty()) {
            ++summary.recordsRead;
            ++summary.recordsByKind[kind];
        }
        input.append(line + "\r\n");
        ++linesInPass;
        const bool passDone
            = options.passLines < 0 ? input.size() >= BatchBytes : linesInPass == options.passLines;
        if (passDone) {
            decode();
            linesInPass = 0;
        }
    }
    decode();
    batch.reset();
    session.stopParsing();
    summary.linesSkipped = reader.skippedLines();
    // Each session of the log has a file of its own: the last one is still open.
    summary.database = session.sessionDatabaseFile();
    session.dropEmptyWaitingDatabase();

    const QMutexLocker lock(&input.InputLock);
    const TTimeGear &gear = session.decoder();
    const SessionModel &model = session.model();
    summary.recordsDecoded = gear.InCount;
    for (char kind = 'A'; kind <= 'Z'; ++kind) {
        if (const int64_t count = gear.unhandledCount(kind))
            summary.notDecodedYet[QByteArray("$") + kind] = count;
    }
    if (const int64_t count = gear.unhandledCount(TTimeGear::DriverIdKind))
        summary.notDecodedYet[QByteArrayLiteral("DRIVERID")] = count;
    summary.cars = model.LiveCompetitors.length();
    for (const TCompetitorInfo &car : model.LiveCompetitors)
        summary.laps += car.Laps;
    for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p) {
        const int32_t index = model.OverallScoreboard[p].CompetitorIndex;
        if (index >= 0 && index < model.LiveCompetitors.length())
            summary.overallOrder << model.LiveCompetitors[index].Number;
    }
    summary.errors = events.reportedErrors();
    summary.peakResidentKiB = PeakResidentKiB();
    return true;
}

QString FormatSummary(const ReplaySummary &s)
{
    QString text;
    QTextStream out(&text);
    out << "Log: " << s.log << '\n';
    out << "Records read: " << s.recordsRead << '\n';
    out << "Records by kind: " << kindsText(s.recordsByKind) << '\n';
    out << "Records decoded: " << s.recordsDecoded << '\n';
    out << "Not decoded yet: " << kindsText(s.notDecodedYet) << '\n';
    if (s.linesSkipped > 0)
        out << "Lines skipped (too long): " << s.linesSkipped << '\n';
    out << "Sessions cleared: " << s.sessionsCleared << '\n';
    out << "Sessions closed: " << s.sessionsClosed << '\n';
    out << "Cars: " << s.cars << '\n';
    out << "Laps: " << s.laps << '\n';
    out << "Overall order: " << (s.overallOrder.isEmpty() ? u"-"_s : s.overallOrder.join(u", "_s))
        << '\n';
    out << "Database: " << s.database << '\n';
    if (!s.errors.isEmpty())
        out << "Errors: " << s.errors.join(u"; "_s) << '\n';
    if (s.peakResidentKiB > 0)
        out << "Peak memory: " << QString::number(double(s.peakResidentKiB) / 1024.0, 'f', 1)
            << " MiB\n";
    return text;
}

} // namespace vantrel
