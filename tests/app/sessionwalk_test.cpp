// The sessions a user runs one after another through the program's own commands (a live race,
// a restore, New Session, the race again, an applied import, a replay) each end in a session
// file of their own: named after its own event and code, headed by its own header, holding no
// row of another session, with no copy and no empty file left beside them.

#include "common/textutils.h"
#include "exchange/tfrmcsvimporter.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"
#include "store/sessionschema.h"

#include "programrig.h"
#include "support/demorestore.h"
#include "support/eventwait.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// One SessionInfo row as a file holds it.
struct HeaderRow
{
    QString code;
    QString event;
    QString runName;
    QString runType;
    qint64 startTime = 0; // the reports' start
    QString track;
    bool started = false; // a start time, as the feed's (StartDateTime) or the reports' (StartTime)
    bool startTimeOfDay = false; // StartTime, the start's time of day, is stored
};

// What one session file holds: its header rows and the codes of every row of every table.
struct SessionFile
{
    QList<HeaderRow> header;
    QSet<QString> codes;
    QStringList tablesOf; // "table:code" of every code found
    qint64 rows = 0;
    bool sessionFile = false;
};

SessionFile readSessionFile(const QString &path)
{
    SessionFile file;
    const QString name = u"walk-check"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (db.open()) {
            const QStringList tables = db.tables();
            file.sessionFile = tables.contains(u"SessionInfo"_s);
            for (const TableDef &def : sessionTableDefs()) {
                if (!tables.contains(def.name))
                    continue;
                QSqlQuery query(db);
                if (!query.exec(u"SELECT \"SessionCode\", COUNT(*) FROM \"%1\" GROUP BY 1"_s.arg(
                        def.name)))
                    continue;
                while (query.next()) {
                    // Flag periods are stored without a code: the file's session is theirs.
                    if (!query.value(0).toString().isEmpty())
                        file.codes.insert(query.value(0).toString());
                    file.tablesOf << def.name + u':' + query.value(0).toString();
                    file.rows += query.value(1).toLongLong();
                }
            }
            QSqlQuery header(db);
            if (header.exec(u"SELECT SessionCode, EventName, RunName, RunType, StartTime, "
                            "TrackName, COALESCE(StartDateTime, StartTime) IS NOT NULL "
                            "FROM SessionInfo ORDER BY IDX"_s)) {
                while (header.next())
                    file.header.append({header.value(0).toString(), header.value(1).toString(),
                        header.value(2).toString(), header.value(3).toString(),
                        header.value(4).toLongLong(), header.value(5).toString(),
                        header.value(6).toBool(), !header.value(4).isNull()});
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return file;
}

// The feed's lines arrive all at once, or in pieces as the intake hands them over, each piece
// decoded by a tick of the parse timer (records cut at a piece's end wait for the next).
class SessionWalk : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_rig = std::make_unique<test::ProgramRig>(m_dir.path());
        if (GetParam() > 0)
            m_chunk = GetParam();
        QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        m_demo = demo.readAll();
        for (const QByteArray &line : m_demo.split('\n')) {
            if (line.startsWith("$H"))
                m_idleHeartbeat = line + '\n';
        }
    }

    void TearDown() override { m_rig.reset(); }

    TfrmMain &window() { return *m_rig->window; }
    LiveSession &session() { return window().session(); }

    // Lines as the feed sends them, decoded as the parse timer would.
    void feed(const QByteArray &lines)
    {
        for (qsizetype at = 0; at < lines.size(); at += m_chunk) {
            session().input().append(lines.mid(at, m_chunk));
            session().ProcessInputTimer();
        }
        session().decodeBuffered();
    }

    // The feed of the race before, still connected, repeats its last heartbeat.
    void idle() { feed(m_idleHeartbeat + m_idleHeartbeat); }

    QStringList announcements() const
    {
        QStringList lines;
        const QListWidget *list = m_rig->window->ui().lstAnnouncements;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    void importRace() { ASSERT_TRUE(test::ImportRaceThroughTheImporter(window())); }

    void replay(const QString &log)
    {
        EXPECT_TRUE(test::ReplayThroughTheMenu(window(), log, u"20"_s));
    }

    // Every file of the Databases folder: one holding rows holds one session, named after its
    // own event and code and headed by one row with its event and track; an empty one is the
    // program's own file or the one the program has open.
    void checkFiles(const char *step)
    {
        SCOPED_TRACE(step);
        const QDir folder(window().settings().DatabaseFolder);
        const QString open = QFileInfo(session().sessionDatabaseFile()).absoluteFilePath();
        const QString programFile = folder.absoluteFilePath(u"vantrel.db"_s);
        QStringList seen;
        for (const QFileInfo &info : folder.entryInfoList({u"*.db"_s}, QDir::Files, QDir::Name)) {
            const QString path = info.absoluteFilePath();
            const SessionFile file = readSessionFile(path);
            if (!file.sessionFile)
                continue; // the weather file beside them
            const std::string name = info.fileName().toStdString();
            seen << info.fileName();
            if (file.rows == 0) {
                EXPECT_TRUE(path == programFile || path == open) << name << " is left empty";
                continue;
            }
            ASSERT_EQ(file.codes.size(), 1)
                << name << " holds sessions " << file.tablesOf.join(u", "_s).toStdString();
            ASSERT_EQ(file.header.size(), 1) << name << " holds " << file.header.size()
                                             << " header rows";
            const HeaderRow &header = file.header.first();
            EXPECT_FALSE(header.event.isEmpty()) << name << ": the header has no event";
            EXPECT_FALSE(header.track.isEmpty()) << name << ": the header has no track";
            EXPECT_FALSE(header.runType.isEmpty()) << name << ": the header has no run type";
            EXPECT_TRUE(header.started) << name << ": the header has no start time";
            EXPECT_TRUE(header.startTimeOfDay) << name << ": the header has no StartTime";
            const QString live = SanitizeName(header.event + u'_' + header.code);
            const QString imported
                = SanitizeName(header.event + u'_' + header.runName + u'_' + header.code);
            EXPECT_TRUE(info.completeBaseName().startsWith(live)
                || info.completeBaseName().startsWith(imported))
                << name << " holds session " << header.code.toStdString() << " of "
                << header.event.toStdString();
        }
        m_files = seen;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::ProgramRig> m_rig;
    QByteArray m_demo;
    QByteArray m_idleHeartbeat;
    QStringList m_files;
    qsizetype m_chunk = 1 << 30;
};

// The walk a user makes: the demo live to its end, the restore of a generated oval with the
// demo's feed still idling, New Session, the demo again, New Session and the import of four
// reports, and the replay of the oval from the Replay menu.
TEST_P(SessionWalk, EverySessionFileHoldsItsOwnSessionAlone)
{
    feed(m_demo);
    idle();
    checkFiles("the demo");
    EXPECT_TRUE(m_files.contains(u"Harrow Bay Classic_R1.db"_s)) << m_files.join(u", "_s).toStdString();
    ASSERT_FALSE(announcements().isEmpty());

    SimOptions oval;
    oval.cars = 12;
    oval.laps = 6;
    oval.track = SimOptions::Track::Oval;
    QTemporaryDir ovalDir;
    ASSERT_TRUE(ovalDir.isValid());
    const QString ovalLog = test::WriteSimRace(oval, ovalDir.path());
    ASSERT_FALSE(ovalLog.isEmpty());
    const QStringList demoLines = announcements();
    const QString restored = test::ReplayAndRestore(window(), ovalLog, ovalDir.path());
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    idle();
    for (const QString &line : announcements())
        EXPECT_FALSE(demoLines.contains(line)) << "after the restore: " << line.toStdString();
    checkFiles("the restore");

    // Pressed more than once, as a user does: no file is opened for nothing.
    for (int press = 0; press < 3; ++press) {
        window().menus().item(u"mnuNew"_s)->trigger();
        idle();
    }
    checkFiles("New Session");

    feed(m_demo);
    idle();
    checkFiles("the demo again");
    EXPECT_TRUE(m_files.contains(u"Harrow Bay Classic_R1_2.db"_s)) << m_files.join(u", "_s).toStdString();

    window().menus().item(u"mnuNew"_s)->trigger();
    idle();
    importRace();
    idle();
    checkFiles("the import");

    window().AddAnnouncement(u"A line told while the import is shown"_s);
    const QStringList importLines = announcements();
    ASSERT_FALSE(importLines.isEmpty());
    replay(ovalLog);
    for (const QString &line : announcements())
        EXPECT_FALSE(importLines.contains(line)) << "after the replay: " << line.toStdString();
    checkFiles("the replay");
    EXPECT_TRUE(m_files.contains(u"Calder 500_R1.db"_s)) << m_files.join(u", "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Feeds, SessionWalk, testing::Values(0, 997),
    [](const testing::TestParamInfo<int> &info) -> std::string {
        return info.param > 0 ? "InPieces" : "AllAtOnce";
    });

} // namespace
} // namespace vantrel
