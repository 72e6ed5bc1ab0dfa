/*
 * Keeps a scoreboard window up to date: a session panel beside or above one or two grids whose
 * columns follow the session or the user's own choice. Rebuild is the main path: it lays the
 * columns out again when ResetPending asks for it, recomputes m_board under InputLock and calls
 * FillScoreboardGrid, which takes the cells and panel texts under the lock and hands them to the
 * widgets after releasing it. Resizes, a new session and saved settings only set ResetPending, so
 * the costly layout waits for the next Rebuild. SetColumnTitles must come before a fill, because
 * the fill reads its column codes and split flag.
 */
#include "windows/tf7.h"

#include "analysis/scoreboard/scoreboardfields.h"
#include "analysis/scoreboard/scoreboardfiles.h"
#include "common/textutils.h"
#include "feed/feedinput.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "grids/resultspictures.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/menustates.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/templatewindows.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/flagpictures.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A picture larger than this is no flag or logo.
constexpr qint64 MaxBoardPictureBytes = 4 * 1024 * 1024;
// How long a resize must rest before the column file is written.
constexpr int BoardResizeRestMs = 300;

// One popup row as buildMenu reads it: the name is the key by which the rest of the code asks for
// the item, so changing one here means changing each item(), checked() and command() call that
// uses it.
struct BoardMenuEntry
{
    const char16_t *name;
    const char16_t *caption;
    // Applied only to items buildMenu creates itself. An item taken over from the frame keeps the
    // shortcut it already has, whatever stands here.
    const char16_t *keys;
    bool checkable;
    // The state at creation; LoadSettings puts the stored checks over it with RestoreMenuChecks.
    bool checked;
};

// The popup in its order; "-" stands for a separator. Items the frame makes are taken over
// under these names.
constexpr BoardMenuEntry BoardMenuEntries[] = {
    {u"mnuRefresh", u"Refresh", u"F5", false, false},
    {u"mnuAddToLaptimeChart", u"Add To Laptime Chart", u"", false, false},
    {u"mnuEditColumn", u"Edit Column", u"", false, false},
    {u"mnuAddColumn", u"Insert Column", u"", false, false},
    {u"mnuDeleteColumn", u"Delete Column", u"", false, false},
    {u"-", u"", u"", false, false},
    {u"mnuFullScreen", u"Full Screen", u"", false, false},
    {u"mnuSetFont", u"Results Font", u"", false, false},
    {u"mnuSessionFont", u"Session Font", u"", false, false},
    {u"mnuTopRow", u"TopRow", u"", false, false},
    {u"mnuApplyToAll", u"Apply To All", u"", false, false},
    {u"mnuBackgroundColor", u"Background Color", u"", false, false},
    {u"-", u"", u"", false, false},
    {u"mnuPrint", u"Print", u"Ctrl+P", false, false},
    {u"mnuSaveCSV", u"Save CSV", u"Ctrl+S", false, false},
    {u"mnuSaveFields", u"Save Fields", u"", false, false},
    {u"mnuLoadFields", u"Load Fields", u"", false, false},
    {u"mnuCopyFieldsfromSessionResults", u"Copy Fields from Session Results", u"", false, false},
    {u"mnuCopyToClipboard", u"Copy To Clipboard", u"Ctrl+C", false, false},
    {u"mnuClose", u"Close", u"", false, false},
    {u"-", u"", u"", false, false},
    {u"mnuAutoDisplayMode", u"Auto Display Mode", u"", true, true},
    {u"mnuAutosize", u"Autosize", u"", true, false},
    {u"mnuShowAll", u"Show All Cars", u"", true, true},
    {u"mnuShadeRows", u"Shade Rows", u"", true, true},
    {u"mnuGridBorders", u"Grid borders", u"", true, false},
    {u"mnuHideBorders", u"Hide Borders", u"", true, false},
    {u"mnuShowSpeed", u"ShowAsSpeed", u"", true, false},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", u"", true, false},
    {u"mnuClasses", u"Classes", u"", false, false},
    {u"mnuResetColumnWidths", u"Reset Column Widths", u"", false, false},
};

// The frame's own items and the names they go by here.
constexpr FrameItemName BoardFrameItems[] = {
    {u"mnuRefresh", u"mnuRefresh"},
    {u"mnuSetFont", u"mnuSetFont"},
    {u"mnuPrint", u"mnuPrint"},
    {u"mnuSaveCSV", u"mnuSaveCSV"},
    {u"mnuCopytoClipboard", u"mnuCopyToClipboard"},
    {u"mnuClose", u"mnuClose"},
};

// These items share one handler without an argument. Qt changes the check before it emits
// triggered, so toggleMenuItem reads the new state by name.
constexpr const char16_t *BoardToggleItems[] = {u"mnuAutoDisplayMode", u"mnuAutosize",
    u"mnuShowAll", u"mnuShadeRows", u"mnuGridBorders", u"mnuHideBorders", u"mnuShowSpeed"};

// The session panel's caption and value labels, top to bottom.
constexpr std::pair<const char16_t *, const char16_t *> BoardPanelLabels[] = {
    {u"labSession", u"Session"},
    {u"valSession", u"Practice"},
    {u"labSessionTime", u"Session Time"},
    {u"valSessionTime", u"0:00:00"},
    {u"labTimeToGo", u"Time To Go"},
    {u"valTimeToGo", u"0:00:00"},
    {u"labGreenTime", u"Green Time"},
    {u"valGreenTime", u"0:00:00"},
    {u"labYellowTime", u"Yellow Time"},
    {u"valYellowTime", u"0:00:00"},
    {u"labYellowPeriods", u"Yellow Periods"},
    {u"valYellowPeriods", u"0"},
    {u"labTimeOfDay", u"Time Of Day"},
    {u"valTimeOfDay", u"12:00:00 PM"},
    {u"labTotalLaps", u"Total Laps"},
    {u"valTotalLaps", u"0"},
};

