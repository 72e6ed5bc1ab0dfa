/*
 * Keeps the session status grid, the flag box beside it and the announcement list's highlight up
 * to date. Each refresh gathers the menu options, the feed state, the texts now in the grid and
 * the remembered values, has UpdateSessionInfo work out the new state, and writes that back. The
 * grid's texts are therefore input as well as output: a click changes a title, and the next
 * refresh reads it from there. What the grid cannot hold itself lives in a memory object parented
 * to it.
 */
#include "grids/sessionstatusgrid.h"

#include "analysis/status/sessionstatus.h"
#include "feed/announcementlines.h"
#include "feed/inputthread.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "grids/windowoptions.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/clockcommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"

#include <QAction>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// What the grid showed last beyond its texts: the flag word and colour, the box as drawn and
// the scheduled laps. Lives beside the grid; main thread.
class StatusMemory : public QObject
{
public:
    explicit StatusMemory(QObject *parent)
        : QObject(parent)
    {
        // memoryOf finds the object by this name, so the two must match.
        setObjectName(u"sessionStatusMemory"_s);
    }

    // This and the next two values go into each refresh and are replaced by what it returns.
    QString flagWord;
    TColor boxColor = Colors::White;
    int32_t lastScheduledLaps = 0;
    // Holds a real box only once boxDrawn is set.
    FlagBox drawn;
    bool boxDrawn = false;
};

// Creates the memory on first use, so it never returns null. The grid owns it and deletes it.
StatusMemory *memoryOf(QTableWidget *grid)
{
    auto *memory = static_cast<StatusMemory *>(
        grid->findChild<QObject *>(u"sessionStatusMemory"_s, Qt::FindDirectChildrenOnly));
    return memory ? memory : new StatusMemory(grid);
}

// Never returns null: a missing title item is created and handed to the grid, which owns it.
QTableWidgetItem *titleItem(QTableWidget *grid, int column)
{
    QTableWidgetItem *item = grid->horizontalHeaderItem(column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setHorizontalHeaderItem(column, item);
    }
    return item;
}

// Makes sure row 0 exists first, because an item can only be placed in a cell within the grid's
// row count.
QTableWidgetItem *valueItem(QTableWidget *grid, int column)
{
    if (grid->rowCount() < 1)
        grid->setRowCount(1);
    QTableWidgetItem *item = grid->item(0, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(0, column, item);
    }
    return item;
}

// Timed is tested before Distance, and TimeDistance is the answer when neither item is checked.
RaceMode raceMode(TfrmMain &window)
{
    if (MenuChecked(window, u"mnuTimedRace"_s))
        return RaceMode::Timed;
    if (MenuChecked(window, u"mnuDistanceRace"_s))
        return RaceMode::Distance;
    return RaceMode::TimeDistance;
}

SessionStatusInput statusInput(TfrmMain &window, QTableWidget *grid, const StatusMemory &memory)
{
    SessionStatusInput in;
    in.Options.SessionTime = MenuChecked(window, u"mnuSessionTime"_s);
    in.Options.UseSystemClock = MenuChecked(window, u"mnuUseSystemClock"_s);
    in.Options.Mode = raceMode(window);
    // No flag for an open replay file is read here; the Close File item being enabled stands for
    // it. A missing item counts as no file.
    const QAction *closeFile = window.menus().item(u"mnuCloseFile"_s);
    in.Options.ReplayFileOpen = closeFile && closeFile->isEnabled();
    // The session may have no input thread, which counts as not connected.
    const TInputThread *intake = window.session().inputThread();
    in.Options.FeedConnected = intake && intake->socketConnected();
    // Goes through titleItem and valueItem, so this pass also creates cells that do not exist yet
    // and reads them as empty texts.
    for (int column = 0; column < SessionStatusColumns; ++column) {
        in.Shown.Titles[size_t(column)] = titleItem(grid, column)->text();
        in.Shown.Values[size_t(column)] = valueItem(grid, column)->text();
    }
    in.Shown.FlagWord = memory.flagWord;
    in.Shown.BoxColor = memory.boxColor;
    in.Shown.LastScheduledLaps = memory.lastScheduledLaps;
    in.Now = DayNumber(QDateTime::currentDateTime());
    return in;
}

void showBox(QLabel *label, const FlagBox &box)
{
    // A label without width or height would give a null pixmap that cannot be painted on, so each
    // side is at least 1. The new pixmap's content is undefined until PaintFlagBox fills the whole
    // rectangle.
    QPixmap picture(label->size().expandedTo(QSize(1, 1)));
    QPainter painter(&picture);
    PaintFlagBox(painter, picture.rect(), label->font(), box);
    // The painter has to let go of the pixmap before it is handed to the label.
    painter.end();
    label->setPixmap(picture);
}

// The end of the announcement list's highlight, two seconds after the last announcement.
void endAnnouncementHighlight(TfrmMain &window)
{
    MainWindowUi &ui = window.ui();
    const QDateTime last = window.session().announcements().lastAnnouncementTime();
    // The list's colour itself is the state: it counts as highlighted while it equals the
    // announcement colour in the settings.
    const bool highlighted
        = ui.announcementListColor() == toQColor(window.settings().Colors.Announcement);
    // Without an announcement so far the time is invalid, and the list stays as it is.
    if (!last.isValid()
        || !AnnouncementHighlightEnds(
            highlighted, DayNumber(last), DayNumber(QDateTime::currentDateTime())))
        return;
    ui.setAnnouncementListColor(window.palette().color(QPalette::Window));
    ui.lstAnnouncements->scrollToTop();
}

