// The Track Editor tab's grids: the timing lines and the sections of the track model, filled
// from the model under its lock, and the section command that regenerates the physical
// sections from the timing lines.

#include "setup/tfrmsetup.h"

#include "analysis/setup/setupfields.h"
#include "analysis/setup/trackeditor.h"
#include "feed/timegear.h"
#include "feed/timegearsettings.h"
#include "model/sectionentries.h"
#include "model/sectionrebuild.h"
#include "model/sessioninfotables.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "store/sessiondatabase.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTableWidget>

#include <exception>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The grid starts with no rows and no parent: the form layout takes ownership once
// buildTrackEditor places it. Column positions are fixed by the header order, and the code that
// fills and reads the cells uses bare column numbers, so a new or moved header needs matching
// changes there.
QTableWidget *trackEditorGrid(const QString &name, const QStringList &headers, const QString &hint)
{
    auto *grid = new QTableWidget(0, int(headers.size()));
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setToolTip(hint);
    return grid;
}

// Reuses the cell's item when there is one, so writing a text again keeps that item. Otherwise it
// creates one, which the grid then owns. After clearContents the items are gone, so a refill
// always takes the second path.
void trackEditorSetCell(QTableWidget *grid, int row, int col, const QString &text)
{
    if (auto *item = grid->item(row, col)) {
        item->setText(text);
        return;
    }
    grid->setItem(row, col, new QTableWidgetItem(text));
}

// Hands the events of one kind on a watched widget to a callback; the event goes on as usual.
void trackEditorOnEvent(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> onEvent)
{
    watched->installEventFilter(new SetupEventFilter(
        watched, [type, onEvent = std::move(onEvent)](QObject *, QEvent *event) {
            // The callback runs before the watched widget handles the event itself, because an
            // event filter sees it first. Events of other kinds pass through untouched.
            if (event->type() == type)
                onEvent(event);
            return false;
        }));
}

// A cell that was never filled has no item and reads as empty text, so callers can read the blank
// last row of the section grid without a check of their own.
QString trackEditorCell(const QTableWidget *grid, int row, int col)
{
    const QTableWidgetItem *item = grid->item(row, col);
    return item ? item->text() : QString();
}

// Pairs the object name of an edit box with the field it shows, so that filling the tab and saving
// it run over the same table instead of naming each box twice.
struct TrackEditorEdit
{
    const char16_t *name;
    QString TrackEditorFields::*field;
};

// The tab's edit boxes; Save stores all but the first two, the name and the venue.
const TrackEditorEdit TrackEditorEdits[] = {{u"edtTrackName", &TrackEditorFields::name},
    {u"edtTrackVenue", &TrackEditorFields::venue},
    {u"edtTrackLength", &TrackEditorFields::length},
    {u"edtStartLine", &TrackEditorFields::startLine},
    {u"edtControlLine", &TrackEditorFields::controlLine},
    {u"edtPitControlLine", &TrackEditorFields::pitControlLine},
    {u"edtBlendLine", &TrackEditorFields::blendLine},
    {u"edtBlendTrack", &TrackEditorFields::blendTrack},
    {u"edtPitLane", &TrackEditorFields::pitLane}, {u"edtInLap", &TrackEditorFields::inLap},
    {u"edtOutLap", &TrackEditorFields::outLap}, {u"edtStintStart", &TrackEditorFields::stintStart},
    {u"edtStintEnd", &TrackEditorFields::stintEnd},
    {u"edtTowTimeLines", &TrackEditorFields::towTimeLines},
    {u"edtPitInCommit", &TrackEditorFields::pitInCommit}};
// Counts entries from the front of TrackEditorEdits, so the name and the venue have to stay the
// first two. Moving another box ahead of them would leave that box out of Save without any error.
constexpr size_t TrackEditorUnsavedEdits = 2;

constexpr int TrackEditorKindColumn = 6; // PHY; LOG, SPD, PIT, INT and CUS follow

} // namespace

