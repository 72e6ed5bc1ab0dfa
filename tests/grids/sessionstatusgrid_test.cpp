#include "grids/sessionstatusgrid.h"

#include "analysis/status/sessionstatus.h"
#include "feed/announcementlines.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"

#include "gridwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPainter>
#include <QTableWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program offline with the status grid and the results grid installed and their refresh
// steps wired, as the program's main file does.
class SessionStatusGrid : public test::GridWindow
{
protected:
    SessionStatusGrid()
    {
        m_hooks.updateSessionInfo = &UpdateSessionStatusGrid;
        m_hooks.updateScoreboard = &UpdateResultsGrid;
        m_hooks.setDefaultResultsColumns = &SetDefaultResultsColumns;
    }

    void install(TfrmMain &window) override
    {
        InstallResultsGrid(window);
        InstallSessionStatusGrid(window);
    }

    QTableWidget *grid() { return m_window->ui().sgdSessionStatus; }
    QString title(int column) { return grid()->horizontalHeaderItem(column)->text(); }
    QString value(int column) { return grid()->item(0, column)->text(); }
    CellStyle valueStyle(int column)
    {
        return grid()->model()->index(0, column).data(CellStyleRole).value<CellStyle>();
    }

    // Session header values set as the decoder would, under the model lock.
    template<typename Change> void change(Change &&apply)
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        apply(m_window->session().model());
    }

    void refresh() { m_window->displayRefresh()->UpdateDisplays(); }

    QRgb boxPixel() { return m_window->ui().imgPitStatus->pixmap().toImage().pixel(1, 1); }
};

