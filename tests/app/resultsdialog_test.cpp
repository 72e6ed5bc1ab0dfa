// The results grid while a modal dialog is open: the dialog's own event loop runs the program's
// parse and display timers, so records of a live qualifying arrive and are drawn meanwhile, and
// every row of the grid above the last car shown holds a car.

#include "programrig.h"

#include "feed/displayrefresh.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"

#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The rows of the grid that show nothing while a row below them shows a car, as "row n" texts.
QStringList blankRows(const QAbstractItemModel &grid)
{
    int lastShown = -1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.columnCount(); ++c) {
            if (!grid.index(r, c).data().toString().trimmed().isEmpty()) {
                lastShown = r;
                break;
            }
        }
    }
    QStringList blank;
    for (int r = 0; r < lastShown; ++r) {
        bool empty = true;
        for (int c = 0; c < grid.columnCount() && empty; ++c)
            empty = grid.index(r, c).data().toString().trimmed().isEmpty();
        if (empty)
            blank << u"row "_s + QString::number(r + 1);
    }
    return blank;
}

TEST(ResultsWithADialogOpen, NoRowGoesBlankWhileQualifyingRecordsArrive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimOptions options;
    options.cars = 12;
    options.laps = 6;
    options.sessionType = 'Q';
    options.sessionCode = "Q1";
    options.caution = false;
    const QString log = test::WriteSimRace(options, dir.path());
    QFile in(log);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QList<QByteArray> lines;
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << line + '\n';
    }
    ASSERT_GT(lines.size(), 100);

    test::ProgramRig program(dir.filePath(u"program"_s));
    TfrmMain &window = *program.window;
    LiveSession &live = window.session();
    const QAbstractItemModel *grid = window.ui().sgdSessionResults->model();
    ASSERT_NE(grid, nullptr);

    // A quarter of the session before the dialog opens.
    qsizetype next = 0;
    QByteArray first;
    for (; next < lines.size() / 4; ++next)
        first += lines[next];
    live.input().append(first);
    live.decodeBuffered();

    // Load File's dialog: while it is open, the feed goes on a few records at a time and the
    // program's own timers decode and draw them.
    QStringList blanks;
    int refreshes = 0;
    SetOpenFileHandler([&](const OpenFilePrompt &) -> std::optional<QString> {
        QDialog dialog(&window);
        dialog.setModal(true);
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, &dialog, [&] {
            if (next == lines.size() && live.input().size() <= 5) {
                dialog.reject();
                return;
            }
            QByteArray block;
            for (int n = 0; n < 8 && next < lines.size(); ++n)
                block += lines[next++];
            live.input().append(block);
        });
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &dialog, [&] {
            ++refreshes;
            const QStringList blank = blankRows(*grid);
            if (!blank.isEmpty() && blanks.size() < 5)
                blanks << u"after line "_s + QString::number(next) + u": "_s + blank.join(u", "_s);
        });
        feed.start(20);
        check.start(7);
        dialog.exec();
        return std::nullopt;
    });
    window.menus().item(u"mnuLoadFile"_s)->trigger();
    EXPECT_EQ(next, lines.size());
    EXPECT_GT(refreshes, 10);
    EXPECT_TRUE(blanks.isEmpty()) << blanks.join(u'\n').toStdString();
}

} // namespace
} // namespace vantrel