// Builds the tab's widgets inside the page that already exists under m_pgMain. The object names
// matter: filling and saving look the edit boxes up by name, and a box that isn't found is passed
// over silently. A box renamed here must be renamed in TrackEditorEdits too.
void TfrmSetup::buildTrackEditor()
{
    QWidget *page = m_pgMain->findChild<QWidget *>(u"tabTrackEditor"_s);
    auto *form = qobject_cast<QFormLayout *>(page->layout());
    if (!form)
        form = new QFormLayout(page);

    const auto lineEdit
        = [](const char16_t *name) { return setupLineEdit(QString::fromUtf16(name), 120); };
    form->addRow(u"Name"_s, lineEdit(u"edtTrackName"));
    form->addRow(u"Venue"_s, lineEdit(u"edtTrackVenue"));
    m_labTrackLength = new QLabel(u"Length (miles)"_s);
    m_labTrackLength->setObjectName(u"labTrackEditorLength"_s);
    form->addRow(m_labTrackLength, lineEdit(u"edtTrackLength"));
    QLineEdit *tow = setupLineEdit(u"edtTowTimeLines"_s, 260);
    form->addRow(u"Tow Timelines"_s, tow);
    trackEditorOnEvent(
        tow, QEvent::MouseButtonDblClick, [this](QEvent *) { edtTowTimeLinesDblClick(); });

    // Makes one captioned box of labelled edits. Each pair holds the object name first and the
    // visible label second; the name must match an entry of TrackEditorEdits for the edit to be
    // filled and saved.
    const auto group
        = [&lineEdit](const char16_t *name, const QString &caption,
              std::initializer_list<std::pair<const char16_t *, const char16_t *>> edits) {
              auto *box = new QGroupBox(caption);
              box->setObjectName(QString::fromUtf16(name));
              auto *lines = new QFormLayout(box);
              for (const auto &[edit, text] : edits)
                  lines->addRow(QString::fromUtf16(text), lineEdit(edit));
              return box;
          };
    auto *groups = new QHBoxLayout;
    groups->addWidget(group(u"grpControlLines", u"Control Lines"_s,
        {{u"edtControlLine", u"Finish (SF)"}, {u"edtPitControlLine", u"Pit (SFP)"},
            {u"edtStartLine", u"Start (SF)"}, {u"edtBlendLine", u"Blend Pit"},
            {u"edtBlendTrack", u"Blend Track"}, {u"edtStintStart", u"Stint Start"},
            {u"edtStintEnd", u"Stint End"}, {u"edtPitInCommit", u"Pit In Commit"}}));
    groups->addWidget(group(u"grpSpecialSections", u"Special Sections"_s,
        {{u"edtPitLane", u"Pit Lane"}, {u"edtInLap", u"In Lap"}, {u"edtOutLap", u"Out Lap"}}));
    groups->addStretch(1);
    form->addRow(groups);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString &name, const QString &caption,
                            void (TfrmSetup::*command)()) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, command);
    };
    button(u"btnTrackLoad"_s, u"Load"_s, &TfrmSetup::LoadTrackConfiguration);
    button(u"btnTrackSave"_s, u"Save"_s, &TfrmSetup::SaveTrackConfiguration);
    button(u"btnAddSection"_s, u"Add Section"_s, &TfrmSetup::AddSection);
    button(u"btnRegenerateSectionTImes"_s, u"Regenerate SectionTimes"_s,
        &TfrmSetup::RegenerateSectionTImes);
    m_ckIgnoreT = setupCheckBox(u"ckIgnoreT"_s, u"Ignore $T"_s);
    // Hidden and disabled at first. It appears when a full fill finds the $T switch off, or on a
    // right click on the page with Shift and Ctrl held.
    m_ckIgnoreT->hide();
    m_ckIgnoreT->setEnabled(false);
    buttons->addWidget(m_ckIgnoreT);
    buttons->addStretch(1);
    // The box says "ignore" while the setting says "on", so the value is inverted: checking the
    // box turns SwitchT off. The clicked signal comes from the user only, so setChecked during a
    // fill does not come back here while the lock is held.
    connect(m_ckIgnoreT, &QCheckBox::clicked, this, [this](bool checked) {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        session.decoder().Settings.setSwitch(TimeGearSettings::SwitchT, !checked);
    });
    trackEditorOnEvent(page, QEvent::MouseButtonPress, [this](QEvent *event) {
        const auto *press = static_cast<QMouseEvent *>(event);
        tabTrackEditorMouseDown(press->button(), press->modifiers());
    });
    form->addRow(buttons);

    auto *units = new QWidget;
    units->setObjectName(u"rdoUnits"_s);
    auto *unitsRow = new QHBoxLayout(units);
    unitsRow->setContentsMargins(0, 0, 0, 0);
    m_rdoUnits = new QButtonGroup(units);
    const QStringList unitNames {u"metres"_s, u"inches"_s, u"miles"_s};
    for (int n = 0; n < unitNames.size(); ++n) {
        auto *button = new QRadioButton(unitNames.at(n));
        // The button's id is its position in unitNames, and trackEditorUnit casts that id straight
        // to TrackEditorUnit. The order metres, inches, miles therefore has to follow the enum's
        // values.
        m_rdoUnits->addButton(button, n);
        unitsRow->addWidget(button);
    }
    m_rdoUnits->button(int(TrackEditorUnit::Inches))->setChecked(true);
    // A new unit needs a full fill because both grids show lengths in it. idClicked is not sent
    // when tabTrackEditorShow itself checks the metres button, so the fill does not start itself
    // again.
    connect(m_rdoUnits, &QButtonGroup::idClicked, this, [this] { tabTrackEditorShow(true); });
    form->addRow(u"Units"_s, units);

    m_sgdTimeLines = trackEditorGrid(u"sgdTimeLines"_s,
        {u"TL"_s, u"Distance"_s, u"Track"_s, u"Pit"_s, u"Active"_s},
        u"Timeline table, populated with data from data feed when available."_s);
    // Save reads columns 0 to 4 and then the six kind columns from TrackEditorKindColumn on.
    // MinTime, column 5, is only shown and never read back.
    m_sgdSections = trackEditorGrid(u"sgdSections"_s,
        {u"SEC"_s, u"ALIAS"_s, u"START"_s, u"END"_s, u"Length"_s, u"MinTime"_s, u"PHY"_s,
            u"LOG"_s, u"SPD"_s, u"PIT"_s, u"INT"_s, u"CUS"_s},
        u"Track Section table. Updated with data feed when available. Use to change Alias and "
        u"Section Type. SPD=Speed Trap, PIT=Pit Section, PHY=Physical Section, LOG=Logical "
        u"Section. Hit Save after editing to apply changes."_s);
    // With this policy the grid builds its context menu from its own actions, so adding an action
    // in popup is all it takes to get a menu entry. The commands work on the grid's current row.
    m_sgdSections->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto popup
        = [this](const QString &name, const QString &caption, void (TfrmSetup::*command)()) {
              auto *item = new QAction(caption, m_sgdSections);
              item->setObjectName(name);
              m_sgdSections->addAction(item);
              connect(item, &QAction::triggered, this, command);
          };
    popup(u"mnuDeleteSection"_s, u"Delete Section"_s, &TfrmSetup::deleteSection);
    popup(u"mnuDisableSection"_s, u"Disable Section"_s, &TfrmSetup::DisableSectionClick);
    popup(u"mnuApplyTimelineToSections"_s, u"Apply Timeline to Sections"_s,
        &TfrmSetup::ApplyTimelinetoSections);
    popup(u"mnuResetTrack"_s, u"Reset Track"_s, &TfrmSetup::mnuResetTrackClick);

    // A double click asks for a line rather than editing the cell; F2 or a click on the current
    // cell edits it, so Delete stays the grid's own key.
    m_sgdTimeLines->setEditTriggers(
        QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Mouse events of an item view arrive at its viewport, while key events arrive at the view
    // itself. That is why the double click is watched on the viewport and the key release on the
    // grid.
    trackEditorOnEvent(m_sgdTimeLines->viewport(), QEvent::MouseButtonDblClick,
        [this](QEvent *) { addTimeLine(); });
    trackEditorOnEvent(m_sgdTimeLines, QEvent::KeyRelease,
        [this](QEvent *event) { sgdTimeLinesKeyUp(static_cast<QKeyEvent *>(event)->key()); });

    // Tall enough to read a track's lines and sections without scrolling at once.
    m_sgdTimeLines->setMinimumHeight(260);
    m_sgdSections->setMinimumHeight(260);
    auto *grids = new QHBoxLayout;
    grids->addWidget(m_sgdTimeLines);
    grids->addSpacing(10);
    grids->addWidget(m_sgdSections, 1);
    form->addRow(grids);

    // The tab is filled in full each time it comes to the front, so texts typed into the edit
    // boxes and not saved are replaced by the model's values when the user returns to it.
    connect(m_pgMain, &QTabWidget::currentChanged, this, [this, page] {
        if (m_pgMain->currentWidget() == page)
            tabTrackEditorShow(true);
    });
}

