#pragma once

// A live session built as the program builds it, with events that record what the windows
// would be told, and stand-in handlers for the record kinds the parse-loop tests feed:
//   $R code event run type   sets the session code, event and run names and run type
//   $F code status           sets the track status
//   $E code number           adds the car
//   $C code number lap time  sets the car's laps, writes a "Laps" row; result 100 + car
//   $L code number line      the car crossed the timing line; result 1000 + car
//   $A code text             the text is the announcement; result 5
// (field 4 is the session code, as in every record; the "Laps" rows carry it.) With a database
// file the rows go to the session database, in its parse passes, through the decoding thread's
// connection.

#include "feed/announcementlines.h"
#include "feed/feedinput.h"
#include "feed/inputprocessor.h"
#include "feed/sessionchanges.h"
#include "feed/sessionsteps.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vantrel::test {

// The suite's test data folder. The shared dataDir() is compiled into the test main, which is
// built without the suite's folder, so the suite's own definition is read here.
inline QString feedDataDir()
{
    return QStringLiteral(VANTREL_TEST_DATA_DIR);
}

inline QDateTime pinnedNow()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0));
}

// One feed line: the fields joined by the separator byte, ended by CR LF.
inline QByteArray feedLine(std::initializer_list<const char *> fields)
{
    QByteArray text;
    for (const char *f : fields) {
        if (!text.isEmpty())
            text += TTimeGear::FieldSeparator;
        text += f;
    }
    return text + "\r\n";
}

// What the windows would be told, by name: counts in calls, texts in the lists.
class RecordingEvents : public HeadlessSessionEvents
{
public:
    explicit RecordingEvents(std::function<void(const QString &)> sink)
        : HeadlessSessionEvents(std::move(sink))
    { }

    bool confirm(const QString &text) override
    {
        questions << text;
        if (whileAsking)
            whileAsking();
        return answer;
    }
    ReplayStatus replayStatus() override { return replay; }
    void setCaption(const QString &text) override { captions << text; }
    void showAnnouncement(const QString &text) override
    {
        noteThread();
        shown << text;
    }
    void refreshCrossingWindows(int32_t car) override
    {
        ++calls[QStringLiteral("RefreshCrossingWindows") + QString::number(car)];
    }
    void refreshSplitWindows() override { ++calls[QStringLiteral("RefreshSplitWindows")]; }
    void refreshLapWindows() override
    {
        noteThread();
        ++calls[QStringLiteral("RefreshLapWindows")];
    }
    void addStartFinishCrossing(int32_t car) override { crossingsAtPitStart.push_back(car); }
    void addBlendLineCrossing(int32_t car) override { crossingsAtBlend.push_back(car); }
    void requestTrackMapRedraw() override { ++calls[QStringLiteral("requestTrackMapRedraw")]; }
    void refreshTelemetryWindows() override { ++calls[QStringLiteral("refreshTelemetryWindows")]; }
    void validateTrackMap(const QString &a, const QString &b) override
    {
        ++calls[QStringLiteral("ValidateTrackMap ") + a + u' ' + b];
        if (onValidateTrackMap)
            onValidateTrackMap(a, b);
    }
    // The model's part of the map check, as the main window runs it, for a test that wants it.
    std::function<void(const QString &, const QString &)> onValidateTrackMap;
    void requestMapRefresh() override { ++calls[QStringLiteral("mapRefresh")]; }
    void pauseReplay() override { ++calls[QStringLiteral("pauseReplay")]; }
    void resumeReplay() override { ++calls[QStringLiteral("resumeReplay")]; }
    void hideWindowsForPrompt() override { ++calls[QStringLiteral("hideWindows")]; }
    void restoreWindowsAfterPrompt(bool maps) override
    {
        ++calls[maps ? QStringLiteral("restoreWithMaps") : QStringLiteral("restoreWithoutMaps")];
    }
    bool templateChecked(DisplayTemplate t) override
    {
        return std::find(checkedTemplates.begin(), checkedTemplates.end(), t)
            != checkedTemplates.end();
    }
    void loadTemplate(DisplayTemplate t) override
    {
        loadedTemplates << QString::number(int(t));
        checkedTemplates.push_back(t);
    }
    void markScoreboardsTrackChanged() override
    {
        ++calls[QStringLiteral("scoreboardsTrackChanged")];
    }
    void sessionCleared() override { ++calls[QStringLiteral("ClearData")]; }
    void sessionClosed() override { ++calls[QStringLiteral("CloseSession")]; }