TEST_F(SessionStatusGrid, PaintsTitlesAndValuesFromTheirStyles)
{
    EXPECT_NE(qobject_cast<GridCellDelegate *>(grid()->itemDelegate()), nullptr);
    EXPECT_NE(qobject_cast<GridHeaderView *>(grid()->horizontalHeader()), nullptr);
    change([](SessionModel &model) {
        TSessionInfo &info = model.LiveSessionInfo;
        info.RunType = u"P"_s;
        info.TrackStatus = u"G"_s;
        info.StateText = u"In Progress"_s;
        info.TimeOfDayText = u"14:05:00"_s;
        info.TimeToGoText = u"0:12:34.567"_s;
        info.GreenTime = 600;
        info.FlagStartTime = 1000;
        info.ElapsedSeconds = 1234.8;
        info.ElapsedText = u"0:20:34.800"_s;
    });
    refresh();
    EXPECT_EQ(value(0), u"14:05:00"_s);
    EXPECT_EQ(value(1), u"0:20:34"_s);
    EXPECT_EQ(value(2), u"0:12:34"_s);
    EXPECT_EQ(value(3), u"13:54"_s);
    EXPECT_EQ(valueStyle(3).Background, 0x00FF00);
    EXPECT_EQ(valueStyle(5).Font, Colors::White);
    const CellStyle red
        = grid()->model()->headerData(5, Qt::Horizontal, CellStyleRole).value<CellStyle>();
    EXPECT_EQ(red.Background, 0x0000FF) << "the titles take their column's colours too";
    EXPECT_EQ(red.DrawnText, u"Red"_s);

    // The flag box is a picture of the flag's colour.
    EXPECT_EQ(QColor(boxPixel()), toQColor(0x00FF00));
    change([](SessionModel &model) { model.LiveSessionInfo.TrackStatus = u"C"_s; });
    refresh();
    EXPECT_EQ(QColor(boxPixel()), toQColor(0xFF0000));
    const QImage shot = grid()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(SessionStatusGrid, ClicksSwitchWhatTheSecondAndThirdColumnsShow)
{
    change([](SessionModel &model) { model.LiveSessionInfo.RunType = u"R"_s; });
    grid()->horizontalHeaderItem(2)->setText(u"Laps To Go"_s);
    emit grid()->cellClicked(0, 2);
    EXPECT_EQ(title(2), u"LapsToGo"_s);
    emit grid()->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(title(2), u"TimeToGo"_s);

    ASSERT_FALSE(item(u"mnuSessionTime"_s)->isChecked());
    emit grid()->cellClicked(0, 1);
    EXPECT_TRUE(item(u"mnuSessionTime"_s)->isChecked());
    EXPECT_EQ(title(1), u"Session"_s);
    emit grid()->cellClicked(0, 1);
    EXPECT_EQ(title(1), u"Elapsed"_s);
    EXPECT_EQ(title(2), u"TimeToGo"_s) << "the third title stays";
}

// A first start without stored results columns titles the third column for the session type;
// the Session Time check and the titles it makes come back from the settings file.
TEST_F(SessionStatusGrid, TitlesAndSessionTimeRestoreFromTheSettings)
{
    EXPECT_EQ(title(2), u"Time To Go"_s) << "not overwritten by the start-up";
    EXPECT_EQ(title(1), u"Elapsed"_s);
    item(u"mnuSessionTime"_s)->trigger();
    ASSERT_TRUE(item(u"mnuSessionTime"_s)->isChecked());
    EXPECT_EQ(title(1), u"Session"_s);
    EXPECT_EQ(title(2), u"Time To Go"_s);
    m_window->saveProgramSettings();
    stop();

    start();
    EXPECT_TRUE(item(u"mnuSessionTime"_s)->isChecked());
    EXPECT_EQ(title(1), u"Session"_s);
    EXPECT_EQ(title(2), u"To Go"_s) << "the stored results columns are not the defaults";
    EXPECT_EQ(title(0), u"Time"_s);
    EXPECT_EQ(title(5), u"Red"_s);
}

TEST_F(SessionStatusGrid, TimedRaceOutOfTimeChecksTimeDistanceRace)
{
    item(u"mnuTimedRace"_s)->setChecked(true);
    grid()->horizontalHeaderItem(2)->setText(u"Laps To Go"_s);
    change([](SessionModel &model) {
        model.LiveSessionInfo.RunType = u"R"_s;
        model.LiveSessionInfo.TimeToGoSeconds = 0;
        model.LiveSessionInfo.LapsToGo = 3;
    });
    refresh();
    EXPECT_TRUE(item(u"mnuTimeDistanceRace"_s)->isChecked());
    EXPECT_FALSE(item(u"mnuTimedRace"_s)->isChecked());
}

TEST_F(SessionStatusGrid, AnnouncementHighlightEndsTwoSecondsAfterTheLast)
{
    AnnouncementLines &lines = m_window->session().announcements();
    const QColor highlight = toQColor(m_window->settings().Colors.Announcement);
    lines.setClock([] { return QDateTime::currentDateTime(); });
    m_window->AddAnnouncement(u"Car 7 penalised"_s);
    EXPECT_EQ(m_window->ui().announcementListColor(), highlight);
    refresh();
    EXPECT_EQ(m_window->ui().announcementListColor(), highlight) << "still fresh";

    lines.setClock([] { return QDateTime::currentDateTime().addSecs(-3); });
    m_window->AddAnnouncement(u"Car 8 penalised"_s);
    refresh();
    EXPECT_NE(m_window->ui().announcementListColor(), highlight);
    EXPECT_EQ(m_window->ui().lstAnnouncements->item(0)->text(), u"Car 8 penalised"_s);
}

TEST_F(SessionStatusGrid, FlagBoxDrawsTheWordCentredInItsColour)
{
    QImage image(120, 24, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    PaintFlagBox(painter, image.rect(), QFont(), FlagBox {u"COLD"_s, 0xFF0000, Colors::White});
    painter.end();
    EXPECT_EQ(QColor(image.pixel(0, 0)), toQColor(0xFF0000));
    bool white = false;
    for (int x = 40; x < 80 && !white; ++x)
        for (int y = 0; y < 24 && !white; ++y)
            white = image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(white) << "the word is drawn in white across the middle";
}

} // namespace
} // namespace vantrel