// Built once per window and passed to the base constructor, so these choices are in place before
// the constructor's own body runs.
AnalysisWindowTraits scoreboardTraits()
{
    AnalysisWindowTraits t;
    t.formName = u"F7"_s;
    t.caption = u"F7 - Scoreboard"_s;
    t.designSize = QSize(920, 722);
    t.close = CloseRule::HideWhileFloating;
    t.imageCopyCaption.clear();
    t.fontCaption = u"Results Font"_s;
    t.acceptWhileLocked = true;
    t.aliasesInCopy = false;
    t.csvInLogFolder = true;
    t.saveOnHide = true;
    t.carNumberColumn = -1;
    // Creation reads the placement and the option checks of section "F7"; the form's own
    // section gets the form-layout keys from the board's save.
    t.formLayoutKeys = false;
    return t;
}

// The virtual geometry spans the screens of the whole desktop, so a board on a second monitor
// counts as on it. Without a screen the rectangle is invalid, and LoadSettings then leaves the
// stored placement as read.
QRect boardDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

// The file size is tested before decoding, so an oversized file costs no more than a look at its
// entry. The limit is 4 * 1024 * 1024 = 4194304 bytes, and a file of exactly that size is still
// read. A missing, oversized or undecodable file gives a null pixmap, which callers test for.
QPixmap boundedBoardPicture(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > MaxBoardPictureBytes)
        return {};
    return QPixmap(file);
}

} // namespace

// The build order matters: the grids come first, then the panel, the layout that holds both, the
// field box and last the menu, whose entries act on all of them.
TF7::TF7(TfrmMain &main, QWidget *parent)
    : AnalysisWindow(main, scoreboardTraits(), parent)
{
    QTableView *grid1 = grid();
    // The second grid exists from the start and is only shown or hidden by SetColumnTitles, so the
    // code that loops over both grids needs no null test.
    m_grid2 = MakeGridView(this);
    m_grid2->setObjectName(u"sgdResults2"_s);
    m_grid2->hide();
    for (QTableView *view : {grid1, m_grid2}) {
        view->horizontalHeader()->setSectionsMovable(true);
        // Mouse events go to a view's viewport and to the header's own viewport, not to the view
        // itself, so both need the filter for eventFilter to see clicks on cells and titles.
        view->viewport()->installEventFilter(this);
        view->horizontalHeader()->viewport()->installEventFilter(this);
        connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { columnMoved(from, to); });
    }
    // Only the first grid's widths are recorded; FillScoreboardGrid gives the same stored widths
    // to both grids. The bounds test covers a header that has more sections than there are stored
    // widths.
    connect(grid1->horizontalHeader(), &QHeaderView::sectionResized, this,
        [this](int column, int, int size) {
            if (column >= 0 && size_t(column) < m_columns.Widths.size())
                m_columns.Widths[size_t(column)] = size;
        });

    // Engine logos from the data folder's pictures, read once per name.
    auto pictures = std::make_shared<ResultsPictures>([] { return DataFolder(); });
    for (QTableView *view : {grid1, m_grid2}) {
        // Both delegates hold the same shared picture store, which lives as long as one of them
        // keeps this function, so a logo shown in both grids is loaded once.
        if (auto *delegate = qobject_cast<GridCellDelegate *>(view->itemDelegate()))
            delegate->setImageSource([pictures](const QString &key, const QSize &cell) {
                return pictures->picture(key, cell);
            });
    }

    buildPanel();
    // The base window has already put its grid into its box layout. The grid is taken out and put
    // back inside a row with the second one, so the panel can be placed ahead of both. This relies
    // on the base layout being a QBoxLayout.
    auto *outer = qobject_cast<QBoxLayout *>(layout());
    outer->removeWidget(grid1);
    auto *grids = new QHBoxLayout;
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(0);
    grids->addWidget(grid1);
    grids->addWidget(m_grid2);
    outer->addWidget(m_panel);
    // The stretch of 1 gives the spare room to the grids, while the panel keeps the fixed height
    // or width that ResetSessionInfo sets.
    outer->addLayout(grids, 1);
    // Kept so that SetColumnTitles can turn the same box from side by side to top to bottom
    // without building it again.
    m_body = outer;

    // The box belongs to no layout: it floats over the window and is moved to where it is needed.
    // NoInsert keeps typed text out of the list of choices.
    m_fieldList = new QComboBox(this);
    m_fieldList->setObjectName(u"cbxFieldList"_s);
    m_fieldList->setEditable(true);
    m_fieldList->setMaxVisibleItems(50);
    m_fieldList->setInsertPolicy(QComboBox::NoInsert);
    QStringList choices = ScoreboardColumnChoices();
    choices.sort();
    m_fieldList->addItems(choices);
    m_fieldList->hide();
    m_fieldList->move(0, 0);
    // Both the box and its line edit are watched because the editable part is a widget of its own
    // that takes the focus; leaving it has to apply the choice as well.
    m_fieldList->installEventFilter(this);
    if (QLineEdit *edit = m_fieldList->lineEdit())
        edit->installEventFilter(this);
    connect(m_fieldList, &QComboBox::activated, this, [this] { ChangeField(); });

    // Each resizeEvent starts this single-shot timer again, so a drag writes the file once. With
    // resizes at 0, 100 and 250 ms the save comes at 550 ms.
    m_resizeEnd = new QTimer(this);
    m_resizeEnd->setSingleShot(true);
    m_resizeEnd->setInterval(BoardResizeRestMs);
    connect(m_resizeEnd, &QTimer::timeout, this, [this] { SaveFields(false); });

    buildMenu();
    connectCommands();
}

TF7::~TF7() = default;

