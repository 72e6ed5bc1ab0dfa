// The Live Sections tab: which section kinds get live-sections columns, how deltas are worked
// out and shown, the rows of the fastest-splits table, the digits and the font; and the section
// kinds of the time-card page, which the same handlers serve for every open time card.

#include "setup/tfrmsetup.h"

#include "setup/setupcontrols.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/windowopencommands.h"
#include "trackmap/tfrmcartracker.h"
#include "windows/tfrmtimecard.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A section kind: its Live Sections box and main-window item, and the time-card page's box and
// the time card's item.
struct LiveSectionKind
{
    const char16_t *name;
    const char16_t *caption;
    const char16_t *item;
    const char16_t *cardBox;
    const char16_t *cardItem;
};

// Each row feeds two pages: buildLiveSections uses the first three columns, buildTimeCardSections
// the caption and the last two. A row added here puts a box on both, so it needs an item name for
// the main window and one for the time card.
constexpr LiveSectionKind LiveSectionKinds[] = {
    {u"ckTrackSections", u"Track Sections (Sn/Tn)", u"mnuSnTn", u"ckF6TrackSections",
        u"mnuTrackSections"},
    {u"ckIntermediateSections", u"Intermediates (In)", u"mnuIn", u"ckF6IntermediateSections",
        u"mnuIntermediateSections"},
    {u"ckLogicalSections", u"Logical Sections (Ln)", u"mnuLn", u"ckF6LogicalSections",
        u"mnuLogicalSections"},
    {u"ckPitSections", u"Pit Sections (Pn/Pxx)", u"mnuPn", u"ckF6PitSections",
        u"mnuPitSections"},
    {u"ckSpeedSections", u"Speed Traps", u"mnuSpeedSections", u"ckF6SpeedTraps",
        u"mnuTrackTrapSections"},
};

struct LiveSectionsCheck
{
    const char16_t *name;
    const char16_t *caption;
    const char16_t *item;
    // Handed to m_mirror with the box and the item. The split rows use Inverted because the box
    // says show where the item says hide: "Team Car Comparisons" ticked stands for mnuHideTeamCar
    // unchecked.
    MirrorForm form;
};

// Set and apply: the item passed decides whether the live-sections columns are built again.
constexpr LiveSectionsCheck LiveSectionsChecks[] = {
    {u"ckCustomSections", u"Custom Sections", u"mnuCustomSections", MirrorForm::SetAndApply},
    {u"ckTelemetryFields", u"Telemetry Fields", u"mnuTelemetry", MirrorForm::SetAndApply},
    {u"ckBasicFieldsOnly", u"Basic Fields Only", u"mnuBasicFieldsOnly", MirrorForm::SetAndApply},
    {u"ckResetOnNewSession", u"Reset on New Session", u"mnuResetonNewSession",
        MirrorForm::SetAndApply},
    {u"ckLiveSectionShowAllCars", u"Show All Cars", u"mnuShowAllLiveSections",
        MirrorForm::SetAndApply},
    {u"ckLiveSectionShowAsSpeed", u"Show As Speed", u"mnuAllAsSpeed", MirrorForm::Click},
    {u"ckHideDeltas", u"Hide Deltas", u"mnuHideDeltas", MirrorForm::SetAndApply},
    {u"ckOnlyDeltas", u"Only Deltas", u"mnuOnlyDeltas", MirrorForm::SetAndApply},
    {u"ckClearSectionsOnNewLap", u"Clear Sections on New Lap", u"mnuClearSectionsonNewLap",
        MirrorForm::SetAndApply},
    {u"ckByTrackPosition", u"Sort By Track Position", u"mnuLiveSectionsByTrackPosition",
        MirrorForm::SetAndApply},
    {u"ckUseProjForP1", u"\u00b1 P1 = Proj - P1 Time", u"mnuUseProjTimeForP1",
        MirrorForm::SetAndApply},
};

// The rows of the fastest-splits table: hide items, laid out again by the panel's own routine.
constexpr LiveSectionsCheck LiveSectionsSplitRows[] = {
    {u"ckShowTeamCurrentLap", u"Team Current Lap Row", u"mnuHideLiveTeam", MirrorForm::Inverted},
    {u"ckShowDeltaRank", u"Delta Rank", u"mnuHideDeltaRank", MirrorForm::Inverted},
    {u"ckShowTeamCar", u"Team Car Comparisons", u"mnuHideTeamCar", MirrorForm::Inverted},
};

// The button id is the position in the list, and the group comes back through the reference. The
// item names later given to addRadio must be in the same order: button 2, "Delta vs. P1 Best Lap",
// goes with the third name, mnuVsP1.
QGroupBox *liveSectionsRadioGroup(const QString &name, const QString &caption,
    const QStringList &buttons, QButtonGroup *&group)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = new QRadioButton(buttons.at(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return box;
}

} // namespace

