/*
 * Builds a setup page whose controls stand in for menu items of the graph window, and keeps the
 * two in step. The static tables pair captions with item names; the constructor turns them into
 * widgets whose clicks look the item up by name and trigger it. State comes back only through
 * tabGraphingShow, which copies the items' checked flags and the window's numbers, fills the
 * section list and then sets what is visible. The graph window is looked up again at each use and
 * may be absent, so the handlers have to cope with a null window.
 */
#include "setup/setupgraphing.h"

#include "analysis/setup/graphingfields.h"
#include "analysis/setup/setupfields.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "windows/tfrmgraphanalysis.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMutexLocker>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A radio button's caption and the graph item it stands for.
struct GraphingChoice
{
    const char16_t *caption;
    const char16_t *item;
};

// The row number becomes the button id, and updateVisibility casts that id to GraphingType. The
// order must therefore match the enumerators: "Gap Analysis" is row 1, so choosing it yields
// GraphingType(1).
constexpr GraphingChoice GraphingTypes[] = {
    {u"Laptime Analysis", u"mnuLapTimeAnalysis"},
    {u"Gap Analysis", u"mnuGapAnalysis"},
    {u"Gap On Track Analysis", u"mnuGapOnTrackAnalysis"},
    {u"Tow Analysis", u"mnuTowAnalysis"},
    {u"Lap - Accumulative", u"mnuLapDiffAnalysis"},
    {u"Lap - by Sections", u"mnuLapAnalysis"},
    {u"Section Analysis", u"mnuSectionAnalysis"},
};

// With eight rows this is the longest of the four tables, and it sizes the flag array in
// tabGraphingShow. If another table outgrows it, that array has to be sized from the longer one.
constexpr GraphingChoice GraphingBaseLaps[] = {
    {u"P1 Best Lap", u"mnuBaseLapBestLap"},
    {u"P1 Optimal Lap", u"mnuBaseLapOptimalLap"},
    {u"P1 Rolling Lap", u"mnuBaseLapRollingLap"},
    {u"Team Best Lap", u"mnuBaseLapTeamBestLap"},
    {u"Team Optimal Lap", u"mnuBaseLapTeamOptimalLap"},
    {u"Team Rolling Lap", u"mnuBaseLapTeamRollingLap"},
    {u"Specific Car/Lap", u"mnuBaseLapSpecificLap"},
    {u"Zero", u"mnuBaseLapZero"},
};

constexpr GraphingChoice GraphingCompareLaps[] = {
    {u"Best Lap", u"mnuCompareBestLap"},
    {u"Optimal Lap", u"mnuCompareOptimalLap"},
    {u"Rolling Lap", u"mnuCompareRollingLap"},
    {u"Current Lap", u"mnuCompareCurrentLap"},
    {u"Specific Lap", u"mnuCompareSpecificLap"},
};

constexpr GraphingChoice GraphingGapBases[] = {
    {u"vs Lap Leader", u"mnuvsLapLeader"},
    {u"vs Current Leader", u"mnuvsCurrentLeader"},
    {u"vs Specific Car", u"mnuvsSpecificCar"},
    {u"vs Average Lap", u"mnuvsAverageLap"},
};

// A check box, the graph item it mirrors, and whether a click reaches the item (Leader On Top
// only shows the graph's state).
struct GraphingCheck
{
    // Also the key by which tabGraphingShow and updateVisibility find the box again with
    // findChild, so it must be unique on the page.
    const char16_t *box;
    const char16_t *caption;
    const char16_t *item;
    // Rows that leave this out get true, so only an exception has to spell it out.
    bool clicks = true;
};

// The constructor compares against "ckCautionOffSet" and updateVisibility against "ckDriverName",
// letter for letter. Renaming either box here means changing it there as well.
constexpr GraphingCheck GraphingChecks[] = {
    {u"ckDriverName", u"Driver Name", u"mnuChartDriverName"},
    {u"ckLeaderOnTop", u"Leader On Top", u"mnuLeaderOnTop", false},
    {u"ckLapBehindLeader", u"Lap Behind Leader", u"mnuLapBehindLeader"},
    {u"ckYellowLaps", u"Yellow Laps", u"mnuYellowLaps"},
    {u"ckPitStops", u"Pit Stops", u"mnuPitStops"},
    {u"ckLapStatus", u"Lap Status", u"mnuLapStatus"},
    {u"ckGraphSpeed", u"Graph Speed", u"mnuGraphAsSpeed"},
    {u"ckvsTOD", u"vs Time Of Day", u"mnuvsTimeOfDay"},
    {u"ckExcludeTow", u"Exclude Tow", u"mnuExcludeTow"},
    {u"ckSortByTime", u"Sort By Time", u"mnuSortByLapTimes"},
    {u"ckCautionOffSet", u"Caution Offset", u"mnuCautionOffset"},
};