// Falls back to inches while the radio buttons do not exist yet or none is checked; checkedId
// gives -1 in the second case.
TrackEditorUnit TfrmSetup::trackEditorUnit() const
{
    const int id = m_rdoUnits ? m_rdoUnits->checkedId() : -1;
    return id < 0 ? TrackEditorUnit::Inches : TrackEditorUnit(id);
}

// Fills the tab from the model. With full set, the edit boxes, the unit, the $T box and the timing
// lines are refreshed too; without it only the section grid is, so text typed into the boxes
// stays. It takes InputLock itself and holds it to the end, so the commands here call it after
// their own lock scope has closed. Before the tab is built it does nothing.
void TfrmSetup::tabTrackEditorShow(bool full)
{
    if (!m_sgdSections)
        return;
    LiveSession &session = m_main.session();
    TrackEditorUnit unit = trackEditorUnit();
    const QMutexLocker lock(&session.input().InputLock);
    SessionModel &model = session.model();
    TTrackData &track = model.TrackData;

    if (full) {
        const bool isMetric = model.LiveSessionInfo.Metric;
        const TrackEditorFields fields = TrackEditorFieldsOf(model, isMetric);
        for (const TrackEditorEdit &edit : TrackEditorEdits) {
            if (auto *box = findChild<QLineEdit *>(QString::fromUtf16(edit.name)))
                box->setText(fields.*edit.field);
        }
        m_labTrackLength->setText(isMetric ? u"Track Length (km)"_s : u"Track Length (miles)"_s);
        // A metric session sets the unit to metres on each full fill; otherwise the user's choice
        // stays. The local unit was read before this, so it has to change along with the button,
        // or the grids below would still be written in the old unit.
        if (isMetric) {
            m_rdoUnits->button(int(TrackEditorUnit::Metres))->setChecked(true);
            unit = TrackEditorUnit::Metres;
        }
        if (auto *maxTrackTime = findChild<QLineEdit *>(u"edtMaxTrackTime"_s)) {
            const int32_t unit
                = model.LiveSessionInfo.TimeUnit < 1 ? 1 : model.LiveSessionInfo.TimeUnit;
            maxTrackTime->setText(SetupSecondsText(
                m_main.settings().MaxTrackTime, unit, model.LiveSessionInfo.Decimals));
        }
        // The box is the inverse of the switch. When $T is already being ignored the box is
        // revealed, so that the user can see that and turn it back on. Nothing here hides it again
        // afterwards.
        const bool ignoreT = !session.decoder().Settings.switchOn(TimeGearSettings::SwitchT);
        m_ckIgnoreT->setChecked(ignoreT);
        if (ignoreT) {
            m_ckIgnoreT->show();
            m_ckIgnoreT->setEnabled(true);
        }

        fillTimeLineGrid(model, unit);
    }

    // The loop below reads MinSectionTimes with the same index as SectionList, so the table must
    // be at least as long. It is only lengthened, never cut.
    if (model.MinSectionTimes.length() < track.SectionList.length())
        model.MinSectionTimes.setLength(track.SectionList.length());
    m_sgdSections->clearContents();
    // Room for every section plus one, as the number of rows that will really be shown isn't known
    // yet. The count is trimmed after the loop: with 10 sections of which 7 are listed, the grid
    // has 11 rows first and 8 in the end.
    m_sgdSections->setRowCount(int(track.SectionList.length()) + 1);
    int row = 0;
    // Remembers which section each grid row shows. Rows and list positions can differ, so the
    // delete and disable commands go through this table rather than using the row number as an
    // index.
    m_trackEditorRows = TrackEditorRowSections(model);
    for (const int64_t n : m_trackEditorRows) {
        TSectionData &section = track.SectionList[n];
        // Showing the tab also changes the model here: a section without an alias takes its own
        // name as alias, and keeps it.
        if (section.Alias.isEmpty())
            section.Alias = section.Name;
        const QString &kind = section.SectionType;
        // The smallest time is divided by 1000 and then by the session's time unit. For example, a
        // stored 123456 with a time unit of 10 gives 12.3456. Four decimals are always written,
        // whatever the session's own setting.
        const QStringList cells {section.Name, section.Alias, section.StartLine, section.EndLine,
            TrackEditorLengthText(section.Length, unit),
            QString::number(double(model.MinSectionTimes[n].SectionTime) / 1000.0 / double(sessionTimeUnit(model)), 'f', 4),
            kind.contains(u'S') ? u"Y"_s : QString(), kind.contains(u'L') ? u"Y"_s : QString(),
            kind.contains(u'T') ? u"Y"_s : QString(), kind.contains(u'P') ? u"Y"_s : QString(),
            kind.contains(u'I') ? u"Y"_s : QString(), kind.contains(u'C') ? u"Y"_s : QString()};
        for (int col = 0; col < cells.size(); ++col)
            trackEditorSetCell(m_sgdSections, row, col, cells.at(col));
        ++row;
    }
    // One blank row always stays below the sections, also when there are none. It has no entry in
    // m_trackEditorRows, so the row commands ignore it, and Save reads it as a row with an empty
    // name.
    m_sgdSections->setRowCount(row == 0 ? 1 : row + 1);
    m_sgdTimeLines->resizeColumnsToContents();
    m_sgdSections->resizeColumnsToContents();
}