// Creates the widgets and registers the mirrored ones with m_mirror, each with a way to find its
// item, the form of the link and what to run after a change. No state is copied here.
void TfrmSetup::buildLiveSections(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    // Both lambdas capture only this and no local, so copies of them remain usable after this
    // method returns. The item is found by name when lookup is called.
    const auto lookup = [this](const QString &name) { return m_main.menus().item(name); };
    const auto apply = [this](QAction *item) { m_main.toggleMenuItem(item); };

    auto *options = new QGroupBox(u"Live Sections Options"_s);
    options->setObjectName(u"labLiveSectionsOptions"_s);
    auto *optionsBox = new QVBoxLayout(options);
    auto *kinds = new QGroupBox(u"Sections to Display"_s);
    kinds->setObjectName(u"labLiveSectionsToDisplay"_s);
    auto *kindsBox = new QVBoxLayout(kinds);
    for (const LiveSectionKind &kind : LiveSectionKinds) {
        QCheckBox *box = setupCheckBox(
            QString::fromUtf16(kind.name), QString::fromUtf16(kind.caption));
        kindsBox->addWidget(box);
        m_mirror.addCheck(
            box, lookup, QString::fromUtf16(kind.item), MirrorForm::SetAndApply, apply);
    }
    for (const LiveSectionsCheck &check : LiveSectionsChecks) {
        QCheckBox *box = setupCheckBox(
            QString::fromUtf16(check.name), QString::fromUtf16(check.caption));
        // Custom Sections and Telemetry Fields sit in the options table but belong with the
        // section kinds on the page, so they are picked out by item name. The comparison is by
        // text, through string_view.
        const bool kind = check.item == std::u16string_view(u"mnuCustomSections")
            || check.item == std::u16string_view(u"mnuTelemetry");
        (kind ? kindsBox : optionsBox)->addWidget(box);
        m_mirror.addCheck(box, lookup, QString::fromUtf16(check.item), check.form, apply);
        // The only check box of this loop that is kept in a member, for use outside this method.
        if (check.item == std::u16string_view(u"mnuTelemetry"))
            m_ckTelemetryFields = box;
    }
    // Added only now because the loop above still puts two boxes into this layout; a stretch added
    // earlier would push them to the bottom.
    kindsBox->addStretch(1);
    QLineEdit *digits = numericEdit(u"edtLiveSectionDigits"_s);
    auto *digitsRow = new QHBoxLayout;
    digitsRow->addWidget(setupCaption(u"Live Section Digits"_s, digits));
    digitsRow->addWidget(digits);
    digitsRow->addStretch(1);
    optionsBox->addLayout(digitsRow);
    auto *font = new SwatchLabel(u"Live Sections Font"_s);
    m_labLiveSectionsFont = font;
    font->setObjectName(u"labLiveSectionsFont"_s);
    // Makes the label paint its palette's background colour; a QLabel does not fill its background
    // by default.
    font->setAutoFillBackground(true);
    font->setFrameShape(QFrame::Box);
    font->setMargin(3);
    // The font is set first and the page refreshed afterwards, so that the refresh can pick up the
    // new font.
    font->onDoubleClick = [this] {
        m_main.frameCommands().SetLiveSectionsFont();
        RefreshSettings();
    };
    optionsBox->addWidget(font);
    auto *deltaColors
        = new SwatchLabel(u"Delta Colors also used by Track Map. Set on Track Tab."_s);
    deltaColors->setObjectName(u"labLiveSectionsDeltaColors"_s);
    deltaColors->onDoubleClick = [this] {
        // The tab is found by object name rather than by number, so moving tabs around does not
        // break the jump. If no page has that name, the current tab stays.
        for (int i = 0; i < m_pgMain->count(); ++i) {
            if (m_pgMain->widget(i)->objectName() == u"tabTrackmap"_s)
                m_pgMain->setCurrentIndex(i);
        }
    };
    optionsBox->addWidget(deltaColors);
    optionsBox->addStretch(1);

    // Filled in by the call below, so addRadio has to come after it.
    QButtonGroup *delta = nullptr;
    QGroupBox *deltaBox = liveSectionsRadioGroup(u"rdoDeltaCalculation"_s, u"Delta Calculation"_s,
        {u"Delta vs. Session Best Splits"_s, u"Delta vs. Personal Best Lap"_s,
            u"Delta vs. P1 Best Lap"_s},
        delta);
    // The items form one radio group with the two car comparisons; a car comparison checked in
    // the main window leaves the buttons as they were.
    m_mirror.addRadio(delta, lookup, {u"mnuVsBS"_s, u"mnuVsBL"_s, u"mnuVsP1"_s},
        [this](QAction *) { m_main.toggleMenuItem(nullptr); });
    // The check boxes and labels are already in this layout, so index 0 is needed to put the delta
    // choice above them.
    optionsBox->insertWidget(0, deltaBox);

    auto *splits = new QGroupBox(u"Fastest Splits Options"_s);
    splits->setObjectName(u"labFastestSplitsOptions"_s);
    auto *splitsBox = new QVBoxLayout(splits);
    QCheckBox *showSplits = setupCheckBox(u"ckShowFastestSplits"_s, u"Fastest Splits Table"_s);
    splitsBox->addWidget(showSplits);
    // Hiding the table re-applies every option, which lays the panel out again.
    m_mirror.addCheck(showSplits, lookup, u"mnuHideFastestSplits"_s, MirrorForm::Inverted,
        [this](QAction *) { m_main.toggleMenuItem(m_main.menus().item(u"mnuShowMinutes"_s)); });
    // These rows skip toggleMenuItem: after a change they only have the splits panel laid out
    // again, and the callback ignores the item it is given.
    for (const LiveSectionsCheck &check : LiveSectionsSplitRows) {
        QCheckBox *box = setupCheckBox(
            QString::fromUtf16(check.name), QString::fromUtf16(check.caption));
        splitsBox->addWidget(box);
        m_mirror.addCheck(box, lookup, QString::fromUtf16(check.item), check.form,
            [this](QAction *) { m_main.frameCommands().pnlSplitsResize(); });
    }
    QButtonGroup *comparison = nullptr;
    QGroupBox *comparisonBox = liveSectionsRadioGroup(u"rdoFastestSplits"_s,
        u"Best Splits Comparison"_s, {u"vs Session Optimal"_s, u"vs P1 Optimal"_s}, comparison);
    m_mirror.addRadio(comparison, lookup, {u"mnuvsOptimal"_s, u"mnuvsP1Optimal"_s},
        [this](QAction *) {
            // Neither call uses the changed item; both reach the new state through the main
            // window. UpdateFastestSplitsMenus is static, so no car tracker window has to be at
            // hand.
            m_main.frameCommands().SyncFastestSplitsColumns();
            TfrmCarTracker::UpdateFastestSplitsMenus(m_main);
        });
    splitsBox->addWidget(comparisonBox);
    splitsBox->addStretch(1);

    grid->addWidget(kinds, 0, 0);
    grid->addWidget(options, 0, 1);
    grid->addWidget(splits, 0, 2);
    // Row 1 is empty and takes all spare height, which keeps the three boxes at the top of the
    // page.
    grid->setRowStretch(1, 1);
}