// The buttons that click one graph item each.
struct GraphingCommand
{
    const char16_t *button;
    const char16_t *caption;
    const char16_t *item;
    const char16_t *hint;
};

// The constructor picks the Set Min/Max and Add Virtual Car buttons out of this table by item name
// and keeps pointers to them. updateVisibility uses both pointers without a null test, so these
// two rows must stay.
constexpr GraphingCommand GraphingCommands[] = {
    {u"btnSaveGraphSettings", u"Save Settings", u"mnuSaveSettings", u""},
    {u"btnLoadGraphSettings", u"Load Settings", u"mnuLoadSettings", u""},
    {u"btnSetMinMax", u"Set Min/Max", u"mnuSetMinMax", u""},
    {u"btnPrint", u"Print", u"mnuPrint", u""},
    {u"btnAddVirtualCar", u"Add Virtual Car", u"mnuAddVirtualCar",
        u"Add a line a specified time behind a specified car. "},
    {u"btnAdvancedOptions", u"Advanced Options", u"mnuChartEditor",
        u"Open Chart Editor to access advanced Chart properties."},
    {u"btnClearAllCars", u"Clear All Cars", u"mnuClearAllCars",
        u"Clear all cars from graph. Use to reset car selection."},
    {u"btnSelectAllCars", u"Select All Cars", u"mnuSelectAllCars", u"Select all cars to analyze."},
    {u"btnSelectMyClass", u"Select My Class", u"mnuMyClass",
        u"Select all cars in my Class to analyze."},
};

// Hands the new button group back through the reference, as a child of the box, so both die
// together. The box itself has no parent until the caller adds it to a layout that belongs to the
// page.
QGroupBox *graphingRadioGroup(const QString &name, const QString &caption,
    std::span<const GraphingChoice> choices, QButtonGroup *&group)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    group->setObjectName(name);
    for (size_t i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(QString::fromUtf16(choices[i].caption));
        // The id is the table index. radioClicked uses it to find the row again, and
        // tabGraphingShow uses it to find the button.
        group->addButton(button, int(i));
        layout->addWidget(button);
    }
    return box;
}

// Maps a button group back to the table it was built from by comparing pointers, so the tab's
// group members must already be set when this runs.
std::span<const GraphingChoice> graphingChoicesOf(
    const SetupGraphingTab &tab, const QButtonGroup *group)
{
    if (group == tab.graphType())
        return GraphingTypes;
    if (group == tab.baseLap())
        return GraphingBaseLaps;
    if (group == tab.compareLap())
        return GraphingCompareLaps;
    // The fallback: a group that is none of the three above, and so also a null one, gets the gap
    // bases.
    return GraphingGapBases;
}

} // namespace