void TfrmSetup::fillTimeLineGrid(const SessionModel &model, TrackEditorUnit unit)
{
    // The pointers lead into the model's own list, so they are good only while the caller holds
    // InputLock. Deleted lines are left out, which means a row number is not an index into
    // TimeLines; the commands find a line by the label in column 0.
    std::vector<const TTimeLine *> shown;
    for (const TTimeLine &line : model.TrackData.TimeLines) {
        if (!model.DeletedTimeLines.contains(line.Name))
            shown.push_back(&line);
    }
    const int lines = int(shown.size());
    // The keys act on the current row: a refill after one leaves the user where they were.
    const int currentRow = m_sgdTimeLines->currentRow();
    const int currentColumn = m_sgdTimeLines->currentColumn();
    m_sgdTimeLines->clearContents();
    m_sgdTimeLines->setRowCount(lines == 0 ? 1 : lines);
    for (int n = 0; n < lines; ++n) {
        const TTimeLine &line = *shown[size_t(n)];
        // A line without a name is listed under its BraskLoopName. The keys pass this cell's text
        // on as the label, so that is the name such a line is then looked up by.
        trackEditorSetCell(
            m_sgdTimeLines, n, 0, line.Name.isEmpty() ? line.BraskLoopName : line.Name);
        trackEditorSetCell(m_sgdTimeLines, n, 1, TrackEditorDistanceText(line.LapDistance, unit));
        trackEditorSetCell(m_sgdTimeLines, n, 2, line.TrackLine);
        trackEditorSetCell(m_sgdTimeLines, n, 3, line.Pit ? u"Y"_s : u"N"_s);
        trackEditorSetCell(m_sgdTimeLines, n, 4, line.Active ? u"Y"_s : u"X"_s);
    }
    // Restored only if the row still exists. With five lines and the last one current (row 4),
    // deleting a line leaves rows 0 to 3, so nothing is set here.
    if (currentRow >= 0 && currentRow < m_sgdTimeLines->rowCount())
        m_sgdTimeLines->setCurrentCell(currentRow, currentColumn);
}