// Makes the panel's pictures and labels without placing them; ResetSessionInfo does that later,
// once the session kind and the text sizes are known. The panel starts hidden, and SetColumnTitles
// shows it in automatic display mode.
void TF7::buildPanel()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(u"pnlSessionInfo"_s);
    // A child widget does not paint its palette's Window colour unless this is set, so the white
    // background below would otherwise have no effect.
    m_panel->setAutoFillBackground(true);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(palette);
    QFont font(u"Tahoma"_s);
    // A size in pixels leaves the font without a point size: QFont::pointSize() then answers -1,
    // which SaveSettings stores and LoadSettings skips.
    font.setPixelSize(17);
    m_panel->setFont(font);
    // The panel places its controls itself (ResetSessionInfo), on every resize.
    for (const QString &name : {u"imgLogo1"_s, u"imgFlag"_s, u"imgLogo2"_s}) {
        auto *image = new QLabel(m_panel);
        image->setObjectName(name);
        image->setAlignment(Qt::AlignCenter);
        // Watched for the double click by which eventFilter lets the user choose a logo.
        image->installEventFilter(this);
    }
    // The names must equal those ScoreboardPanelLabelName returns, since ResetSessionInfo finds
    // the labels by them and uses the result without a null test.
    for (const auto &[name, text] : BoardPanelLabels) {
        auto *label = new QLabel(QString::fromUtf16(text), m_panel);
        label->setObjectName(QString::fromUtf16(name));
        label->setAlignment(Qt::AlignCenter);
    }
    // A long session name breaks into lines across the panel instead of running past it.
    m_panel->findChild<QLabel *>(ScoreboardPanelLabelName(ScoreboardPanelLabel::valSession))
        ->setWordWrap(true);
    m_panel->installEventFilter(this);
    applyPanelLabelLook();
    m_panel->hide();
}

// The labels get copies of the panel's font, so this has to run again after the panel font
// changes; LoadSettings gets that through toggleMenuItem. The session name alone is bold.
void TF7::applyPanelLabelLook()
{
    for (int32_t i = 0; i < ScoreboardPanelLabelCount; ++i) {
        const auto which = ScoreboardPanelLabel(i);
        auto *label = m_panel->findChild<QLabel *>(ScoreboardPanelLabelName(which));
        if (!label)
            continue;
        QFont font = m_panel->font();
        if (which == ScoreboardPanelLabel::valSession)
            font.setBold(true);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, toQColor(ScoreboardPanelLabelColor(which)));
        label->setPalette(palette);
    }
}

// Copies what the panel layout needs while holding InputLock and releases it on return, so the
// measuring and placing that follow do not hold up the feed. It takes the lock itself, so call it,
// and ResetSessionInfo above it, without holding the lock.
ScoreboardPanelKind TF7::panelKind() const
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    const SessionModel &model = m_main.session().model();
    const TSessionInfo &live = model.LiveSessionInfo;
    return {live.RunType, live.Series, model.TrackData.IsOval, live.TimeToGoText, live.LapsToGo};
}

// Sets the captions, measures each label's text in its own font, lets ScoreboardPanelLayout
// compute the rectangles and applies them. The captions come first because their widths enter the
// measurement. Needs the labels and pictures buildPanel made.
void TF7::ResetSessionInfo()
{
    // Fixing the panel's height or width below can resize it, and its resize event leads back here
    // through eventFilter. The nested call returns at once and the outer one finishes its
    // placement.
    if (m_panelLayoutRunning)
        return;
    m_panelLayoutRunning = true;
    const ScoreboardPanelKind kind = panelKind();
    const ScoreboardPanelCaptions captions = ScoreboardPanelCaptionsOf(kind);
    const auto labelOf = [this](ScoreboardPanelLabel which) {
        return m_panel->findChild<QLabel *>(ScoreboardPanelLabelName(which));
    };
    const auto imageOf = [this](const QString &name) { return m_panel->findChild<QLabel *>(name); };
    labelOf(ScoreboardPanelLabel::labTimeToGo)->setText(captions.TimeToGo);
    labelOf(ScoreboardPanelLabel::labGreenTime)->setText(captions.GreenTime);
    labelOf(ScoreboardPanelLabel::labYellowTime)->setText(captions.YellowTime);

    ScoreboardPanelSizes sizes;
    for (int32_t i = 0; i < ScoreboardPanelLabelCount; ++i) {
        const QLabel *label = labelOf(ScoreboardPanelLabel(i));
        const QFontMetrics metrics(label->font());
        const QString text = label->text();
        sizes.Labels[size_t(i)] = QSize(metrics.horizontalAdvance(text), metrics.height());
    }
    const auto pictureSize = [](const QLabel *image) {
        const QPixmap picture = image->pixmap();
        return picture.isNull() ? QSize(0, 0) : picture.size();
    };
    QLabel *logo1 = imageOf(u"imgLogo1"_s);
    QLabel *logo2 = imageOf(u"imgLogo2"_s);
    QLabel *flag = imageOf(u"imgFlag"_s);
    sizes.Logo1 = pictureSize(logo1);
    sizes.Logo2 = pictureSize(logo2);
    sizes.Flag = pictureSize(flag);
    // The room is the whole window's, not the panel's, because the panel's own size is a result of
    // this layout.
    sizes.Client = contentsRect().size();

    ScoreboardPanelPlacement placement = ScoreboardPanelLayout(kind, sizes);
    if (!placement.Strip) {
        // The column gives the session name the panel's width; it wraps there and takes the
        // height of its lines, which moves every pair below it.
        const QLabel *session = labelOf(ScoreboardPanelLabel::valSession);
        const int width = placement.Labels[size_t(ScoreboardPanelLabel::valSession)].width();
        // The rectangle is as good as endless downwards, so the text wraps at the width alone and
        // the height tells how many lines it took. A width of 0 is raised to 1 to keep the
        // rectangle valid.
        const int height = QFontMetrics(session->font())
                               .boundingRect(QRect(0, 0, std::max(width, 1), QWIDGETSIZE_MAX),
                                   Qt::AlignCenter | Qt::TextWordWrap, session->text())
                               .height();
        QSize &measured = sizes.Labels[size_t(ScoreboardPanelLabel::valSession)];
        // A name measured at 20 pixels on one line that wraps to 40 lays the whole column out a
        // second time with 40; a name that fits on its line keeps the first placement.
        if (height > measured.height()) {
            measured.setHeight(height);
            placement = ScoreboardPanelLayout(kind, sizes);
        }
    }
    logo1->setGeometry(placement.Logo1);
    logo2->setGeometry(placement.Logo2);
    flag->setGeometry(placement.Flag);
    for (int32_t i = 0; i < ScoreboardPanelLabelCount; ++i)
        labelOf(ScoreboardPanelLabel(i))->setGeometry(placement.Labels[size_t(i)]);
    // The strip has no place for the total laps.
    const bool totalLaps = !placement.Strip && placement.TotalLapsVisible;
    labelOf(ScoreboardPanelLabel::labTotalLaps)->setVisible(totalLaps);
    labelOf(ScoreboardPanelLabel::valTotalLaps)->setVisible(totalLaps);
    // A fixed size sets both minimum and maximum, so the limit left by the other form must be
    // lifted first. Without that, a strip that follows a column would stay as narrow as the column
    // was.
    if (placement.Strip) {
        m_panel->setMinimumWidth(0);
        m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_panel->setFixedHeight(placement.Panel.height());
    } else {
        m_panel->setMinimumHeight(0);
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_panel->setFixedWidth(placement.Panel.width());
    }
    m_panelStrip = placement.Strip;
    m_panelLayoutRunning = false;
}