// Reached from cells and titles alike. Columns other than 1 and 2 do nothing.
void statusClick(TfrmMain &window, int column)
{
    QTableWidget *grid = window.ui().sgdSessionStatus;
    if (column == 1) {
        QAction *sessionTime = window.menus().item(u"mnuSessionTime"_s);
        if (!sessionTime)
            return;
        sessionTime->setChecked(!sessionTime->isChecked());
        // The title is set at once from the new check state, without waiting for a refresh.
        titleItem(grid, 1)->setText(sessionTime->isChecked() ? u"Session"_s : u"Elapsed"_s);
    } else if (column == 2) {
        QString runType;
        {
            // The run type is copied under the lock, which is released before the grid is touched.
            const QMutexLocker lock(&window.session().input().InputLock);
            runType = window.session().model().LiveSessionInfo.RunType;
        }
        QTableWidgetItem *title = titleItem(grid, 2);
        // The next title follows from the one shown, so the title text is the only record of the
        // choice.
        title->setText(ToGoTitleAfterClick(title->text(), runType));
    }
}

} // namespace

void InstallSessionStatusGrid(TfrmMain &window)
{
    MainWindowUi &ui = window.ui();
    QTableWidget *grid = ui.sgdSessionStatus;
    grid->setItemDelegate(new GridCellDelegate(grid));
    auto *header = new GridHeaderView(grid);
    // Has to come before the layout call and the connections below, which apply to this new
    // header.
    grid->setHorizontalHeader(header);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    memoryOf(grid);
    // The new header starts with default sizes: the grid's layout again, titles kept.
    ui.setSessionStatusHeader(MenuChecked(window, u"mnuSessionTime"_s));

    QObject::connect(grid, &QTableWidget::cellClicked, grid,
        [&window](int, int column) { statusClick(window, column); });
    QObject::connect(header, &QHeaderView::sectionClicked, grid,
        [&window](int column) { statusClick(window, column); });
    // The context object is the clock commands, so the connection ends with them.
    QObject::connect(header, &QHeaderView::sectionDoubleClicked, &window.clockCommands(),
        &ClockCommands::SetSessionDuration);

    // Wide enough for the longest word the feed's states and flags give.
    QLabel *box = ui.imgPitStatus;
    // The 16 extra pixels leave 8 on each side of that word, since PaintFlagBox centres the text.
    // The width is fixed here, so a font set on the label later does not change it.
    const QFontMetrics metrics(box->font());
    box->setFixedSize(metrics.horizontalAdvance(u"Waiting to Begin"_s) + 16, grid->height());
}

void UpdateSessionStatusGrid(TfrmMain &window)
{
    MainWindowUi &ui = window.ui();
    QTableWidget *grid = ui.sgdSessionStatus;
    if (!grid)
        return;
    StatusMemory &memory = *memoryOf(grid);
    // The input is gathered in full before anything below overwrites the texts it is read from.
    const SessionStatus status
        = UpdateSessionInfo(window.session().model(), statusInput(window, grid, memory));
    for (int column = 0; column < SessionStatusColumns; ++column) {
        // Only the style of a title is written. Its text belongs to the header layout and to
        // statusClick, and setting it here would take part in the next refresh's input.
        titleItem(grid, column)
            ->setData(CellStyleRole, QVariant::fromValue(status.Cells.title(column).Style));
        QTableWidgetItem *value = valueItem(grid, column);
        const GridCell &cell = status.Cells.at(0, column);
        value->setText(cell.Text);
        value->setData(CellStyleRole, QVariant::fromValue(cell.Style));
    }
    // Must be stored on each refresh, even when the box is not redrawn, because the next one
    // builds on these values.
    memory.flagWord = status.Shown.FlagWord;
    memory.boxColor = status.Shown.BoxColor;
    memory.lastScheduledLaps = status.Shown.LastScheduledLaps;
    // Redraws on the first request and after that only when the box differs from the one last
    // drawn.
    if (status.DrawBox && (!memory.boxDrawn || !(memory.drawn == status.Box))) {
        showBox(ui.imgPitStatus, status.Box);
        memory.drawn = status.Box;
        memory.boxDrawn = true;
    }
    // The menu item holds the race mode, so the switch is made there and not in the memory.
    if (status.SwitchToTimeDistanceRace) {
        if (QAction *mode = window.menus().item(u"mnuTimeDistanceRace"_s))
            mode->setChecked(true);
    }
    // There is no timer for the highlight; it ends at the first refresh after its time is up.
    endAnnouncementHighlight(window);
}

void PaintFlagBox(QPainter &painter, const QRect &rect, const QFont &font, const FlagBox &box)
{
    // The caller gets its pen, font and clipping back from the restore at the end.
    painter.save();
    painter.fillRect(rect, toQColor(box.Color));
    painter.setFont(font);
    painter.setPen(toQColor(box.TextColor));
    const QFontMetrics metrics(font);
    // In a box 100 wide, a text of 60 starts 20 in. A text of 140 would start at -20, so it is
    // held at the left edge and the clip cuts off its right end.
    const int x = rect.x() + std::max(0, (rect.width() - metrics.horizontalAdvance(box.Text)) / 2);
    const int y = rect.y() + std::max(0, (rect.height() - metrics.height()) / 2);
    painter.setClipRect(rect);
    // drawText takes the baseline and not the top of the text, hence the added ascent: with a top
    // at 5 and an ascent of 16, the baseline is at 21.
    painter.drawText(QPoint(x, y + metrics.ascent()), box.Text);
    painter.restore();
}

} // namespace vantrel