// Refills the timing lines and then the sections after a line was changed, leaving the edit boxes
// as typed. The first lock ends before tabTrackEditorShow takes its own.
void TfrmSetup::timeLinesChanged()
{
    LiveSession &session = m_main.session();
    {
        const QMutexLocker lock(&session.input().InputLock);
        fillTimeLineGrid(session.model(), trackEditorUnit());
    }
    tabTrackEditorShow(false);
}

// Does nothing while the section grid is out of sight, since switching to the tab fills it in full
// anyway.
void TfrmSetup::refreshTrackEditor()
{
    if (m_sgdSections && m_sgdSections->isVisible())
        tabTrackEditorShow(false);
}

namespace {

// The track model rebuilt from the sections, the crossings already filed following their lines;
// a failure keeps what was there. The caller holds InputLock.
void trackEditorRebuild(LiveSession &session)
{
    SessionModel &model = session.model();
    TrackModelContext context;
    context.trackIniFile = trackIniFileName(model.TrackMapFile);
    context.dataFolder = session.folders().dataFolder;
    try {
        // An exception from the build stops at the handler below and goes to the diagnostic log
        // only. The caller isn't told, so trackEditorStore goes on and writes the model as it then
        // stands.
        KeepingLineTablesByName(model, [&] { BuildTrackModel(model, true, context); });
    } catch (const std::exception &error) {
        model.DiagnosticLog.writeLine(u"*** Track editor: the track model was not rebuilt: "_s
            + QString::fromUtf8(error.what()));
    }
}

// After a structural change: the model rebuilt, then the primary map's track definition and the
// session header with its sections written. The caller holds InputLock.
void trackEditorStore(TfrmMain &main)
{
    // The rebuild has to come first, because the map's track definition and the session header are
    // both written from its result. Without a primary map the definition is skipped, and without
    // an open database the header is, each without stopping the other.
    LiveSession &session = main.session();
    SessionModel &model = session.model();
    trackEditorRebuild(session);
    const QString trackIniFile = trackIniFileName(model.TrackMapFile);
    if (TfrmCarTracker *map = PrimaryTrackMap(&main))
        map->SaveTrackDefinition();
    if (!session.database().isOpen())
        return;
    try {
        QSqlDatabase db = session.database().connection();
        SaveSessionInfo(model, db, trackIniFile);
    } catch (const std::exception &error) {
        model.DiagnosticLog.writeLine(u"*** Track editor: the session header was not written: "_s
            + QString::fromUtf8(error.what()));
    }
}

} // namespace

// Turns the timing lines into sections, rebuilds the model and, if a database is open and the
// session has a code, stores the section list. The rebuild is nested in KeepingLineTablesByName so
// that the whole change, sorting included, counts as one move for the crossings already filed.
void TfrmSetup::ApplyTimelinetoSections()
{
    LiveSession &session = m_main.session();
    bool applied = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        // The lines are sorted by distance before the rebuild files them again.
        KeepingLineTablesByName(session.model(), [&] {
            applied = ApplyTimelineToSections(session.model());
            if (applied)
                trackEditorRebuild(session);
        });
        // The passages from here on are stored under the new sections' names: the session's
        // section list names them, and the passages stored before take them as well. The track
        // definition waits for Save.
        const QString &code = session.model().LiveSessionInfo.SessionCode;
        // Without a session code there is no session to store the sections under, so a blank one
        // skips the write while the new sections stay in the model. A failed write is logged and
        // does not undo them either.
        if (applied && session.database().isOpen() && !code.trimmed().isEmpty()) {
            try {
                // Without the stop-time section, as every write of the section list leaves it.
                SaveSectionInfo(code, TrackRecordSessionRows(session.model()).sections,
                    session.model().SectionRenames, session.database().connection());
            } catch (const std::exception &error) {
                session.model().DiagnosticLog.writeLine(
                    u"*** Apply Timeline to Sections: the session's sections were not written: "_s
                    + QString::fromUtf8(error.what()));
            }
        }
    }
    // The message waits until the lock is released. A message box stays open until it is answered,
    // and nobody else could take InputLock in the meantime.
    if (!applied) {
        ShowUserMessage(UserMessageKind::Information, u"No timing lines."_s);
        return;
    }
    tabTrackEditorShow(false);
}