// Builds the popup in table order, taking over the frame's items where they exist and creating the
// others, then connects the commands. Names are set in the first loop, because the lookups after
// it go by name.
void TF7::buildMenu()
{
    QMenu *menu = popupMenu();
    const std::map<QString, QAction *> frame = takeFrameItems(BoardFrameItems);
    for (const BoardMenuEntry &entry : BoardMenuEntries) {
        const QString name = QString::fromUtf16(entry.name);
        if (name == u"-"_s) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        // The map is keyed by the names used in this file, so the frame's "mnuCopytoClipboard" is
        // found here as "mnuCopyToClipboard".
        if (const auto found = frame.find(name); found != frame.end()) {
            action = found->second;
            // Adding an action a menu already holds moves it to the end, so the frame's items fall
            // into this table's order among the new ones.
            menu->addAction(action);
        } else if (name == u"mnuClasses"_s) {
            auto *sub = new QMenu(QString::fromUtf16(entry.caption), menu);
            // A submenu is represented by its own action, which gets the name, caption and check
            // settings below like an ordinary item.
            action = sub->menuAction();
            menu->addAction(action);
            QAction *all = sub->addAction(u"All"_s);
            all->setObjectName(u"mnuAllClasses"_s);
        } else {
            action = menu->addAction(QString::fromUtf16(entry.caption));
            setItemKeys(action, QString::fromUtf16(entry.keys));
        }
        action->setObjectName(name);
        action->setText(QString::fromUtf16(entry.caption));
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
    }
    item(u"mnuAddToLaptimeChart"_s)->setVisible(false);

    for (const char16_t *name : BoardToggleItems)
        connect(item(QString::fromUtf16(name)), &QAction::triggered, this, &TF7::toggleMenuItem);
    const auto command = [this](const QString &name, auto handler) {
        connect(item(name), &QAction::triggered, this, handler);
    };
    // Drops the connections from this signal to this window, so that Refresh does not run the
    // frame's handler as well. It must come before the new connection, or it would remove that one
    // too.
    disconnect(item(u"mnuRefresh"_s), &QAction::triggered, this, nullptr);
    command(u"mnuRefresh"_s, [this] {
        // Qt does not support exceptions leaving a slot, so a failure is caught here and shown in
        // the title.
        try {
            Rebuild(true);
        } catch (const std::exception &) {
            setWindowTitle(u"Error: Update TimingWindow"_s);
        }
    });
    command(u"mnuEditColumn"_s, &TF7::EditColumn);
    command(u"mnuAddColumn"_s, &TF7::InsertColumn);
    command(u"mnuDeleteColumn"_s, &TF7::DeleteColumn);
    command(u"mnuSaveFields"_s, [this] { SaveFields(true); });
    command(u"mnuLoadFields"_s, &TF7::LoadFields);
    command(u"mnuCopyFieldsfromSessionResults"_s, &TF7::CopyFieldsfromSessionResults);
    command(u"mnuResetColumnWidths"_s, &TF7::ResetColumns);
}

// An unknown name counts as unchecked, so a mistyped item name reads as an option that is off
// rather than failing.
bool TF7::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

QString TF7::label(const QString &name) const
{
    const auto *found = m_panel->findChild<QLabel *>(name);
    return found ? found->text() : QString();
}

// "F7" is the general name the hooks and ResetColumns pass; it becomes the section that belongs to
// this window's tag, so several boards do not overwrite each other. Other section names pass
// through unchanged.
QString TF7::resolveSection(const QString &section) const
{
    return section == u"F7"_s ? ScoreboardSection(WindowTag(this)) : section;
}

// A snapshot under InputLock, like panelKind, for choosing columns. SetColumnTitles works on this
// copy, so the one update of the layout sees one session kind throughout, even if the feed changes
// it meanwhile.
ScoreboardSessionKind TF7::liveKind() const
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    const SessionModel &model = m_main.session().model();
    const TSessionInfo &live = model.LiveSessionInfo;
    return {live.RunType, live.Series, live.SessionCode, model.TrackData.IsOval, live.QRunLaps,
        model.TrackData.SSections};
}

// Gathers menu checks, colours and sizes from widgets and settings into plain values for m_board.
// It belongs to the main thread. Rebuild and FillScoreboardGrid call it while they hold InputLock,
// so it must not take that lock itself.
ScoreboardOptions TF7::options() const
{
    ScoreboardOptions o;
    o.AutoDisplayMode = checked(u"mnuAutoDisplayMode"_s);
    o.ShowAll = checked(u"mnuShowAll"_s);
    o.ShowSpeed = checked(u"mnuShowSpeed"_s);
    o.TopRow = TopRow;
    o.VisibleRows = visibleRows();
    o.ResultsDigits = m_main.settings().ResultsDigits;
    // Without display templates PointsTable keeps its default value.
    if (const DisplayTemplates *templates = m_main.displayTemplates())
        o.PointsTable = templates->pointsTable();
    const ProgramSettings &settings = m_main.settings();
    o.ShadeRows = checked(u"mnuShadeRows"_s);
    o.RowsToShade = settings.RowsToShade;
    o.Title = settings.Colors.Title;
    o.Shaded = settings.Colors.Shaded;
    o.Window = fromQColor(grid()->palette().color(QPalette::Base));
    o.Text = fromQColor(palette().color(QPalette::WindowText));
    o.AlternateTire = m_alternateTire;
    o.TeamCars = settings.TeamCars;
    o.Highlight = settings.Colors.Highlight;
    o.TeamCar = settings.Colors.TeamCar;
    o.CrossingHighlightTime = settings.HoldTime;
    return o;
}

