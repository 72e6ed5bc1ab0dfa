// The scoreboard's commands beyond its rows: screen modes, fonts, the top row, colours, Apply To
// All, the classes submenu, logos and the mouse.

#include "windows/tf7.h"

#include "analysis/results/cellimages.h"
#include "analysis/scoreboard/scoreboardcolumns.h"
#include "common/textutils.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/carselection.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/templatewindows.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A picture larger than this is no logo.
constexpr qint64 MaxBoardLogoBytes = 4 * 1024 * 1024;

// A logo from the data folder's pictures, by file name; read once per name (a missing or
// unreadable one too) while the program runs.
QPixmap boardImagesPicture(const QString &fileName)
{
    // Decoded images, which outlive the application object safely.
    static QHash<QString, QImage> cache;
    // Only the last part of the name counts, so "pics/a.png" is looked up as "a.png" among the
    // data folder's pictures.
    const QString path = LogoFilePath(DataFolder(), SanitizeName(QFileInfo(fileName).fileName()));
    if (path.isEmpty())
        return {};
    if (const auto found = cache.constFind(path); found != cache.constEnd())
        return QPixmap::fromImage(*found);
    QImage picture;
    const QFileInfo info(path);
    // The size is checked before decoding; a file above the limit leaves the picture null, and
    // that null result is cached like a real one.
    if (info.isFile() && info.size() <= MaxBoardLogoBytes)
        picture.load(path);
    cache.insert(path, picture);
    return QPixmap::fromImage(picture);
}

// The pointer leads into the model's own list, so it may be used only while the caller holds
// InputLock. An empty number matches no car, the first match wins, and index is written only on a
// match.
const TCompetitorInfo *boardViewCar(
    const SessionModel &model, const QString &number, int32_t *index)
{
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    for (int64_t i = 0; i < cars.length(); ++i) {
        if (!number.isEmpty() && cars[i].Number == number) {
            *index = int32_t(i);
            return &cars[i];
        }
    }
    return nullptr;
}

} // namespace

