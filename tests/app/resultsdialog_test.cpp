// The results grid while a modal dialog is open: the dialog's own event loop runs the program's
// parse and display timers, so records of a live qualifying arrive and are drawn meanwhile. A row
// of the grid shows a car wherever a row below it does, in the overall order and in the order by
// qualifying position, which leaves a car's row blank when the car does not stand at its
// qualifying position in the best-time order.

#include "programrig.h"

#include "feed/displayrefresh.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"

#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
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

// The results grid's order: its menu item, none for the overall order.
class ResultsWithADialogOpen : public testing::TestWithParam<const char16_t *>
{
};

TEST_P(ResultsWithADialogOpen, NoRowGoesBlankWhileQualifyingRecordsArrive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimOptions options;
    options.cars = 20;
    options.laps = 6;
    options.sessionType = 'Q';
    options.sessionCode = "Q1";
    options.caution = false;
    options.track = SimOptions::Track::Road;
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
    if (const QString order = QString::fromUtf16(GetParam()); !order.isEmpty()) {
        QAction *item = window.menus().item(order);
        ASSERT_NE(item, nullptr);
        item->setChecked(true);
    }

    // A quarter of the session before the dialog opens.
    qsizetype next = 0;
    QByteArray first;
    for (; next < lines.size() / 4; ++next)
        first += lines[next];
    live.input().append(first);
    live.decodeBuffered();

    // The program's own Load File dialog: while it is open the feed goes on a few records at a
    // time, the program's timers decode and draw them, and the grid is read between.
    QStringList blanks;
    int looks = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        if (next == lines.size() && live.input().size() <= 5) {
            if (QWidget *dialog = QApplication::activeModalWidget())
                QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        QByteArray block;
        for (int n = 0; n < 8 && next < lines.size(); ++n)
            block += lines[next++];
        live.input().append(block);
    });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget())
            return;
        ++looks;
        const QStringList blank = blankRows(*grid);
        if (!blank.isEmpty() && blanks.size() < 5)
            blanks << u"after line "_s + QString::number(next) + u": "_s + blank.join(u", "_s);
    });
    feed.start(20);
    look.start(7);
    window.menus().item(u"mnuLoadFile"_s)->trigger();
    EXPECT_EQ(next, lines.size());
    EXPECT_GT(looks, 10);
    EXPECT_TRUE(blanks.isEmpty()) << blanks.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Orders, ResultsWithADialogOpen, testing::Values(u"", u"mnuSortbyQRank"),
    [](const testing::TestParamInfo<const char16_t *> &info) {
        return info.param[0] == 0 ? "Overall" : "ByQualifyingPosition";
    });

} // namespace
} // namespace vantrel
