#include "replayer.h"

#include "logreader.h"

#include "feed/announcementlines.h"
#include "feed/feedinput.h"
#include "feed/inputprocessor.h"
#include "feed/parsepass.h"
#include "feed/sessionchanges.h"
#include "feed/timegear.h"
#include "feed/userprompts.h"
#include "model/newsession.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "store/databasetransaction.h"
#include "store/recordhandlers.h"
#include "store/storeparsepass.h"
#include "store/sessiondatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype BatchBytes = 32000;

// A replay asks before it clears a session; the replayer always agrees, as a user who plays a
// log through would.
class AlwaysYes : public UserPrompts
{
public:
    bool confirm(const QString &) override { return true; }
};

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
    LogReader reader;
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
    const auto programLog = [&err](const QString &line) { err << line << Qt::endl; };

    SessionDatabase database(u"vantrel-replay"_s);
    database.setDatabaseFolder(options.outFolder);
    database.setDataFolder(options.outFolder);
    database.setMessageHandler(programLog);
    const QString databaseFile = databaseBaseName(options.logFile) + u".db"_s;
    try {
        OpenSessionDatabase(database, databaseFile, true);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    if (!database.isOpen()) {
        *error = u"Cannot open the session database in "_s + options.outFolder;
        return false;
    }
    summary.database = database.fileName();

    SessionModel model;
    FeedInput input;
    TTimeGear gear(model);
    gear.Settings.load(IniFile());
    gear.setProgramLog(programLog);
    // The replay keeps to its output folder: no per-car or track files of the user's data folder.
    RecordHandlerSetup handlerSetup;
    handlerSetup.trackModelContext = [&options] {
        TrackModelContext context;
        context.dataFolder = options.outFolder;
        return context;
    };
    handlerSetup.carSettingsFolders = [&options] {
        return CarSettingsFolders{options.outFolder, QString()};
    };
    RecordHandlers handlers(gear, database, handlerSetup);
    AnnouncementLines announcements;
    AlwaysYes prompts;

    // The whole log counts as one loaded replay file, played at speed 1.
    const auto replayStatus = [] {
        ReplayStatus status;
        status.FileOpen = true;
        status.Playing = true;
        return status;
    };

    SessionChangeHooks changeHooks;
    changeHooks.replayStatus = replayStatus;
    changeHooks.programLog = programLog;
    changeHooks.ClearData = [&] {
        ++summary.sessionsCleared;
        ClearSessionData(model);
        // The program keeps one session database and empties it for every new session.
        OpenSessionDatabase(database, databaseFile, true);
    };
    changeHooks.CloseSession = [&] { ++summary.sessionsClosed; };
    SessionChanges changes(model, input, announcements, prompts, changeHooks);

    InputProcessorHooks hooks;
    hooks.programLog = programLog;
    hooks.replayStatus = replayStatus;
    hooks.beginParsePass = [&database]() -> std::unique_ptr<ParsePass> {
        if (!database.isOpen())
            return nullptr;
        return std::make_unique<StoreParsePass>(database.connection());
    };
    InputProcessor processor(gear, input, announcements, changes, hooks);

    // The loop decodes whatever is buffered, checking the session after every record, so
    // handing it the log in blocks decodes the same as line by line, with far fewer
    // transactions.
    // A failed record ends a loop, as at a tick of the parse timer; the next loop goes on.
    const auto decode = [&] {
        qsizetype before;
        do {
            before = input.size();
            try {
                processor.ProcessInput();
            } catch (const std::exception &e) {
                programLog(u"*** Error in ProcessInput: "_s + QString::fromUtf8(e.what()));
            }
        } while (input.size() >= 5 && input.size() < before);
    };
    QByteArray line;
    while (reader.readLine(line)) {
        const QByteArray kind = RecordKindOfLine(line);
        if (!kind.isEmpty()) {
            ++summary.recordsRead;
            ++summary.recordsByKind[kind];
        }
        input.append(line + "\r\n");
        if (input.size() >= BatchBytes)
            decode();
    }
    decode();
    summary.linesSkipped = reader.skippedLines();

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
    database.releaseThreadConnections();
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
    return text;
}

} // namespace vantrel
