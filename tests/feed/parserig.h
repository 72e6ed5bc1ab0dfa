#pragma once

// A live model, decoder, input and parse loop wired to recording hooks, with stand-in handlers
// for the record kinds the parse-loop tests feed:
//   $R code event run type   sets the session code, event and run names and run type
//   $F code status           sets the track status
//   $E code number           adds the car
//   $C code number lap time  sets the car's laps, writes a "Laps" row; result 100 + car
//   $L code number line      the car crossed the timing line; result 1000 + car
//   $A code text             the text is the announcement; result 5
// (field 4 is the session code, as in every record.) Rows go to an SQLite file through one
// connection per thread, as the session database's rows do.

#include "feed/announcementlines.h"
#include "feed/feedinput.h"
#include "feed/inputprocessor.h"
#include "feed/parsepass.h"
#include "feed/sessionchanges.h"
#include "feed/timegear.h"
#include "feed/userprompts.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/win1252.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vantrel::test {

// The suite's test data folder. The shared dataDir() is compiled into the test main, which is
// built without the suite's folder, so the suite's own definition is read here.
inline QString feedDataDir()
{
    return QStringLiteral(VANTREL_TEST_DATA_DIR);
}

// Serves as the clock of both the announcement lines and the session changes, so whatever they
// derive from the time is the same on each run.
inline QDateTime pinnedNow()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0));
}

// One feed line: the fields joined by the separator byte, ended by CR LF.
inline QByteArray feedLine(std::initializer_list<const char *> fields)
{
    QByteArray text;
    for (const char *f : fields) {
        // The check is for empty text, not for the first field, so empty fields at the front add
        // no separator while later ones do: "$F", "", "G" gives $F, two separators and G.
        if (!text.isEmpty())
            text += TTimeGear::FieldSeparator;
        text += f;
    }
    return text + "\r\n";
}

// Answers each confirm() with the current value of answer and keeps the questions in the order
// asked, so a test can check that a prompt came up and what it said.
class ScriptedPrompts : public UserPrompts
{
public:
    bool confirm(const QString &text) override
    {
        questions << text;
        return answer;
    }
    bool answer = true;
    QStringList questions;
};