// The page is the QObject parent, so the tab object is destroyed with it and m_page stays valid
// for as long as handlers can run.
SetupGraphingTab::SetupGraphingTab(TfrmMain &main, QWidget *page)
    : QObject(page)
    , m_main(main)
    , m_page(page)
{
    // Installed on the page itself, so widgets placed in the nested layouts become the page's
    // descendants once those are attached. The findChild lookups on m_page depend on this.
    auto *layout = new QHBoxLayout(page);

    auto *groups = new QVBoxLayout;
    groups->addWidget(graphingRadioGroup(
        u"rdoGraphType"_s, u"Analysis Type"_s, GraphingTypes, m_rdoGraphType));
    m_gapBaseBox = graphingRadioGroup(u"rdoGapAnalysisBaseLap"_s, u"Gap Analysis Base Lap"_s,
        GraphingGapBases, m_rdoGapAnalysisBaseLap);
    groups->addWidget(m_gapBaseBox);
    groups->addStretch(1);
    layout->addLayout(groups);

    auto *laps = new QVBoxLayout;
    m_baseLapBox = graphingRadioGroup(u"rdoBaseLap"_s, u"Base Lap"_s, GraphingBaseLaps, m_rdoBaseLap);
    laps->addWidget(m_baseLapBox);
    m_compareLapBox = graphingRadioGroup(
        u"rdoCompareLap"_s, u"Compare Lap"_s, GraphingCompareLaps, m_rdoCompareLap);
    laps->addWidget(m_compareLapBox);
    laps->addStretch(1);
    layout->addLayout(laps);

    // The graph type has a handler of its own because a new type also changes which controls are
    // shown. idClicked comes from user clicks, not from setChecked, so the resync does not come
    // back through here.
    connect(m_rdoGraphType, &QButtonGroup::idClicked, this, [this] { SetGraphAnalysisType(); });
    for (QButtonGroup *group : {m_rdoBaseLap, m_rdoCompareLap, m_rdoGapAnalysisBaseLap}) {
        connect(group, &QButtonGroup::idClicked, this,
            [this, group](int id) { radioClicked(group, id); });
    }

    auto *checks = new QVBoxLayout;
    for (const GraphingCheck &check : GraphingChecks) {
        QCheckBox *box
            = setupCheckBox(QString::fromUtf16(check.box), QString::fromUtf16(check.caption));
        checks->addWidget(box);
        // Viewing one side as a string_view compares the text; two bare char16_t pointers would
        // compare addresses.
        if (check.box == std::u16string_view(u"ckCautionOffSet"))
            box->setToolTip(u"Exclude Caution laps from average lap time calculation"_s);
        // Such a box gets no connection, but it is already in the layout and tabGraphingShow still
        // copies the item's state into it.
        if (!check.clicks)
            continue;
        const QString item = QString::fromUtf16(check.item);
        // clicked, not toggled: the resync's copying never clicks the item.
        connect(box, &QCheckBox::clicked, this, [this, item] { clickItem(item); });
    }
    checks->addStretch(1);
    layout->addLayout(checks);

    auto *right = new QVBoxLayout;
    auto *values = new QGridLayout;
    // Builds one caption and field row and returns both widgets. Only Max Laps keeps its caption,
    // because updateVisibility hides the two together.
    const auto valueRow = [&](const QString &name, const QString &caption, int row) {
        QLineEdit *edit = setupLineEdit(name, 60);
        QLabel *label = setupCaption(caption, edit);
        values->addWidget(label, row, 0);
        values->addWidget(edit, row, 1);
        return std::pair(edit, label);
    };
    std::tie(m_edtMaxLaps, m_labMaxLaps) = valueRow(u"edtMaxLaps"_s, u"Max Laps"_s, 0);
    m_edtLineWidth = valueRow(u"edtLineWidth"_s, u"Line Width"_s, 1).first;
    m_edtPointSize = valueRow(u"edtPointSize"_s, u"Point Size"_s, 2).first;
    right->addLayout(values);
    // editingFinished comes on Enter or when the field loses focus, not at each keystroke, so
    // typing 120 does not apply 1 and 12 on the way.
    connect(m_edtMaxLaps, &QLineEdit::editingFinished, this, &SetupGraphingTab::edtMaxLapsExit);
    connect(m_edtLineWidth, &QLineEdit::editingFinished, this, &SetupGraphingTab::edtLineWidthExit);
    connect(m_edtPointSize, &QLineEdit::editingFinished, this, &SetupGraphingTab::edtPointSizeExit);

    QPushButton *show = setupButton(u"btnShowGraph"_s, u"Open Window"_s);
    right->addWidget(show);
    // The window is looked up at the click, not when the tab is built, so a graph window that
    // appears later is still found.
    connect(show, &QPushButton::clicked, this, [this] {
        if (TfrmGraphAnalysis *window = graph())
            window->show();
    });
    for (const GraphingCommand &command : GraphingCommands) {
        QPushButton *button = setupButton(
            QString::fromUtf16(command.button), QString::fromUtf16(command.caption));
        button->setToolTip(QString::fromUtf16(command.hint));
        right->addWidget(button);
        const QString item = QString::fromUtf16(command.item);
        connect(button, &QPushButton::clicked, this, [this, item] { clickItem(item); });
        // These two buttons are shown and hidden later, so their pointers are kept; the others
        // need no further access.
        if (item == u"mnuSetMinMax"_s)
            m_btnSetMinMax = button;
        else if (item == u"mnuAddVirtualCar"_s)
            m_btnAddVirtualCar = button;
    }

    m_sectionList = new QListWidget;
    m_sectionList->setObjectName(u"SectionList"_s);
    m_sectionList->setToolTip(u"Section to analyze"_s);
    right->addWidget(m_sectionList, 1);
    connect(m_sectionList, &QListWidget::itemClicked, this, &SetupGraphingTab::selectSection);
    layout->addLayout(right);
}