// Reads the boxes and the section grid, hands them to SaveTrackEditor, then writes the aliases to
// the track's ini file and stores the rebuilt track. Widgets are read before the lock is taken, so
// it is held only for the work on the model and the files. Any error text is gathered in failure
// and shown once the lock is free.
void TfrmSetup::SaveTrackConfiguration()
{
    TrackEditorFields fields;
    for (const TrackEditorEdit &edit :
        std::span(TrackEditorEdits).subspan(TrackEditorUnsavedEdits)) {
        if (const auto *box = findChild<QLineEdit *>(QString::fromUtf16(edit.name)))
            fields.*edit.field = box->text();
    }
    std::vector<TrackEditorRow> rows;
    // Every grid row is taken, the blank last one too, so an index into rows is also a grid row.
    // The error text and the writing back of aliases both rely on that.
    for (int r = 0; r < m_sgdSections->rowCount(); ++r) {
        TrackEditorRow row;
        row.name = trackEditorCell(m_sgdSections, r, 0);
        row.alias = trackEditorCell(m_sgdSections, r, 1);
        row.startLine = trackEditorCell(m_sgdSections, r, 2);
        row.endLine = trackEditorCell(m_sgdSections, r, 3);
        row.length = trackEditorCell(m_sgdSections, r, 4);
        // Kind k is read from column 6 + k, so kinds[0] is PHY and kinds[2] is SPD. Only a capital
        // Y counts as set; a typed "y" or "yes" reads as not set.
        for (size_t k = 0; k < row.kinds.size(); ++k)
            row.kinds[k]
                = trackEditorCell(m_sgdSections, r, TrackEditorKindColumn + int(k)) == u"Y"_s;
        rows.push_back(row);
    }

    LiveSession &session = m_main.session();
    const TrackEditorUnit unit = trackEditorUnit();
    QString failure;
    bool applied = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        // Saving empties the lines and the store files them again: the crossings already filed
        // follow their lines from before the save.
        KeepingLineTablesByName(model, [&] {
            const TrackEditorSave saved
                = SaveTrackEditor(model, rows, fields, unit, model.LiveSessionInfo.Metric);
            // Both error cases return with applied still false. The tab is then not refilled, so
            // the user's entries stay in place to be corrected.
            if (saved.lengthOutOfRange) {
                failure = TrackEditorLengthRangeText(fields.length, model.LiveSessionInfo.Metric);
                return;
            }
            if (saved.badRow) {
                const int r = *saved.badRow;
                // The row is counted from 1 in the message: a bad length in grid row 2 is reported
                // as row 3.
                failure = u"'"_s + rows[size_t(r)].length
                    + u"' is not a valid floating point value (row "_s + QString::number(r + 1)
                    + u")"_s;
                return;
            }
            applied = true;
            for (int r = 0; r < m_sgdSections->rowCount() && size_t(r) < rows.size(); ++r) {
                if (!rows[size_t(r)].name.isEmpty())
                    trackEditorSetCell(m_sgdSections, r, 1, rows[size_t(r)].alias);
            }
            const QString iniFile = trackIniFileName(model.TrackMapFile);
            if (!iniFile.isEmpty() && !saved.aliases.empty()) {
                IniFile ini(iniFile);
                for (const auto &[name, alias] : saved.aliases)
                    ini.writeString(u"Alias"_s, name, alias);
                // A failed ini write is reported but does not stop the save: the track is still
                // stored and the tab refilled, so an error message and a successful refresh can
                // come from the same click.
                if (!ini.updateFile())
                    failure = u"Could not write "_s + iniFile;
            }
            trackEditorStore(m_main);
        });
    }
    if (!failure.isEmpty())
        ShowUserMessage(UserMessageKind::Error, failure);
    if (applied)
        tabTrackEditorShow(true);
}

// Loading is left to the track map's own menu command, triggered as if the user had chosen it
// there. Without a map, or without that entry in its menu, only the section grid is refreshed.
void TfrmSetup::LoadTrackConfiguration()
{
    if (TfrmCarTracker *map = trackMap()) {
        if (QAction *load = map->menu()->item(u"mnuLoadMap"_s))
            load->trigger();
    }
    tabTrackEditorShow(false);
}

// Asks for a label, a distance and a track line, starting from the current row's line if there is
// one. The questions are asked without InputLock, which is taken only for the lookup and again for
// the storing. Giving up at the label or the distance stores nothing, though the grids are
// refilled either way.
void TfrmSetup::addTimeLine()
{
    LiveSession &session = m_main.session();
    const int row = m_sgdTimeLines->currentRow();
    const QString old = row >= 0 ? trackEditorCell(m_sgdTimeLines, row, 0) : QString();
    const QString title = u"Add/Edit Timeline"_s;
    const QString label = AskText({title, u"Timeline label"_s, old}).value_or(QString()).trimmed();
    if (!label.isEmpty()) {
        QString distanceText;
        {
            const QMutexLocker lock(&session.input().InputLock);
            SessionModel &model = session.model();
            // The lookup uses the label shown in the grid, not the one just entered, so the
            // distance offered is that of the current row's line even when the user types a new
            // label.
            const int32_t index = old.isEmpty() ? -1 : FindOrAddTimeLine(model, old, false);
            if (index >= 0)
                distanceText
                    = QLocale().toString(model.TrackData.TimeLines[index].LapDistance, 'g', 15);
        }
        const std::optional<QString> answer = AskText({title, u"Distance from SF"_s, distanceText});
        // Metres, whatever the grids show; no number counts as no distance.
        const double metres = answer
            ? TrackEditorDistanceMetres(*answer, TrackEditorUnit::Metres).value_or(-1)
            : -1;
        // Zero is a valid distance, a line at SF itself. An unanswered question or a text that is
        // no number has become -1 above and ends here, as does a negative entry.
        if (metres >= 0) {
            // If this question is left unanswered, the line's own label is used as its track line.
            // An answer that was emptied is passed on empty.
            const QString trackLine = AskText(
                {title, u"Track Timeline, enter equivalent track timeline name."_s, label})
                                          .value_or(label)
                                          .trimmed();
            const QMutexLocker lock(&session.input().InputLock);
            StoreTrackEditorLine(session.model(), label, metres, trackLine);
        }
    }
    timeLinesChanged();
}