// Counts whole rows only: 500 pixels of room at 22 pixels a row give 500 / 22 = 22 rows, and the
// 16 left over do not count. The lower bounds of 1 prevent a division by zero and a board of no
// rows when the window is very small.
int32_t TF7::visibleRows() const
{
    const int rowHeight = std::max(1, grid()->verticalHeader()->defaultSectionSize());
    const int room = grid()->viewport()->height();
    return std::max(1, room / rowHeight);
}

// The height follows each grid's own font: an "X" 14 pixels high with a RowSpace of 4 gives rows
// of 14 + 4 + 2 = 20. Run it after a change of font or RowSpace; visibleRows and the autosize in
// FillScoreboardGrid use the result.
void TF7::applyRowHeight()
{
    for (QTableView *view : {grid(), m_grid2}) {
        const QFontMetrics metrics(view->font());
        view->verticalHeader()->setDefaultSectionSize(
            metrics.boundingRect(u"X"_s).height() + RowSpace + 2);
    }
}

// Decides between automatic and manual columns and sets everything that depends on it: panel,
// split, layout direction, second grid, row height and widths. It takes InputLock through liveKind
// and again through ResetSessionInfo, so Rebuild calls it before locking. The cells are not filled
// here; a fill has to follow.
void TF7::SetColumnTitles()
{
    const ScoreboardSessionKind kind = liveKind();
    if (auto *logo = m_panel->findChild<QLabel *>(u"imgLogo1"_s)) {
        const QPixmap picture = boundedBoardPicture(
            QDir(DataFolder()).filePath(u"images/"_s + SanitizeName(kind.Series) + u".bmp"_s));
        // When the series has no usable picture, the logo already shown stays.
        if (!picture.isNull())
            logo->setPixmap(picture);
    }
    // Hidden first in both modes, so manual columns, which never show it again below, leave the
    // panel hidden.
    m_panel->hide();
    if (checked(u"mnuAutoDisplayMode"_s)) {
        m_panel->setVisible(true);
        m_split = IsSplitBoard(kind);
        // The strip stands over the two grids; the column beside the one grid.
        m_body->setDirection(m_split ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // An empty optional means that there is no fields file for this session code, which
        // AutoDisplayColumns can tell apart from a file without lines.
        std::optional<QStringList> lines;
        if (ScoreboardFieldsFileExists(DataFolder(), kind.SessionCode))
            lines = ReadScoreboardFields(ScoreboardFieldsFile(DataFolder(), kind.SessionCode));
        setColumns(AutoDisplayColumns(kind, m_columns.Codes, lines), m_columns.Widths);
        m_grid2->setVisible(m_split);
    } else {
        m_split = false;
        m_grid2->hide();
        const IniFile ini(m_main.ProgramSettingsFileName());
        const QAction *delta = m_main.menus().item(u"mnuDeltaPercentage"_s);
        setColumns(ManualColumnTitles(
                       ini, WindowTag(this), kind.SSections, delta && delta->isChecked()),
            m_columns.Widths);
    }
    applyRowHeight();
    AutoSizeColumns();
    // The position belongs to the previous set of columns, so it is cleared before the number
    // column is looked for in the new one.
    m_columns.NrColumn = -1;
    LocateNrColumn();
    // isVisibleTo asks whether the panel would show if the window did. Plain isVisible would be
    // false while the board itself is still hidden, and the panel would then not be laid out.
    if (m_panel->isVisibleTo(this))
        ResetSessionInfo();
}

// Columns come first, because the fill reads their codes and the split flag. The board is not
// rebuilt: the cells come from what the last Rebuild computed, shown with the new options.
void TF7::toggleMenuItem()
{
    SetColumnTitles();
    FillScoreboardGrid();
    setBorderless(checked(u"mnuHideBorders"_s));
    applyPanelLabelLook();
}

void TF7::layoutColumns()
{
    applyRowHeight();
    AutoSizeColumns();
}

// Reads from the caller's ini or, when that is null, from the named file or the program settings.
// Current values serve as defaults, so a missing key changes nothing. Fonts, checks and columns
// must all be in place before toggleMenuItem near the end, which builds the display from them.
void TF7::LoadSettings(const IniFile *ini, const QString &fileName, const QString &section)
{
    // Declared outside the branch because ini points into it until the end of the method.
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString s = resolveSection(section);
    // A docked board takes its place from its page, so the stored rectangle and the maximised
    // state apply only to a floating one.
    if (!docked()) {
        QRect rect = geometry();
        // moveTop and moveLeft shift the rectangle and keep its size; setTop and setLeft would
        // move one edge and change the height or width.
        rect.moveTop(ini->readInteger(s, u"Top"_s, rect.top()));
        rect.moveLeft(ini->readInteger(s, u"Left"_s, rect.left()));
        rect.setWidth(std::max(1, ini->readInteger(s, u"Width"_s, rect.width())));
        rect.setHeight(std::max(1, ini->readInteger(s, u"Height"_s, rect.height())));
        if (const QRect area = boardDesktop(); area.isValid())
            rect = KeepBoardOnDesktop(rect, area);
        setGeometry(rect);
    }
    // Must precede toggleMenuItem, since SetColumnTitles reads these checks to choose between
    // automatic and manual columns.
    RestoreMenuChecks(popupMenu(), *ini, s);
    if (ini->readBool(s, u"Maximized"_s, false) && !docked())
        setWindowState(windowState() | Qt::WindowMaximized);

    QFont font = this->font();
    font.setFamily(ini->readString(s, u"FontName"_s, font.family()));
    if (const int32_t size = ini->readInteger(s, u"FontSize"_s, font.pointSize()); size > 0)
        font.setPointSize(size);
    setFont(font);
    for (QTableView *view : {grid(), m_grid2})
        view->setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
        toQColor(TColor(ini->readInteger(s, u"FontColor"_s,
            int32_t(fromQColor(palette.color(QPalette::WindowText)))))));
    setPalette(palette);
    QPalette gridPalette = grid()->palette();
    gridPalette.setColor(QPalette::Base,
        toQColor(TColor(ini->readInteger(s, u"Background"_s,
            int32_t(fromQColor(gridPalette.color(QPalette::Base)))))));
    grid()->setPalette(gridPalette);
    QFont panelFont = m_panel->font();
    panelFont.setFamily(ini->readString(s, u"SessionFontName"_s, panelFont.family()));
    // Sizes of 0 or less are skipped. A panel font still at its 17 pixels is stored with point
    // size -1, and skipping that keeps the pixel size.
    if (const int32_t size = ini->readInteger(s, u"SessionFontSize"_s, 0); size > 0)
        panelFont.setPointSize(size);
    m_panel->setFont(panelFont);
    RestoreFormLayout(formLayout(), *ini, true);
    RowSpace = ini->readInteger(s, u"RowSpace"_s, RowSpace);
    applyRowHeight();
    // Read from the shared "TrackMap" section, not the board's own, so the boards use one
    // alternate tire colour. SaveSettings does not write it.
    m_alternateTire = TColor(
        ini->readInteger(u"TrackMap"_s, u"AlternateTireColor"_s, int32_t(m_alternateTire)));

    const ScoreboardColumnKeys keys
        = ReadScoreboardColumnKeys(*ini, s, {m_columns.Codes, m_columns.Widths, TopRow});
    setColumns(keys.Titles, keys.Widths);
    TopRow = keys.TopRow;
    grid()->setVerticalScrollBarPolicy(TopRow > 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);

    LocateNrColumn();
    // In automatic mode this derives the columns again from the codes just loaded, so it has to
    // follow setColumns.
    toggleMenuItem();
    grid()->viewport()->update();
}