TfrmGraphAnalysis *SetupGraphingTab::graph() const
{
    // qobject_cast returns null both when there is no such window and when it is of another class,
    // so callers need just one test.
    return qobject_cast<TfrmGraphAnalysis *>(m_main.startupWindow(u"frmGraphAnalysis"_s));
}

QAction *SetupGraphingTab::graphItem(const QString &name) const
{
    const TfrmGraphAnalysis *window = graph();
    return window ? window->item(name) : nullptr;
}

void SetupGraphingTab::clickItem(const QString &name)
{
    // trigger acts like a click in the menu: it flips a checkable item and emits triggered, which
    // runs whatever the graph window connected to it. A missing window or item makes the call do
    // nothing.
    if (QAction *item = graphItem(name))
        item->trigger();
}

void SetupGraphingTab::radioClicked(QButtonGroup *group, int id)
{
    const std::span<const GraphingChoice> choices = graphingChoicesOf(*this, group);
    // checkedId gives -1 when no button is checked, and SetGraphAnalysisType passes it on
    // unchecked. For the seven graph types, ids 0 to 6 pass.
    if (id < 0 || size_t(id) >= choices.size())
        return;
    clickItem(QString::fromUtf16(choices[size_t(id)].item));
}

void SetupGraphingTab::SetGraphAnalysisType()
{
    // The item is triggered before the visibility is worked out, because updateVisibility reads
    // the items' visible flags, which the graph may change in response to the new type. Without a
    // graph only the second step runs.
    if (graph())
        radioClicked(m_rdoGraphType, m_rdoGraphType->checkedId());
    updateVisibility();
}

void SetupGraphingTab::tabGraphingShow()
{
    TfrmGraphAnalysis *window = graph();
    if (!window) {
        // setChecked makes the group emit its toggled signals; the blocker keeps them from
        // listeners until it goes out of scope.
        const QSignalBlocker detached(m_rdoGraphType);
        m_rdoGraphType->button(0)->setChecked(true);
        // Leaves before updateVisibility, so controls keep the visibility they had.
        return;
    }
    for (QButtonGroup *group :
        {m_rdoGraphType, m_rdoBaseLap, m_rdoCompareLap, m_rdoGapAnalysisBaseLap}) {
        const std::span<const GraphingChoice> choices = graphingChoicesOf(*this, group);
        // Only the first choices.size() flags are filled and passed on: the gap bases use 4 of the
        // 8. An item the graph does not have counts as unchecked.
        std::array<bool, std::size(GraphingBaseLaps)> checked {}; // the largest group
        for (size_t i = 0; i < choices.size(); ++i) {
            const QAction *item = window->item(QString::fromUtf16(choices[i].item));
            checked[i] = item && item->isChecked();
        }
        const int32_t index = GraphingRadioIndex(std::span(checked).first(choices.size()));
        const QSignalBlocker detached(group);
        // The index is used as a button id without a test, so it must be a row of this group's
        // table; button returns null for an unknown id.
        group->button(index)->setChecked(true);
    }
    // setText does not emit editingFinished, so filling these three fields does not write the
    // values back to the graph.
    m_edtLineWidth->setText(QString::number(window->GraphLineWidth));
    m_edtPointSize->setText(QString::number(window->GraphPointSize));
    m_edtMaxLaps->setText(QString::number(window->MaxLapsToGraph));
    for (const GraphingCheck &check : GraphingChecks) {
        auto *box = m_page->findChild<QCheckBox *>(QString::fromUtf16(check.box));
        const QAction *item = window->item(QString::fromUtf16(check.item));
        // If either side is missing, the box keeps its previous state.
        if (!box || !item)
            continue;
        const QSignalBlocker detached(box);
        box->setChecked(item->isChecked());
    }
    fillSections();
    // Comes last because it reads the checked graph type, which the loop above has just copied
    // from the graph.
    updateVisibility();
}

void SetupGraphingTab::fillSections()
{
    // The names are copied out under InputLock and the inner scope releases it before any widget
    // is touched, so the lock is held only while the track data is read.
    QStringList names;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        names = GraphingSectionNames(session.model().TrackData);
    }
    const QAction *select = graphItem(u"mnuSelectSection"_s);
    const QMenu *offered = select ? select->menu() : nullptr;
    for (const QString &name : names) {
        // Entries are matched by text and reused, so showing the tab again adds only names that
        // are not yet listed and leaves the existing rows in place.
        const QList<QListWidgetItem *> found = m_sectionList->findItems(name, Qt::MatchExactly);
        QListWidgetItem *entry = found.isEmpty() ? nullptr : found.front();
        if (!entry) {
            entry = new QListWidgetItem(name, m_sectionList);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            // Qt draws a check box only for an entry that has a check state, so the user-checkable
            // flag alone would show none.
            entry->setCheckState(Qt::Unchecked);
        }
        // Entries are only ever checked here; a click unchecks the others.
        for (const QAction *section : offered ? offered->actions() : QList<QAction *>()) {
            if (section->text() == name && section->isChecked())
                entry->setCheckState(Qt::Checked);
        }
    }
}