void TF7::connectCommands()
{
    // A command whose item the menu does not have is skipped.
    const auto command = [this](const QString &name, auto handler) {
        if (QAction *action = item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    command(u"mnuFullScreen"_s, &TF7::mnuFullScreenClick);
    // The item may already be connected to a handler of this window; without the disconnect, one
    // click would run both that one and setResultsFont.
    disconnect(item(u"mnuSetFont"_s), &QAction::triggered, this, nullptr);
    command(u"mnuSetFont"_s, &TF7::setResultsFont);
    command(u"mnuSessionFont"_s, &TF7::setSessionFont);
    command(u"mnuTopRow"_s, &TF7::mnuTopRowClick);
    command(u"mnuApplyToAll"_s, &TF7::mnuApplyToAllClick);
    command(u"mnuBackgroundColor"_s, &TF7::mnuBackgroundColorClick);
    for (const QString &name : {u"mnuAllClasses"_s, u"mnuExcludeOtherClasses"_s}) {
        QAction *action = item(name);
        // The handler needs to know which item was clicked, so the action is captured and passed
        // on.
        connect(action, &QAction::triggered, this, [this, action] { UpdateMenuItem(action); });
    }
    connect(popupMenu(), &QMenu::aboutToShow, this, &TF7::ppmMenuPopup);
}

// Each logo comes from the setting first and from the built-in pictures second. The entries are
// read from section "F7" whichever window asks, so the scoreboards share their logos.
void TF7::loadLogos()
{
    const IniFile ini(m_main.ProgramSettingsFileName());
    const std::pair<const char16_t *, const char16_t *> logos[]
        = {{u"imgLogo1", u"Logo1"}, {u"imgLogo2", u"Logo2"}};
    int number = 1;
    for (const auto &[name, key] : logos) {
        auto *logo = m_panel->findChild<QLabel *>(QString::fromUtf16(name));
        QPixmap picture
            = boardImagesPicture(ini.readString(u"F7"_s, QString::fromUtf16(key), QString()));
        // The counter runs in step with the table, so "Logo2" falls back to the resource ending in
        // LOGO_2.
        if (picture.isNull())
            picture = QPixmap(u":/scoreboard/LOGO_"_s + QString::number(number));
        if (logo && !picture.isNull())
            logo->setPixmap(picture);
        ++number;
    }
}

bool TF7::borderless()
{
    // The stored border style decides, not the window flags; 0 stands for no border, and
    // setBorderless writes 0 or 2.
    return formLayout().borderStyle() == 0;
}

void TF7::setBorderless(bool none)
{
    // A docked board has no border of its own.
    if (docked())
        return;
    formLayout().setBorderStyle(none ? 0 : 2);
    // When the flag already matches, the window is left as it is, which avoids hiding and showing
    // it for nothing.
    if (windowFlags().testFlag(Qt::FramelessWindowHint) == none)
        return;
    // New flags re-create the native window, which hides it and forgets its place.
    const bool wasVisible = isVisible();
    const QRect place = geometry();
    setWindowFlag(Qt::FramelessWindowHint, none);
    setGeometry(place);
    // A window that was hidden before the change stays hidden.
    if (wasVisible)
        show();
}

void TF7::mnuFullScreenClick()
{
    if (docked())
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The menu's tick is brought into line, since the border goes away here without a click on
    // that item.
    if (QAction *hide = item(u"mnuHideBorders"_s))
        hide->setChecked(true);
    // The border has to go first: setBorderless puts the old rectangle back, which would undo a
    // full-screen geometry set before it.
    setBorderless(true);
    if (screen)
        setGeometry(screen->geometry());
}

void TF7::toggleFullScreenMode()
{
    if (docked())
        return;
    // Going in, the border goes before the window is maximised, because changing the flags
    // re-creates it. Going out, the window returns to normal first, so the rectangle that
    // setBorderless keeps is taken after that.
    if (!borderless()) {
        setBorderless(true);
        showMaximized();
    } else {
        showNormal();
        setBorderless(false);
    }
}

void TF7::toggleBorders()
{
    setBorderless(!borderless());
}

void TF7::setResultsFont()
{
    const std::optional<QFont> chosen = AskFont({u"Results Font"_s, font(), this});
    if (!chosen)
        return;
    setFont(*chosen);
    // The grids get the font directly as well, since AutoSizeColumns measures with the grid's own
    // font. Row height and widths therefore follow only after this loop.
    for (QTableView *view : {grid(), m_grid2})
        view->setFont(*chosen);
    applyRowHeight();
    AutoSizeColumns();
    SaveSettings(nullptr, QString(), u"F7"_s);
}

void TF7::setSessionFont()
{
    const std::optional<QFont> chosen = AskFont({u"Session Font"_s, m_panel->font(), this});
    if (!chosen)
        return;
    // The panel has its own font, apart from the grids'; its labels are styled again afterwards.
    m_panel->setFont(*chosen);
    applyPanelLabelLook();
    SetColumnTitles();
    SaveSettings(nullptr, QString(), u"F7"_s);
}

// Text that is no whole number keeps the old value, and so does cancelling; the scroll bar, the
// caption and the save follow either way. Entering 12 hides the vertical bar and shows "Top Row
// [12]", while 0 lets the bar appear when needed.
void TF7::mnuTopRowClick()
{
    const std::optional<QString> answer
        = AskText({u"Top Row"_s, u"Top Row"_s, QString::number(TopRow)});
    if (answer) {
        bool ok = false;
        const int32_t value = answer->trimmed().toInt(&ok);
        if (ok)
            TopRow = value;
    }
    grid()->setVerticalScrollBarPolicy(
        TopRow <= 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (QAction *topRow = item(u"mnuTopRow"_s))
        topRow->setText(u"Top Row ["_s + QString::number(TopRow) + u"]"_s);
    SaveSettings(nullptr, QString(), u"F7"_s);
}

void TF7::mnuBackgroundColorClick()
{
    QPalette palette = grid()->palette();
    const std::optional<TColor> chosen
        = AskColor({u"Background Color"_s, fromQColor(palette.color(QPalette::Base))});
    if (!chosen)
        return;
    // Base is the role Qt's item views paint their background with. The palette is a copy, so it
    // has to be set back on the grid to take effect.
    palette.setColor(QPalette::Base, toQColor(*chosen));
    grid()->setPalette(palette);
    FillScoreboardGrid();
    SaveSettings(nullptr, QString(), u"F7"_s);
}

// Copies this board's options, column codes and fonts to the other scoreboards. Each board keeps
// its own widths as a starting point, and AutoSizeColumns then fits them if its grid is visible.
void TF7::mnuApplyToAllClick()
{
    const QList<QAction *> own = popupMenu()->actions();
    for (TF7 *other : Scoreboards(m_main)) {
        if (other == this)
            continue;
        // Top-level items by position; the classes submenu keeps its own.
        const QList<QAction *> theirs = other->popupMenu()->actions();
        // Pairing by position relies on both menus having the same order of items; the shorter one
        // ends the loop.
        for (qsizetype i = 0; i < own.size() && i < theirs.size(); ++i) {
            if (theirs[i]->isCheckable()) {
                // Blocked signals let all the ticks change in silence, and the single
                // toggleMenuItem call below then applies them together.
                const QSignalBlocker block(theirs[i]);
                theirs[i]->setChecked(own[i]->isChecked());
            }
        }
        other->toggleMenuItem();
        other->setColumns(m_columns.Codes, other->m_columns.Widths);
        // The codes have just been replaced, so the stored index of the number column must be
        // found again.
        other->LocateNrColumn();
        other->setFont(font());
        for (QTableView *view : {other->grid(), other->m_grid2})
            view->setFont(font());
        // Row height and column widths depend on the font, so they come after it.
        other->applyRowHeight();
        other->AutoSizeColumns();
        other->m_panel->setFont(m_panel->font());
        other->applyPanelLabelLook();
        other->SaveSettings(nullptr, QString(), u"F7"_s);
    }
}

void TF7::ppmMenuPopup()
{
    QAction *classesItem = item(u"mnuClasses"_s);
    QMenu *classes = classesItem ? classesItem->menu() : nullptr;
    if (!classes)
        return;
    QStringList names;
    {
        // The names are copied out under the lock, which is released before the menu is touched,
        // so the feed does not wait for the menu work.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const ArrayOfLeaders &list = m_main.session().model().ClassList;
        for (int64_t i = 0; i < list.length(); ++i) {
            if (!list[i].Name.isEmpty() && !names.contains(list[i].Name))
                names.append(list[i].Name);
        }
    }
    // With fewer than two classes there is nothing to choose between. UpdateMenuItem also looks at
    // this visibility and then leaves the class ticks alone, apart from a click on "All".
    if (names.size() < 2) {
        classesItem->setVisible(false);
        return;
    }
    classesItem->setVisible(true);
    // Items of classes that the session lacks are hidden rather than removed, so their ticks are
    // still there when the class returns.
    for (QAction *action : classes->actions()) {
        if (action->objectName() != u"mnuAllClasses"_s)
            action->setVisible(names.contains(action->text()));
    }
    const IniFile ini(m_main.ProgramSettingsFileName());
    const QString section = ScoreboardSection(WindowTag(this));
    for (const QString &name : names) {
        bool present = false;
        for (QAction *action : classes->actions())
            present
                = present || (action->objectName() != u"mnuAllClasses"_s && action->text() == name);
        if (present)
            continue;
        QAction *action = classes->addAction(name);
        action->setObjectName(ScoreboardClassItemName(name));
        action->setCheckable(true);
        // A class seen for the first time takes its tick from this window's section and counts as
        // ticked when nothing is stored.
        action->setChecked(ini.readBool(section, action->objectName(), true));
        connect(action, &QAction::triggered, this, [this, action] { UpdateMenuItem(action); });
    }
}

// Qt has already switched a checkable item when it reports the click, so the ticks read here are
// the new ones. Hidden class items are left out, as they belong to classes the session does not
// have.
void TF7::UpdateMenuItem(QAction *sender)
{
    QAction *classesItem = item(u"mnuClasses"_s);
    QMenu *classes = classesItem ? classesItem->menu() : nullptr;
    QList<QAction *> classItems;
    if (classes) {
        for (QAction *action : classes->actions()) {
            if (action->objectName() != u"mnuAllClasses"_s && action->isVisible())
                classItems.append(action);
        }
    }
    QAction *all = item(u"mnuAllClasses"_s);
    // "All" works as a button: it ticks the visible classes and drops its own tick again.
    const auto checkAll = [&] {
        for (QAction *action : classItems)
            action->setChecked(true);
        if (all)
            all->setChecked(false);
    };
    if (sender == all)
        checkAll();
    if (classesItem && classesItem->isVisible() && classItems.size() > 1) {
        bool anyChecked = false;
        for (const QAction *action : classItems)
            anyChecked = anyChecked || action->isChecked();
        // "All" stands for every class, Exclude Other Classes or not.
        if (sender != all && checked(u"mnuExcludeOtherClasses"_s)) {
            // With only A ticked, a click on C leaves C ticked and takes the tick from A.
            for (QAction *action : classItems) {
                if (action != sender && action->isChecked())
                    action->setChecked(false);
            }
        }
        // Unticking the last ticked class brings them all back, so that click does not leave an
        // empty board.
        if (!anyChecked)
            checkAll();
    }
    AutoSizeColumns();
    // The flag goes up before the window is shown and filled, so that a rebuild these calls bring
    // about starts afresh.
    ResetPending = true;
    FormShow();
    FillScoreboardGrid();
}

void TF7::setDefaultLogo(const QString &key)
{
    IniFile ini(m_main.ProgramSettingsFileName());
    const QString images = QDir(DataFolder()).filePath(u"images"_s);
    const std::optional<QString> chosen
        = AskOpenFileName({u"Open Picture"_s, u"Pictures|*.png;*.bmp;*.jpg;*.jpeg|All Files|*.*"_s,
            QString(), ini.readString(u"F7"_s, key, QString()), images});
    if (!chosen)
        return;
    // Logos are read from the data folder's pictures alone, by their file name.
    const QString fileName = SanitizeName(QFileInfo(*chosen).fileName());
    // The picture is loaded before anything is stored. A file chosen elsewhere is accepted only if
    // the data folder has a picture of the same name; otherwise the setting and the logo stay as
    // they were.
    const QPixmap picture = boardImagesPicture(fileName);
    if (picture.isNull())
        return;
    // Any key other than "Logo2" means the first logo.
    const QString name = key == u"Logo2"_s ? u"imgLogo2"_s : u"imgLogo1"_s;
    if (auto *logo = m_panel->findChild<QLabel *>(name))
        logo->setPixmap(picture);
    // Only the file name is stored, which is what loadLogos looks up at the next start.
    ini.writeString(u"F7"_s, key, fileName);
    ini.updateFile();
    // The panel is arranged again because the new picture may have a different size.
    ResetSessionInfo();
}

void TF7::sgdResultsMouseUp(const QTableView *view, int32_t column, int32_t row,
    Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The cell is stored before any return below, since the column commands and boardDoubleClick
    // work from it, whichever button was used.
    setClickedCell(column, row);
    const GridTableModel *cells = GridModelOf(view);
    // Grid rows count the header as 0, so row 3 reads model row 2. A position outside the table
    // gives an empty text instead of a failed access.
    const auto textAt = [cells](int32_t r, int32_t c) {
        return r >= 1 && r - 1 < cells->rowCount() && c >= 0 && c < cells->columnCount()
            ? cells->cells().at(r - 1, c).Text
            : QString();
    };
    const QString cellText = textAt(row, column);
    // A release on the header may end a change to the columns, so the settings are written here;
    // nothing further happens for row 0.
    if (row == 0)
        SaveSettings(nullptr, QString(), u"F7"_s);
    if (column < 0 || row <= 0 || button != Qt::LeftButton)
        return;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const QString number = cellText.trimmed();
    LiveSession &session = m_main.session();
    if (column == m_columns.NrColumn && (ctrl || shift)) {
        int32_t index = -1;
        TColor carColor = 0;
        TColor penColor = 0;
        {
            // Index and colours are copied out under the lock, because the dialogs below run
            // without it and the car pointer must not outlive it.
            const QMutexLocker lock(&session.input().InputLock);
            const SessionModel &model = session.model();
            // Entry 0 does not count as a row: a list of 41 entries accepts rows 1 to 40.
            const int64_t lastPosition = model.ViewScoreboard.length() - 1;
            const TCompetitorInfo *car
                = row <= lastPosition ? boardViewCar(model, number, &index) : nullptr;
            if (!car)
                index = -1;
            else {
                carColor = TColor(car->CarColor);
                penColor = TColor(car->PenColor);
            }
        }
        // Ctrl wins when both keys are held. The two dialogs are independent: cancelling one keeps
        // that colour and still applies the other.
        if (index >= 0 && ctrl) {
            const std::optional<TColor> fill = AskColor({u"Change Car Color"_s, carColor});
            const std::optional<TColor> pen = AskColor({u"Change Outline Color"_s, penColor});
            const QMutexLocker lock(&session.input().InputLock);
            SessionModel &model = session.model();
            // The list may have changed while the dialogs were open, so the index is used only if
            // it is still in range and still holds the same number.
            if (index < model.ViewCompetitors.length()
                && model.ViewCompetitors[index].Number == number) {
                TCompetitorInfo &car = model.ViewCompetitors[index];
                if (fill)
                    car.CarColor = int32_t(*fill);
                if (pen)
                    car.PenColor = int32_t(*pen);
                SaveCarColors(model, car, DataFolder());
            }
            setWindowTitle(u"F7 - _Scoreboard"_s);
        } else if (index >= 0 && shift) {
            const QMutexLocker lock(&session.input().InputLock);
            ToggleCarSelection(session.model(), number, DataFolder());
        }
    }
    // This applies to any column, so Ctrl on the number column first offers the colours and then
    // opens the card as well. The number comes from the clicked row, and a row without one does
    // nothing.
    if (ctrl && m_columns.NrColumn >= 0) {
        const QString nrText = textAt(row, m_columns.NrColumn);
        if (nrText.trimmed().isEmpty())
            return;
        // The car joins the last card window in the list; a new window opens only when there is
        // none.
        const std::vector<TimeCardView *> cards = m_main.openCommands().timeCardWindows();
        if (cards.empty())
            m_main.openCommands().ShowTimeCard(nrText.trimmed());
        else
            m_main.openCommands().AddCarToCard(cards.back()->widget(), nrText);
    }
}

// The position comes from the mouse release that precedes the double click, so sgdResultsMouseUp
// must have stored it.
void TF7::boardDoubleClick()
{
    if (m_clickedRow == 0) {
        if (m_clickedCol < 0 || m_clickedCol >= m_columns.Codes.size())
            return;
        // The grids are filled again only when the board reports that it took the header as a sort
        // column.
        if (m_board.sortByHeader(m_columns.Codes[m_clickedCol])) {
            LocateNrColumn();
            FillScoreboardGrid();
        }
        return;
    }
    if (m_clickedRow < 1 || m_columns.NrColumn < 0)
        return;
    const GridTableModel *cells = GridModelOf(grid());
    // The table may have become smaller since the click was stored, so both indexes are checked
    // again before the cell is read.
    if (m_clickedRow - 1 >= cells->rowCount() || m_columns.NrColumn >= cells->columnCount())
        return;
    const QString number = cells->cells().at(m_clickedRow - 1, m_columns.NrColumn).Text.trimmed();
    if (number.isEmpty())
        return;
    try {
        m_main.openCommands().ShowTimeCard(number);
    } catch (const std::exception &) {
        // The card stays closed; the board goes on.
    }
}

} // namespace vantrel