// Handles Enter and Delete on the current row. Enter takes only the distance from the grid; the
// refill then puts back the model's values in the other columns, and also in the distance if it
// could not be read.
void TfrmSetup::sgdTimeLinesKeyUp(int key)
{
    const int row = m_sgdTimeLines->currentRow();
    if (row < 0)
        return;
    const QString label = trackEditorCell(m_sgdTimeLines, row, 0);
    LiveSession &session = m_main.session();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A row with an empty Track cell keeps its stored distance. The distance is read in the
        // unit the grids show, unlike in addTimeLine, where it is always metres.
        if (!trackEditorCell(m_sgdTimeLines, row, 2).isEmpty()) {
            const std::optional<double> metres = TrackEditorDistanceMetres(
                trackEditorCell(m_sgdTimeLines, row, 1), trackEditorUnit());
            if (metres) {
                const QMutexLocker lock(&session.input().InputLock);
                SetTrackEditorLineDistance(session.model(), label, *metres);
            }
        }
        timeLinesChanged();
    } else if (key == Qt::Key_Delete) {
        if (AskQuestion({u"Delete Timeline?"_s, QuestionButtons::YesNo}) == QuestionAnswer::Yes) {
            const QMutexLocker lock(&session.input().InputLock);
            // The lines after it move up one place; their crossings move with them.
            KeepingLineTablesByName(
                session.model(), [&] { DeleteTrackEditorLine(session.model(), label); });
        }
        timeLinesChanged();
    }
}

// Adds a section or, if the name exists already, edits its start and end labels. InputLock is
// taken three times, to look up, to prepare and to store, and is free while a question is open.
// Leaving any of the three questions unanswered ends the command with nothing changed.
void TfrmSetup::AddSection()
{
    const std::optional<QString> name = AskText({u"Add Section"_s, u"Section Name"_s, QString()});
    if (!name)
        return;
    LiveSession &session = m_main.session();
    QString start;
    QString end;
    bool existing = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const int32_t index = FindSectionIndex(session.model(), *name);
        if (index >= 0) {
            existing = true;
            start = session.model().TrackData.SectionList[index].StartLine;
            end = session.model().TrackData.SectionList[index].EndLine;
        }
    }
    const QString title = (existing ? u"Edit Section "_s : u"Add Section "_s) + *name;
    const std::optional<QString> startLine = AskText({title, u"Start Label"_s, start});
    if (!startLine)
        return;
    const std::optional<QString> endLine = AskText({title, u"End Label"_s, end});
    if (!endLine)
        return;
    TrackEditorSection added;
    {
        const QMutexLocker lock(&session.input().InputLock);
        // The section is only prepared here and is not in the model yet, so the user can still
        // back out when its lines are missing.
        added = TrackEditorNewSection(session.model(), *name, *startLine, *endLine);
    }
    const QString missing = TrackEditorMissingLinesText(added);
    // With no missing lines there is no question and the section is stored straight away. The
    // Ignore button answers as QuestionAnswer::No, so any other answer gives up.
    if (!missing.isEmpty()
        && AskQuestion({missing, QuestionButtons::CancelIgnore, QuestionAnswer::Cancel})
            != QuestionAnswer::No)
        return; // only Ignore adds it anyway
    {
        const QMutexLocker lock(&session.input().InputLock);
        StoreTrackEditorSection(session.model(), added.section);
        trackEditorStore(m_main);
    }
    tabTrackEditorShow(true);
    // Called after the lock scope has ended, as it takes InputLock anew for each slice. The cars'
    // section times have to be worked out again because the sections have just changed.
    RegenerateSectionTImes();
}

namespace {

// The section list index of a section grid row, when the row still shows that section.
int64_t trackEditorRowSection(
    const SessionModel &model, const std::vector<int64_t> &rows, const QTableWidget *grid, int row)
{
    // Covers both no current row (-1) and the blank row below the sections, neither of which has
    // an entry in the table.
    if (row < 0 || size_t(row) >= rows.size())
        return -1;
    const int64_t index = rows[size_t(row)];
    // The list may have become shorter or been reordered since the grid was filled, so the name
    // has to agree as well. With rows {0, 2, 3}, grid row 1 leads to section 2, and is accepted
    // only if that section's name is still the one in the row's first cell.
    if (index >= model.TrackData.SectionList.length()
        || model.TrackData.SectionList[index].Name != trackEditorCell(grid, row, 0))
        return -1;
    return index;
}

} // namespace