void SetupGraphingTab::updateVisibility()
{
    // A missing window or item counts as hidden. isVisible is the action's own flag, so the menu
    // need not be open.
    const auto itemShown = [this](const QString &name) {
        const QAction *item = graphItem(name);
        return item && item->isVisible();
    };
    for (const GraphingCheck &check : GraphingChecks) {
        auto *box = m_page->findChild<QCheckBox *>(QString::fromUtf16(check.box));
        // Driver Name is left out and stays visible for every graph type, even without a graph
        // window.
        if (box && check.box != std::u16string_view(u"ckDriverName"))
            box->setVisible(itemShown(QString::fromUtf16(check.item)));
    }
    m_baseLapBox->setVisible(itemShown(u"mnuSelectBaseLap"_s));
    m_compareLapBox->setVisible(itemShown(u"mnuSelectLap"_s));
    const bool maxLaps = itemShown(u"mnuMaxLaps"_s);
    m_edtMaxLaps->setVisible(maxLaps);
    m_labMaxLaps->setVisible(maxLaps);
    m_btnSetMinMax->setVisible(itemShown(u"mnuSetMinMax"_s));

    const int checked = m_rdoGraphType->checkedId();
    // With no button checked the id is -1, which is no graph type, so Laptime Analysis stands in.
    // The three controls below follow the type alone, not an item's visible flag.
    const GraphingTypeControls shown
        = GraphingControlsFor(checked < 0 ? GraphingType::LapTime : GraphingType(checked));
    m_gapBaseBox->setVisible(shown.gapBase);
    m_btnAddVirtualCar->setVisible(shown.addVirtualCar);
    m_sectionList->setVisible(shown.sectionList);
}

void SetupGraphingTab::edtMaxLapsExit()
{
    TfrmGraphAnalysis *window = graph();
    // Text that is not a whole number gives no value; the method then returns and leaves the text
    // in the field until the next resync.
    const std::optional<int32_t> laps = ReadSetupInteger(m_edtMaxLaps->text());
    if (!window || !laps)
        return;
    // The number is not an argument of the call below, so it has to be stored in the window first.
    // The line width and point size handlers keep the same order.
    window->MaxLapsToGraph = *laps;
    window->toggleChartMenuItem(QString());
}

void SetupGraphingTab::edtLineWidthExit()
{
    TfrmGraphAnalysis *window = graph();
    const std::optional<int32_t> width = ReadSetupInteger(m_edtLineWidth->text());
    if (!window || !width)
        return;
    window->GraphLineWidth = *width;
    window->setLineWidth(false);
}

void SetupGraphingTab::edtPointSizeExit()
{
    TfrmGraphAnalysis *window = graph();
    const std::optional<int32_t> size = ReadSetupInteger(m_edtPointSize->text());
    if (!window || !size)
        return;
    window->GraphPointSize = *size;
    window->setPointSize(false);
}

void SetupGraphingTab::selectSection(QListWidgetItem *entry)
{
    // Clears every row, the clicked one included, before checking that one again. Clicking the
    // entry that is already chosen therefore leaves it checked, as with a radio button.
    for (int row = 0; row < m_sectionList->count(); ++row)
        m_sectionList->item(row)->setCheckState(Qt::Unchecked);
    // A null entry just clears the choice: nothing is triggered and no message appears.
    if (!entry)
        return;
    entry->setCheckState(Qt::Checked);
    const QAction *select = graphItem(u"mnuSelectSection"_s);
    if (select && select->menu()) {
        for (QAction *section : select->menu()->actions()) {
            // Separators are skipped because an action can be a separator and still carry text.
            if (!section->isSeparator() && section->text() == entry->text()) {
                section->trigger();
                // Returning at the first match keeps the message below for a missing item, a
                // missing menu or a name the menu lacks. In those cases the entry still stays
                // checked in the list.
                return;
            }
        }
    }
    ShowUserMessage(UserMessageKind::Information, u"Section not found."_s);
}

} // namespace vantrel