// A parse pass as the session store makes one: a transaction on the thread's connection.
class SqlPass : public ParsePass
{
public:
    // QSqlDatabase is a handle, so this copy refers to the same connection that writeLapRow() uses
    // on this thread. If the transaction cannot begin, the constructor throws and the destructor
    // with its rollback does not run.
    explicit SqlPass(QSqlDatabase db)
        : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw std::runtime_error("cannot begin");
    }
    // A pass dropped without commit(), for example while an exception unwinds its owner, takes its
    // rows back.
    ~SqlPass() override
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit() override
    {
        m_done = true;
        if (!m_db.commit())
            throw std::runtime_error("cannot commit");
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// Tests preset members such as replay, prompts.answer and failTrackDefinition and read the others
// afterwards. The hook and handler lambdas capture this, so a rig must stay at one address for its
// whole life.
struct ParseRig
{
    explicit ParseRig(const QString &databaseFile = {})
        : m_databaseFile(databaseFile)
    {
        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) { logLine(line); });
        installHandlers();
        announcements.setClock(pinnedNow);
    }

    ~ParseRig()
    {
        // Stopping comes first: members declared after processor, such as m_logMutex, are
        // destroyed before it, and a running worker could still reach them through the hooks.
        // dropConnection() then closes only the connection of the thread that destroys the rig.
        processor.stopWorker();
        dropConnection();
    }

    // Appends text to the input buffer as the intake would.
    void feed(const QByteArray &text) { input.append(text); }

    // Ticks the parse timer until the buffer is drained and no batch is pending (the worker's
    // batches are finished through the event loop).
    bool drain(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // A batch handed to the worker is finished by events on this thread, so ticks have to
            // alternate with event processing.
            processor.ProcessInputTimer();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Both conditions must hold in the same round: a batch can still be pending when the
            // buffer is empty. A rest of up to 4 bytes counts as drained.
            if (input.size() <= 4 && !processor.inputBusy().isSet())
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    void logLine(const QString &line)
    {
        // Several components log through here, possibly from different threads. The lock covers
        // the append only, so read programLog after drain() has returned true.
        const QMutexLocker lock(&m_logMutex);
        programLog << line;
    }

    // Gives each row as code/number/lap/time in insertion order, for example Q1/7/3/60000. The
    // query uses the calling thread's connection, so rows written by another thread show up only
    // once its pass has committed.
    std::vector<QString> rows() const
    {
        std::vector<QString> result;
        if (m_databaseFile.isEmpty())
            return result;
        const QSqlDatabase db = connection();
        QSqlQuery query(db);
        query.exec(
            QStringLiteral("SELECT SessionCode, Number, Lap, LapTime FROM Laps ORDER BY rowid"));
        while (query.next())
            result.push_back(query.value(0).toString() + u'/' + query.value(1).toString() + u'/'
                + query.value(2).toString() + u'/' + query.value(3).toString());
        return result;
    }

    // Compares numbers as text, so 07 and 7 are different cars, and returns -1 when none matches.
    int carIndex(const QByteArray &number) const
    {
        for (int i = 0; i < model.LiveCompetitors.length(); ++i)
            if (model.LiveCompetitors[i].Number == QString::fromLatin1(number))
                return i;
        return -1;
    }

    // Construction follows this order, and gear, changes and processor are built from members
    // above them, so those must stay first. The hooks may name members further down, such as
    // m_databaseFile, provided none is called during construction.
    SessionModel model;
    FeedInput input;
    TTimeGear gear {model};
    AnnouncementLines announcements;
    ScriptedPrompts prompts;
    ReplayStatus replay;
    std::map<QString, int> calls; // hook name -> calls
    QStringList programLog;
    QStringList sessionLog;
    QStringList captions;
    QStringList shown; // announcements shown in the announcement line
    // Indexes into LiveCompetitors, not car numbers, in the order the hook was called.
    std::vector<int32_t> crossingsAtPitStart;
    std::vector<int32_t> crossingsAtBlend;
    QStringList loadedTemplates;
    std::vector<DisplayTemplate> checkedTemplates;
    // Makes the UpdateTrackDefinition hook throw after it has counted the call.
    bool failTrackDefinition = false;

    SessionChanges changes {model, input, announcements, prompts, changeHooks()};
    InputProcessor processor {gear, input, announcements, changes, processorHooks()};

private:
    SessionChangeHooks changeHooks()
    {
        SessionChangeHooks h;
        h.replayStatus = [this] { return replay; };
        h.pauseReplay = [this] { ++calls[QStringLiteral("pauseReplay")]; };
        h.resumeReplay = [this] { ++calls[QStringLiteral("resumeReplay")]; };
        h.hideWindowsForPrompt = [this] { ++calls[QStringLiteral("hideWindows")]; };
        h.restoreWindowsAfterPrompt = [this](bool maps) {
            ++calls[maps ? QStringLiteral("restoreWithMaps")
                         : QStringLiteral("restoreWithoutMaps")];
        };
        // Also empties the model's competitors, so a later $C or $L needs a new $E for its car.
        h.ClearData = [this] {
            ++calls[QStringLiteral("ClearData")];
            ClearCompetitors(model);
        };
        h.writeSessionLog = [this](const QString &line) { sessionLog << line; };
        h.programLog = [this](const QString &line) { logLine(line); };
        h.CloseSession = [this] { ++calls[QStringLiteral("CloseSession")]; };
        h.NewSessionLog = [this] { ++calls[QStringLiteral("NewSessionLog")]; };
        h.templateChecked = [this](DisplayTemplate t) {
            return std::find(checkedTemplates.begin(), checkedTemplates.end(), t)
                != checkedTemplates.end();
        };
        // Loading also marks the template as checked, so templateChecked answers true for it from
        // then on.
        h.LoadTemplate = [this](DisplayTemplate t) {
            loadedTemplates << QString::number(int(t));
            checkedTemplates.push_back(t);
        };
        h.UpdateTrackDefinition = [this](bool) {
            ++calls[QStringLiteral("UpdateTrackDefinition")];
            if (failTrackDefinition)
                throw std::runtime_error("control line missing");
        };
        // Counted under its own key, because the processor's hook of the same name counts as
        // mapRefresh; a test can tell which side asked.
        h.requestMapRefresh = [this] { ++calls[QStringLiteral("trackMapRefresh")]; };
        h.markScoreboardsTrackChanged
            = [this] { ++calls[QStringLiteral("scoreboardsTrackChanged")]; };
        h.setCaption = [this](const QString &text) { captions << text; };
        h.clock = pinnedNow;
        return h;
    }

    InputProcessorHooks processorHooks()
    {
        InputProcessorHooks h;
        h.programLog = [this](const QString &line) { logLine(line); };
        h.setCaption = [this](const QString &text) { captions << text; };
        h.replayStatus = [this] { return replay; };
        h.showAnnouncement = [this](const QString &text) { shown << text; };
        h.RefreshCrossingWindows = [this](int32_t car) {
            ++calls[QStringLiteral("RefreshCrossingWindows") + QString::number(car)];
        };
        h.RefreshSplitWindows = [this] { ++calls[QStringLiteral("RefreshSplitWindows")]; };
        // The hook receives the car, not its index, so the index is found again through the
        // number.
        h.AddStartFinishCrossing = [this](const TCompetitorInfo &car) {
            crossingsAtPitStart.push_back(carIndex(car.Number.toLatin1()));
        };
        h.AddBlendLineCrossing = [this](const TCompetitorInfo &car) {
            crossingsAtBlend.push_back(carIndex(car.Number.toLatin1()));
        };
        h.requestTrackMapRedraw = [this] { ++calls[QStringLiteral("requestTrackMapRedraw")]; };
        h.ValidateTrackMap = [this](const QString &a, const QString &b) {
            ++calls[QStringLiteral("ValidateTrackMap ") + a + u' ' + b];
        };
        h.requestMapRefresh = [this] { ++calls[QStringLiteral("mapRefresh")]; };
        // Without a database file there is no pass object. Otherwise the pass begins on the
        // calling thread's connection and covers only rows written on that same thread.
        h.beginParsePass = [this]() -> std::unique_ptr<ParsePass> {
            if (m_databaseFile.isEmpty())
                return nullptr;
            return std::make_unique<SqlPass>(connection());
        };
        // Has to run on the ending thread itself, since the connection's name is built from the
        // current thread's id.
        h.workerThreadEnding = [this] { dropConnection(); };
        return h;
    }

    // List indexes are one below the field numbers: field 4, the session code, is value(3). The
    // handlers read with value(), which gives an empty field past the end of a short record.
    static QList<QByteArray> fields(const QByteArray &record)
    {
        return record.split(TTimeGear::FieldSeparator);
    }

    // Throws for an unknown number, so $C and $L need an earlier $E for the car.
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
            // A repeated $E changes nothing, so the car keeps its index and laps.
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
            // A failing insert throws out of the handler with Laps and LapTime already set and no
            // result returned.
            writeLapRow(model.LiveSessionInfo.SessionCode, c);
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

    // Qt allows a connection to be used only in the thread that created it, hence the thread id;
    // the rig's address keeps two rigs in one process apart.
    QString connectionName() const
    {
        return QStringLiteral("parserig-%1-%2")
            .arg(quintptr(this))
            .arg(quintptr(QThread::currentThreadId()));
    }

    QSqlDatabase connection() const
    {
        // The first use in a thread opens the file; later uses find the connection by name. The
        // table may exist already, made through another thread's connection, hence IF NOT EXISTS.
        const QString name = connectionName();
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_databaseFile);
        if (!db.open())
            throw std::runtime_error("cannot open the test database");
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Laps (SessionCode TEXT, "
                                          "Number TEXT, Lap INTEGER, LapTime INTEGER)"));
        return db;
    }

    void dropConnection()
    {
        const QString name = connectionName();
        if (!QSqlDatabase::contains(name))
            return;
        // The handle is a temporary that ends with this statement, because removeDatabase()
        // requires that no handle or query on the connection is left.
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }

    void writeLapRow(const QString &code, const TCompetitorInfo &c)
    {
        if (m_databaseFile.isEmpty())
            return;
        const QSqlDatabase db = connection();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO Laps VALUES (?, ?, ?, ?)"));
        insert.addBindValue(code);
        insert.addBindValue(c.Number);
        insert.addBindValue(c.Laps);
        insert.addBindValue(qlonglong(c.LapTime));
        if (!insert.exec())
            throw std::runtime_error(insert.lastError().text().toStdString());
    }

    QString m_databaseFile;
    QMutex m_logMutex;
};

} // namespace vantrel::test