// Asks first, then deletes the section, rebuilds and stores the track, refills the tab and works
// out the section times again. The name is copied out under the lock because the question is shown
// without it.
void TfrmSetup::deleteSection()
{
    LiveSession &session = m_main.session();
    QString name;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const int64_t index = trackEditorRowSection(
            session.model(), m_trackEditorRows, m_sgdSections, m_sgdSections->currentRow());
        if (index < 0)
            return;
        name = session.model().TrackData.SectionList[index].Name;
    }
    if (AskQuestion({u"Delete Section "_s + name
                + u"? This will remove the section from all reports, proceed with caution. Not "
                  u"recommended during sessions."_s,
            QuestionButtons::YesNo, QuestionAnswer::No})
        != QuestionAnswer::Yes)
        return;
    {
        const QMutexLocker lock(&session.input().InputLock);
        // Checked again: the feed may have changed the list while the question was open.
        const int64_t index = trackEditorRowSection(
            session.model(), m_trackEditorRows, m_sgdSections, m_sgdSections->currentRow());
        if (index < 0)
            return;
        DeleteTrackEditorSection(session.model(), index);
        trackEditorStore(m_main);
    }
    tabTrackEditorShow(true);
    RegenerateSectionTImes();
}

void TfrmSetup::DisableSectionClick()
{
    LiveSession &session = m_main.session();
    QString name;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const int64_t index = trackEditorRowSection(
            session.model(), m_trackEditorRows, m_sgdSections, m_sgdSections->currentRow());
        if (index < 0)
            return;
        name = session.model().TrackData.SectionList[index].Name;
    }
    if (AskQuestion({u"Deactivate Section "_s + name + u"? This will deactivate the section."_s,
            QuestionButtons::YesNo, QuestionAnswer::No})
        != QuestionAnswer::Yes)
        return;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const int64_t index = trackEditorRowSection(
            session.model(), m_trackEditorRows, m_sgdSections, m_sgdSections->currentRow());
        if (index < 0)
            return;
        TSectionData &section = session.model().TrackData.SectionList[index];
        // The type is replaced, not extended: a section of type "ST" becomes "C", losing its Y
        // under PHY and SPD and gaining one under CUS. This changes the model only; no rebuild or
        // write follows, as one does after a deletion.
        section.Enabled = false;
        section.SectionType = u"C"_s;
    }
    tabTrackEditorShow(true);
}

void TfrmSetup::mnuResetTrackClick()
{
    if (AskQuestion({u"Clear Track Configuration?"_s, QuestionButtons::YesNo})
        != QuestionAnswer::Yes)
        return;
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    ResetTrackEditorTrack(session.model());
}

// Works through the cars in slices: 10 cars are done from 0, 4 and 8, with the progress at 4, 8
// and then 10. The number of cars is read once at the start, so cars that join during the run are
// not covered.
void TfrmSetup::RegenerateSectionTImes()
{
    // A few cars at a time under the lock, so the feed and the window go on between slices.
    constexpr int64_t SliceCars = 4;
    LiveSession &session = m_main.session();
    int64_t cars = 0;
    {
        const QMutexLocker lock(&session.input().InputLock);
        cars = session.model().LiveCompetitors.length();
    }
    if (cars == 0)
        return;
    QProgressDialog progress(u"Regenerate SectionTimes"_s, QString(), 0, int(cars), this);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if the work is expected to last longer than half a second, so short
    // runs show none.
    progress.setMinimumDuration(500);
    for (int64_t first = 0; first < cars; first += SliceCars) {
        {
            const QMutexLocker lock(&session.input().InputLock);
            // The namespace is needed because this method has the same name and would otherwise
            // hide the function that does the work.
            vantrel::RegenerateSectionTImes(session.model(), first, SliceCars);
        }
        // Has to stay outside the lock scope: for a modal dialog setValue also processes waiting
        // events, and handlers run from there may want InputLock. The minimum keeps the last slice
        // from going past the maximum.
        progress.setValue(int(std::min(first + SliceCars, cars)));
    }
}

void TfrmSetup::tabTrackEditorMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // testFlags asks for both modifiers, so Shift or Ctrl alone does nothing, while a further key
    // held with them does no harm.
    if (button == Qt::RightButton && modifiers.testFlags(Qt::ShiftModifier | Qt::ControlModifier)) {
        m_ckIgnoreT->show();
        m_ckIgnoreT->setEnabled(true);
    }
}

// Replaces whatever the box holds with the preset. This changes the text only; the model takes it
// over with Save.
void TfrmSetup::edtTowTimeLinesDblClick()
{
    if (auto *tow = findChild<QLineEdit *>(u"edtTowTimeLines"_s))
        tow->setText(TrackEditorTowPreset);
}

} // namespace vantrel