    // Window calls made from another thread than the main one: there must be none.
    std::atomic<int> offMainThread {0};
    void noteThread()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offMainThread;
    }

    bool answer = true;
    QStringList questions;
    std::function<void()> whileAsking; // runs while the question is open
    ReplayStatus replay;
    std::map<QString, int> calls; // event name -> calls
    QStringList captions;
    QStringList shown; // announcements shown in the announcement line
    std::vector<int32_t> crossingsAtPitStart;
    std::vector<int32_t> crossingsAtBlend;
    QStringList loadedTemplates;
    std::vector<DisplayTemplate> checkedTemplates;
};

// The session's own steps, recorded, for the session checks alone: New Session empties the
// field, the raw log's comment lines are kept in order.
class RecordingSteps : public SessionSteps
{
public:
    RecordingSteps(SessionModel &model, std::map<QString, int> &calls)
        : m_model(model)
        , m_calls(calls)
    { }
    std::unique_ptr<ParsePass> beginParsePass() override { return nullptr; }
    void workerThreadEnding() override { }
    void clearData() override
    {
        ++m_calls[QStringLiteral("ClearData")];
        ClearCompetitors(m_model);
    }
    void closeSession() override { }
    void newSessionLog(const SessionLogInfo &before) override
    {
        ++m_calls[QStringLiteral("NewSessionLog")];
        logBefore = before;
    }
    void writeSessionLog(const QString &text) override { sessionLog << text; }
    void recordsChecked() override { }
    void updateTrackDefinition(bool) override
    {
        ++m_calls[QStringLiteral("UpdateTrackDefinition")];
        if (failTrackDefinition)
            throw std::runtime_error("control line missing");
    }

    QStringList sessionLog;
    SessionLogInfo logBefore; // the session the log open before the last new one held
    bool failTrackDefinition = false;

private:
    SessionModel &m_model;
    std::map<QString, int> &m_calls;
};

// The session checks on their own, between recording steps and events.
struct ChangesRig
{
    ChangesRig()
    {
        changes.setClock(pinnedNow);
        announcements.setClock(pinnedNow);
    }

    SessionModel model;
    FeedInput input;
    AnnouncementLines announcements;
    QStringList programLog;
    RecordingEvents events {[this](const QString &line) { programLog << line; }};
    RecordingEvents &prompts = events;
    std::map<QString, int> &calls = events.calls;
    RecordingSteps steps {model, calls};
    QStringList &sessionLog = steps.sessionLog;
    ReplayStatus &replay = events.replay;
    QStringList &captions = events.captions;
    QStringList &loadedTemplates = events.loadedTemplates;
    std::vector<DisplayTemplate> &checkedTemplates = events.checkedTemplates;
    bool &failTrackDefinition = steps.failTrackDefinition;
    SessionChanges changes {model, input, announcements, events, steps, events};

    void feed(const QByteArray &text) { input.append(text); }
};

struct ParseRig
{
    // With a database file, the session database is opened there.
    explicit ParseRig(const QString &databaseFile = {})
        : m_databaseFile(databaseFile)
    {
        live.setFolders(LiveSessionFolders::allIn(m_dataFolder.path()));
        if (!m_databaseFile.isEmpty()) {
            live.openDatabase(m_databaseFile, false);
            QSqlQuery(live.database().connection()).exec(LapsTable);
        }
        changes.setClock(pinnedNow);
        installHandlers();
        announcements.setClock(pinnedNow);
    }

    ~ParseRig() { processor.stopWorker(); }

    // Appends text to the input buffer as the intake would.
    void feed(const QByteArray &text) { input.append(text); }