// Runs at the start of SaveSettings, so saving also saves the fields and makes the next Rebuild
// lay the columns out again. WindowPosition keeps the last floating rectangle while the board is
// docked.
void TF7::FormResize()
{
    SaveFields(false);
    if (!docked())
        WindowPosition = geometry();
    ResetPending = true;
}

// The counterpart of LoadSettings, with the same choice of file. Keys go to the section
// resolveSection gives, except the layout and dock keys, which go to the form's own section.
void TF7::SaveSettings(IniFile *ini, const QString &fileName, const QString &section)
{
    FormResize();
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString s = resolveSection(section);
    const bool maximized = isMaximized();
    ini->writeBool(s, u"Maximized"_s, maximized);
    // The form's own section: the shared layout keys first, the dock state written below.
    SaveFormLayoutToIniFile(formLayout(), *ini, true);
    const QString form = objectName();
    // While docked, the floating Left, Top, Width and Height are not written, so values stored
    // earlier survive until the board floats again.
    if (docked()) {
        ini->writeBool(form, u"Docked"_s, true);
        if (const QString site = dockSiteName(); !site.isEmpty())
            ini->writeString(form, u"DockSite"_s, site);
    } else {
        ini->writeBool(form, u"Docked"_s, false);
        // A maximised window keeps its normal rectangle for the next start.
        const QRect normal = maximized ? normalGeometry() : geometry();
        ini->writeInteger(s, u"Left"_s, normal.left());
        ini->writeInteger(s, u"Top"_s, normal.top());
        ini->writeInteger(s, u"Width"_s, normal.width());
        ini->writeInteger(s, u"Height"_s, normal.height());
    }
    ini->writeString(s, u"FontName"_s, font().family());
    ini->writeInteger(s, u"FontSize"_s, font().pointSize());
    ini->writeString(s, u"SessionFontName"_s, m_panel->font().family());
    ini->writeInteger(s, u"SessionFontSize"_s, m_panel->font().pointSize());
    ini->writeInteger(s, u"RowSpace"_s, RowSpace);
    ini->writeInteger(s, u"FontColor"_s, int32_t(fromQColor(palette().color(QPalette::WindowText))));
    ini->writeInteger(
        s, u"Background"_s, int32_t(fromQColor(grid()->palette().color(QPalette::Base))));
    ini->writeInteger(s, u"RowsToShade"_s, m_main.settings().RowsToShade);
    SaveMenuChecks(popupMenu(), *ini, s);
    ini->writeInteger(s, u"ColCount"_s, int32_t(m_columns.Codes.size()));
    for (int32_t i = 0; i < int32_t(m_columns.Codes.size()); ++i) {
        ini->writeString(s, u"ColumnTitle_"_s + QString::number(i), m_columns.Codes[i]);
        // There may be fewer widths than codes. With 5 codes and 3 widths, columns 3 and 4 are
        // written as 64, so a stored title has a stored width beside it.
        ini->writeInteger(s, u"ColumnWidth_"_s + QString::number(i),
            size_t(i) < m_columns.Widths.size() ? m_columns.Widths[size_t(i)] : 64);
    }
    ini->writeInteger(s, u"TopRow"_s, TopRow);
    // Only a file opened here is written out here; the owner of a passed ini decides when to write
    // it.
    if (own)
        own->updateFile();
}

// The order puts the newly laid out columns into the file; saving first would store the widths the
// user wanted to be rid of.
void TF7::ResetColumns()
{
    SetColumnTitles();
    SaveSettings(nullptr, QString(), u"F7"_s);
}

void TF7::windowSetUp()
{
    m_created = true;
    loadLogos();
    m_fieldList->hide();
    m_fieldList->move(0, 0);
}

// Empties the board at once and leaves the new columns to the next Rebuild. Forgetting the flag's
// file name makes the next fill load the picture again even if the name is the same. The second
// grid keeps its columns but has no rows.
void TF7::clearSession()
{
    m_board.clear();
    ResetPending = true;
    m_flagImageFile.clear();
    GridModelOf(m_grid2)->setCells(CellTable(0, GridModelOf(m_grid2)->columnCount()));
}

