// The demo race decoded live by the program as it starts, its windows in the default layout and
// the display refresh running beside the feed, gives the file the headless replayer gives: every
// column of every table, the header and the pit stop values among them.

#include "programrig.h"

#include "feed/displayrefresh.h"
#include "replayer.h"
#include "session/livesession.h"
#include "sessioncompare.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The number of rows of table in file with a non-zero value in column.
int64_t nonZeroRows(const QString &file, const QString &table, const QString &column)
{
    int64_t count = -1;
    const QString name = u"nonzero-"_s + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(u"SELECT count(*) FROM \""_s + table + u"\" WHERE coalesce(\""_s + column
                    + u"\", 0) <> 0"_s)
                && query.next())
                count = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

TEST(LiveAndReplayedProgram, DemoRaceGivesTheReplayersFileInEveryColumn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::ProgramRig program(dir.filePath(u"live"_s));
    TfrmMain *window = program.window.get();
    ASSERT_TRUE(window->DataFolderUsable());
    QApplication::processEvents();
    // The default layout has the pit windows docked and shown: their refresh runs with the feed.
    QWidget *pitWindows = window->startupWindow(u"frmPitWindows"_s);
    ASSERT_NE(pitWindows, nullptr);
    ASSERT_TRUE(pitWindows->isVisible());

    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = demo.readAll().split('\n');
    LiveSession &live = window->session();
    // The log runs faster than real time: the program reads the feed's clock, as one at the
    // track reads a computer clock that runs with the feed (the replayer does the same).
    live.setFeedClock(true);
    for (qsizetype from = 0; from < lines.size(); from += 500) {
        for (const QByteArray &line : lines.mid(from, 500))
            live.input().append(line + '\n');
        live.decodeBuffered();
        if (DisplayRefresh *refresh = window->displayRefresh())
            refresh->UpdateDisplays();
        QApplication::processEvents();
    }
    const QString file = live.sessionDatabaseFile();

    ReplayOptions options;
    options.logFile = QStringLiteral(VANTREL_DEMO_RACE);
    options.outFolder = dir.filePath(u"replayed"_s);
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();

    EXPECT_GT(nonZeroRows(file, u"SessionLog"_s, u"GreenFlagStops"_s), 0);
    const SessionComparison comparison = CompareSessionDatabases(file, summary.database, 10);
    EXPECT_GT(comparison.rowsCompared, 1000);
    EXPECT_TRUE(comparison.same()) << comparison.differences.join(u'\n').toStdString();
}

} // namespace
} // namespace vantrel