    // Ticks the parse timer until the buffer is drained and no batch is pending (the worker's
    // batches are finished through the event loop).
    bool drain(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            processor.ProcessInputTimer();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (input.size() <= 4 && !processor.inputBusy().isSet())
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    void logLine(const QString &line)
    {
        const QMutexLocker lock(&m_logMutex);
        programLog << line;
    }

    // The "Laps" rows of the open session database, or of file, in order.
    std::vector<QString> rows(const QString &file = {})
    {
        std::vector<QString> result;
        if (m_databaseFile.isEmpty())
            return result;
        const QString name = QStringLiteral("parserig-rows");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file.isEmpty() ? live.sessionDatabaseFile() : file);
            db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "SELECT SessionCode, Number, Lap, LapTime FROM Laps ORDER BY rowid"));
            while (query.next())
                result.push_back(query.value(0).toString() + u'/' + query.value(1).toString() + u'/'
                    + query.value(2).toString() + u'/' + query.value(3).toString());
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }

    int carIndex(const QByteArray &number) const
    {
        for (int i = 0; i < model.LiveCompetitors.length(); ++i)
            if (model.LiveCompetitors[i].Number == QString::fromLatin1(number))
                return i;
        return -1;
    }

    QStringList programLog;
    QStringList sessionLog;
    RecordingEvents events {[this](const QString &line) { logLine(line); }};
    RecordingEvents &prompts = events;
    LiveSession live {{QStringLiteral("Vantrel"), QStringLiteral("0.1"), QStringLiteral("vantrel")},
        events, events};
    SessionModel &model = live.model();
    FeedInput &input = live.input();
    TTimeGear &gear = live.decoder();
    AnnouncementLines &announcements = live.announcements();
    SessionChanges &changes = live.changes();
    InputProcessor &processor = live.processor();
    ReplayStatus &replay = events.replay;
    std::map<QString, int> &calls = events.calls;
    QStringList &captions = events.captions;
    QStringList &shown = events.shown;
    std::vector<int32_t> &crossingsAtPitStart = events.crossingsAtPitStart;
    std::vector<int32_t> &crossingsAtBlend = events.crossingsAtBlend;
    QStringList &loadedTemplates = events.loadedTemplates;
    std::vector<DisplayTemplate> &checkedTemplates = events.checkedTemplates;

private:
    static QList<QByteArray> fields(const QByteArray &record)
    {
        return record.split(TTimeGear::FieldSeparator);
    }

    TCompetitorInfo &car(const QByteArray &number)
    {
        const int index = carIndex(number);
        if (index < 0)
            throw std::runtime_error("no such car");
        return model.LiveCompetitors[index];
    }

    void installHandlers()
    {
        gear.setHandler('R', [this](const QByteArray &r) {
            const QList<QByteArray> f = fields(r);
            TSessionInfo &info = model.LiveSessionInfo;
            info.SessionCode = decodeWindows1252(f.value(3));
            info.EventName = decodeWindows1252(f.value(4));
            info.RunName = decodeWindows1252(f.value(5));
            info.RunType = decodeWindows1252(f.value(6));
            return 0;
        });
        gear.setHandler('F', [this](const QByteArray &r) {
            model.LiveSessionInfo.TrackStatus = decodeWindows1252(fields(r).value(4));
            return 0;
        });
        gear.setHandler('E', [this](const QByteArray &r) {
            const QByteArray number = fields(r).value(4);
            if (carIndex(number) < 0) {
                TCompetitorInfo entry;
                entry.Number = QString::fromLatin1(number);
                entry.DisplayNumber = entry.Number;
                model.LiveCompetitors.append(entry);
            }
            return 0;
        });
        gear.setHandler('C', [this](const QByteArray &r) {
            const QList<QByteArray> f = fields(r);
            TCompetitorInfo &c = car(f.value(4));
            c.Laps = f.value(5).toInt();
            c.LapTime = f.value(6).toLongLong();
            writeLapRow(decodeWindows1252(f.value(3)), c);
            return TTimeGear::ResultCarBase + carIndex(f.value(4));
        });
        gear.setHandler('L', [this](const QByteArray &r) {
            const QList<QByteArray> f = fields(r);
            TCompetitorInfo &c = car(f.value(4));
            c.Telemetry.LastLineName = QString::fromLatin1(f.value(5));
            gear.RecordMessage = QString::fromLatin1(f.value(6));
            return carIndex(f.value(4));
        });
        gear.setHandler('A', [this](const QByteArray &r) {
            gear.FeedStatusText = decodeWindows1252(fields(r).value(4));
            return 0;
        });
    }

    void writeLapRow(const QString &code, const TCompetitorInfo &c)
    {
        if (m_databaseFile.isEmpty())
            return;
        // A table of the tests' own, made in whichever file the session has open.
        QSqlQuery insert(live.database().connection());
        if (!insert.exec(LapsTable))
            throw std::runtime_error(insert.lastError().text().toStdString());
        insert.prepare(QStringLiteral("INSERT INTO Laps VALUES (?, ?, ?, ?)"));
        insert.addBindValue(code);
        insert.addBindValue(c.Number);
        insert.addBindValue(c.Laps);
        insert.addBindValue(qlonglong(c.LapTime));
        if (!insert.exec())
            throw std::runtime_error(insert.lastError().text().toStdString());
    }

    static inline const QString LapsTable = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Laps (SessionCode TEXT, Number TEXT, Lap INTEGER, "
        "LapTime INTEGER)");
    QTemporaryDir m_dataFolder;
    QString m_databaseFile;
    std::mutex m_logMutex;
};

} // namespace vantrel::test