// A failure ends in the window title and does not reach the caller.
void TF7::compute()
{
    try {
        Rebuild(false);
    } catch (const std::exception &) {
        setWindowTitle(u"Error: Update TimingWindow"_s);
    }
}

// The one path that recomputes the board; refresh forces new columns as well. It needs InputLock
// to be free on entry, because the column setup and the computation each take it.
void TF7::Rebuild(bool refresh)
{
    // A board nobody can see does no work. ResetPending is left as it is, so a layout asked for
    // meanwhile is done the first time the board is seen again.
    if (!isVisible() || (docked() && !SeenWhereDocked(*this)))
        return;
    if (docked()) {
        // A docked board fills its page.
        move(0, 0);
    }
    if (ResetPending || refresh || m_columns.Codes.isEmpty()) {
        // Cleared before the layout work, so a resize that the work itself causes can set it again
        // for the next round instead of being lost.
        ResetPending = false;
        m_board.clear();
        SetColumnTitles();
        m_flagImageFile.clear();
    }
    bool showAll = true;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        showAll = m_board.rebuild(m_main.session().model(), options());
    }
    // A false result switches Show All Cars on, so the fill just below already gets ShowAll as
    // true from options(). The signals are blocked to keep handlers of the item from running in
    // the middle of this update.
    if (!showAll) {
        if (QAction *all = item(u"mnuShowAll"_s)) {
            const QSignalBlocker block(all);
            all->setChecked(true);
        }
    }
    FillScoreboardGrid();
}

// Takes cells and panel texts from the model in one locked step, so both show the same moment,
// then updates the widgets without the lock. It can run without a Rebuild before it, as
// toggleMenuItem does.
void TF7::FillScoreboardGrid()
{
    for (QTableView *view : {grid(), m_grid2})
        view->setShowGrid(checked(u"mnuGridBorders"_s));
    ScoreboardCells cells;
    ScoreboardPanelValues panel;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        // When the viewed session or the track type changes, this fill still uses the old columns;
        // the flag makes the next Rebuild choose new ones.
        if (model.ViewSessionInfo.SessionCode != m_lastSessionCode
            || model.TrackData.IsOval != m_lastIsOval) {
            m_lastSessionCode = model.ViewSessionInfo.SessionCode;
            m_lastIsOval = model.TrackData.IsOval;
            ResetPending = true;
        }
        panel = ScoreboardBoard::panel(model);
        cells = m_board.fill(model, m_columns.Codes, m_split, options());
    }
    // Painting works on the stored cells from here on, without the lock.
    GridModelOf(grid())->setCells(std::move(cells.Grid1));
    GridModelOf(m_grid2)->setCells(std::move(cells.Grid2));
    for (QTableView *view : {grid(), m_grid2}) {
        // Keeps these width changes from coming back through the sectionResized handler as if the
        // user had dragged a column.
        const QSignalBlocker block(view->horizontalHeader());
        for (int32_t c = 0; c < int32_t(m_columns.Widths.size()); ++c)
            view->setColumnWidth(c, m_columns.Widths[size_t(c)]);
    }

    const auto set = [this](const QString &name, const QString &text) {
        if (auto *label = m_panel->findChild<QLabel *>(name))
            label->setText(text);
    };
    set(u"valSession"_s, panel.Session);
    set(u"valSessionTime"_s, panel.SessionTime);
    set(u"valTimeToGo"_s, panel.TimeToGo);
    set(u"valGreenTime"_s, panel.GreenTime);
    set(u"valYellowTime"_s, panel.YellowTime);
    set(u"valYellowPeriods"_s, panel.YellowPeriods);
    set(u"valTimeOfDay"_s, panel.TimeOfDay);
    set(u"valTotalLaps"_s, panel.TotalLaps);
    // The picture is loaded only when the file name changes, not on each fill. If the file gives
    // no picture, FlagPicture supplies one by the bare file name.
    if (panel.FlagFile != m_flagImageFile) {
        m_flagImageFile = panel.FlagFile;
        if (auto *flag = m_panel->findChild<QLabel *>(u"imgFlag"_s)) {
            QPixmap picture = boundedBoardPicture(QDir(DataFolder()).filePath(panel.FlagFile));
            if (picture.isNull())
                picture = QPixmap::fromImage(FlagPicture(QFileInfo(panel.FlagFile).fileName()));
            flag->setPixmap(picture);
        }
    }
    if (m_panel->isVisibleTo(this))
        ResetSessionInfo();

    // Skipped while the field box is open, so the window does not change size under the user's
    // choice, and while a page or the screen sets the size.
    if (checked(u"mnuAutosize"_s) && !m_fieldList->isVisible() && !docked() && !isMaximized()) {
        const int line = grid()->showGrid() ? 1 : 0;
        int width = grid()->x() + 12;
        // With grid lines each column takes one pixel more: a grid at x = 0 with widths 40 and 60
        // gives 12 + 41 + 61 = 114.
        for (const int32_t w : m_columns.Widths)
            width += w + line;
        // The extra row is the title row. With 20 rows of 22 pixels and grid lines the height is
        // 21 * 23 + 50 = 533.
        const int rows = GridModelOf(grid())->rowCount() + 1;
        const int height = rows * (grid()->verticalHeader()->defaultSectionSize() + line) + 50;
        // A column panel adds its width; a strip lies above the grids and adds none. Resizing to
        // the present size raises no resize event, so a board that has settled is not marked for a
        // reset each time.
        resize(width + (m_panel->isVisible() && !m_split ? m_panel->width() : 0), height);
    }
}


// Fires many times during a drag, so it only notes the position, marks the reset and restarts the
// timer that saves the fields.
void TF7::resizeEvent(QResizeEvent *event)
{
    AnalysisWindow::resizeEvent(event);
    if (!docked())
        WindowPosition = geometry();
    ResetPending = true;
    m_resizeEnd->start();
}