// Unlike the Live Sections page, these boxes are not registered with m_mirror, because one box
// serves any number of open time cards rather than a single menu item.
void TfrmSetup::buildTimeCardSections(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *kinds = new QGroupBox(u"Sections to Display"_s);
    auto *kindsBox = new QVBoxLayout(kinds);
    for (const LiveSectionKind &kind : LiveSectionKinds) {
        QCheckBox *box = setupCheckBox(
            QString::fromUtf16(kind.cardBox), QString::fromUtf16(kind.caption));
        kindsBox->addWidget(box);
        // Captured by value, so each box's handler keeps its own item name after the loop has
        // moved on.
        const QString cardItem = QString::fromUtf16(kind.cardItem);
        // toggled also fires when code changes the box, so a state set by the program reaches the
        // open cards too, unlike with clicked.
        connect(box, &QCheckBox::toggled, this,
            [this, cardItem](bool on) { setTimeCardSections(cardItem, on); });
    }
    layout->addWidget(kinds);
    layout->addStretch(1);
}

// Sets the item to the given state rather than flipping it, so cards that differed before end up
// alike. It covers only the cards open at the time of the call; with none open it does nothing.
void TfrmSetup::setTimeCardSections(const QString &cardItem, bool on)
{
    for (TimeCardView *view : m_main.openCommands().timeCardWindows()) {
        // The list holds TimeCardView pointers, and the item lookup and column reset are done
        // through TfrmTimeCard. A view of another class, or a null one, gives null and is skipped.
        auto *card = dynamic_cast<TfrmTimeCard *>(view);
        if (!card)
            continue;
        // setChecked does not emit triggered, so a handler bound to a menu click does not run.
        // That is why the columns are reset explicitly below.
        if (QAction *item = card->item(cardItem))
            item->setChecked(on);
        // Must follow setChecked so that the reset sees the new state. It also runs for a card
        // that lacks the item.
        card->ResetColumns();
    }
}

} // namespace vantrel