// Sorts events by the widget they came from: panel resizes, the field box, double clicks on panel
// and logos, then the grids. Double clicks handled here return true and go no further; other
// events continue to the base class.
bool TF7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize) {
        ResetSessionInfo();
        return AnalysisWindow::eventFilter(watched, event);
    }
    if (watched == m_fieldList || (m_fieldList && watched == m_fieldList->lineEdit())) {
        // Opening the drop-down list also takes the focus from the box. The test for a visible
        // list keeps that from being taken as the end of the choice.
        if (event->type() == QEvent::FocusOut && !m_fieldList->view()->isVisible())
            ChangeField();
        return AnalysisWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_panel) {
            toggleBorders();
            return true;
        }
        if (const auto *image = qobject_cast<QLabel *>(watched);
            image && image->parent() == m_panel && image->objectName().startsWith(u"imgLogo"_s)) {
            setDefaultLogo(image->objectName() == u"imgLogo2"_s ? u"Logo2"_s : u"Logo1"_s);
            return true;
        }
    }
    for (QTableView *view : {grid(), m_grid2}) {
        const bool cells = watched == view->viewport();
        const bool header = watched == view->horizontalHeader()->viewport();
        // The widget is not part of this grid, so the other grid is tried; with no match the event
        // goes to the base class.
        if (!cells && !header)
            continue;
        if (event->type() == QEvent::MouseButtonDblClick) {
            boardDoubleClick();
            return true;
        }
        if (event->type() != QEvent::MouseButtonRelease)
            break;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (cells) {
            const QModelIndex index = view->indexAt(at);
            // Rows are passed with the titles as row 0, so model row 3 becomes 4. Below the last
            // row there is no index: the row is then -1, while the column still comes from the x
            // position.
            sgdResultsMouseUp(view, index.isValid() ? index.column() : view->columnAt(at.x()),
                index.isValid() ? index.row() + 1 : -1, mouse->button(), mouse->modifiers());
        } else {
            // A header release (a column resize among them) keeps the settings.
            sgdResultsMouseUp(view, view->horizontalHeader()->logicalIndexAt(at), 0,
                mouse->button(), mouse->modifiers());
        }
        break;
    }
    return AnalysisWindow::eventFilter(watched, event);
}

// Reached only by double clicks that eventFilter has not consumed, so those on the cells and
// titles do not switch to full screen.
void TF7::mouseDoubleClickEvent(QMouseEvent *event)
{
    toggleFullScreenMode();
    event->accept();
}

// The start-up board comes first if it exists, then the boards of the template family. Entries
// whose window is gone are null and fail the cast, so they drop out. The result holds plain
// pointers: use it at once and do not keep it.
std::vector<TF7 *> Scoreboards(TfrmMain &main)
{
    std::vector<TF7 *> boards;
    if (auto *f7 = qobject_cast<TF7 *>(main.startupWindow(u"F7"_s)))
        boards.push_back(f7);
    for (const QPointer<QWidget> &window : main.templateWindows().list(WindowFamily::Scoreboard)) {
        if (auto *board = qobject_cast<TF7 *>(window.data()))
            boards.push_back(board);
    }
    return boards;
}

// Each board is caught separately, so one failure does not keep the boards after it from updating.
// The message goes to the main window's title.
void UpdateScoreboards(TfrmMain &main)
{
    for (TF7 *board : Scoreboards(main)) {
        if (!board->isVisible())
            continue;
        try {
            board->Rebuild(false);
        } catch (const std::exception &) {
            main.setWindowTitle(u"Error: Update TimingWindow"_s);
        }
    }
}

// Registers three routes: creation at start-up, loading and saving of layouts, and the family of
// additional boards. The stored functions capture main by reference, so it must outlive them.
void AttachScoreboards(TfrmMain &main, WindowRegistry &registry)
{
    registry.registerWindow(u"TF7"_s, [&main](QWidget *owner) -> QWidget * {
        auto *window = new TF7(main, owner);
        window->FormCreate();
        return window;
    });
    WindowLayoutHooks layout;
    // The section name handed in is ignored; "F7" is passed instead, which resolveSection turns
    // into the section of the window concerned.
    layout.loadLayout = [](QWidget *window, const IniFile &ini, const QString &) {
        if (auto *board = qobject_cast<TF7 *>(window))
            board->LoadSettings(&ini, QString(), u"F7"_s);
    };
    layout.saveLayout = [](QWidget *window, IniFile &ini, const QString &) {
        if (auto *board = qobject_cast<TF7 *>(window))
            board->SaveSettings(&ini, QString(), u"F7"_s);
    };
    // Runs the creation step before loading, the same order as for a new board; the null ini makes
    // LoadSettings read the program settings file.
    layout.reload = [](QWidget *window) {
        if (auto *board = qobject_cast<TF7 *>(window)) {
            board->FormCreate();
            board->LoadSettings(nullptr, QString(), u"F7"_s);
        }
    };
    main.templateWindows().registerLayout(u"F7"_s, std::move(layout));

    WindowFamilyHooks family;
    // A board of the family takes its placement and columns from its own section, which the
    // command loads next; the start-up window's dock state is not its own.
    family.create = [&main](QWidget *owner) -> QWidget * { return new TF7(main, owner); };
    // Unlike the layout hooks, this one passes the given section on, so a family board can be
    // loaded from a section of its own. FormCreate runs only on the first load; later loads just
    // apply the settings.
    family.loadSettings = [](QWidget *window, const IniFile &ini, const QString &section) {
        auto *board = qobject_cast<TF7 *>(window);
        if (!board)
            return;
        // The first load follows the board's naming: its creation reads the dock state of its
        // own form section.
        if (!board->created())
            board->FormCreate();
        board->LoadSettings(&ini, QString(), section);
    };
    family.saveSettings = [](QWidget *window, IniFile &ini, const QString &section) {
        if (auto *board = qobject_cast<TF7 *>(window))
            board->SaveSettings(&ini, QString(), section);
    };
    main.templateWindows().registerFamily(WindowFamily::Scoreboard, std::move(family));
}

} // namespace vantrel

#include "moc_tf7.cpp"
