/*
 * Builds the report pages of the setup window and keeps their controls in step with the report
 * windows. The tables pair each check box with the option item it stands for, and buildReports
 * makes the controls from them and installs the hooks through which the report windows call back.
 * A click triggers the report window's own item, and resyncReportPage then copies the item states
 * into the boxes, so the state lives in the report window and the page only shows it. The
 * time-card page works differently: its boxes set an item on the open cards and are read back from
 * the first card. Pages, boxes and items are found by object name, so the names in the tables must
 * match those given to the objects.
 */
#include "setup/tfrmsetup.h"

#include "analysis/setup/reportsfields.h"
#include "setup/setupcontrols.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/windowopencommands.h"
#include "windows/tf1.h"
#include "windows/tf2.h"
#include "windows/tf3.h"
#include "windows/tf4.h"
#include "windows/tfrmpitstopanalysis.h"
#include "windows/tfrmstintreport.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace vantrel {

using namespace Qt::StringLiterals;

namespace {

// One check box of a report page and the option item of the report window it mirrors. A box
// that is not copied back keeps whatever the user gave it.
struct ReportsMirror
{
    // Object name of the box. resyncReportPage searches the whole setup window for it, so it must
    // be unique across all pages, hence the page code inside each name.
    const char16_t *box;
    const char16_t *caption;
    // Object name of the action inside the report window. If no action has this name, a click
    // triggers nothing and the resync leaves the box as it is.
    const char16_t *item;
    bool copiedBack = true;
};

// A report page: its report window, the main-window command that opens it and its command items.
struct ReportsPage
{
    // Object name of the tab page and the key of this table. What follows its first three
    // characters goes into the button names: "tabRI2" gives "btnRI2OpenWindow".
    const char16_t *page;
    // Name under which startupWindow finds the report window.
    const char16_t *form;
    // Item of the main window's menus, not of the report window. It toggles the report, which is
    // why openReport may trigger it twice.
    const char16_t *openCommand;
    const char16_t *copyItem; // empty: the page's Copy does nothing
    const char16_t *fontItem;
    // A view of one of the constant arrays below; it owns nothing, so it must refer to an array of
    // static lifetime. An empty span gives a page without option boxes.
    std::span<const ReportsMirror> mirrors;
    // Open Window is shown only while the report is hidden.
    bool openFollowsWindow = true;
};

// Row order is the order of the boxes on the page. Items that influence each other need no
// handling here, because the resync after a click reads every copied-back item of the page again.
constexpr ReportsMirror ReportsF1Mirrors[] = {
    {u"ckF1HideSectionRank", u"Hide Section Rank", u"mnuHideSectionRank"},
    {u"ckF1HideDeltas", u"Hide Deltas", u"mnuHideDeltas"},
    {u"ckF1HideSectionTimes", u"Hide Section Times", u"mnuHideSectionTimes"},
    {u"ckF1ShowAllCompetitors", u"Show All Competitors", u"mnuShowAll"},
    {u"ckF1CustomSections", u"Custom Sections", u"mnuCustomSections"},
    {u"ckF1DefaultSections", u"Default Sections", u"mnuStandardSections"},
    {u"ckF1vsP1", u"Delta vs P1", u"mnuVsP1"},
    {u"ckF1AverageTimes", u"Average Times", u"mnuAverageTimes"},
    {u"ckF1ShowAsSpeed", u"Show As Speed", u"mnuShowSpeed"},
    {u"ckF1BestRollingLap", u"Best Rolling Lap", u"mnuBestRollingLap"},
    {u"ckF1CarColorRow", u"Car Color Rows", u"mnuCarColorRows"},
};

// The same item names recur in several tables without clashing, because reportItem searches only
// the window that belongs to the page.
constexpr ReportsMirror ReportsF2Mirrors[] = {
    {u"ckF2ShowAllCompetitors", u"Show All Competitors", u"mnuShowAll"},
    {u"ckF2CarColorRow", u"Car Color Rows", u"mnuCarColorRows"},
    {u"ckF2ShowPitTraps", u"Show Pit Traps", u"mnuShowPitTraps"},
    {u"ckF2AllRatings", u"Include All Ratings", u"mnuAllRatings", false},
};

// The tow filter listed here is the F3 window's own item. The box on page F4 uses the main
// window's item of the same name and so has no row in its table.
constexpr ReportsMirror ReportsF3Mirrors[] = {
    {u"ckF3ShowAllCompetitors", u"Show All Competitors", u"mnuShowAll"},
    {u"ckF3ShowAsSpeed", u"Show As Speed", u"mnuShowSpeed"},
    {u"ckF3SortByLapTimes", u"Sort By Lap Times", u"mnuSortByLapTimes"},
    {u"ckF3vsLaps", u"vs Laps", u"mnuVsLaps"},
    {u"ckF3TOD", u"Time Of Day", u"mnuTOD"},
    {u"ckF3ShowAverages", u"Show Averages", u"mnuShowAverages"},
    {u"ckF3TowFilter", u"Tow Filter", u"mnuTowFilter"},
    {u"ckF3HighlightTowLaps", u"Highlight Tow Laps", u"mnuHighlightTow"},
    {u"ckF3StintAverages", u"Stint Averages", u"mnuStintAverages"},
    {u"ckF3Snn", u"1/100th (s.nn)", u"mnusnn"},
    {u"ckF3SectionAnalysis", u"Section Analysis", u"mnuSectionAnalysis"},
};

// The time-card page's boxes and the item each sets on every open card. The first five are the
// section kinds the page shares with the live sections; the first ten are copied back from the
// first card and are what Apply To All TimeCards hands on. A box with rebuild off only redraws.
struct ReportsCardOption
{
    // Object name of the box, looked up from the setup window when states are copied in either
    // direction.
    const char16_t *box;
    const char16_t *caption;
    // Name handed to each card's item(); a card that has no such item is passed over when states
    // are copied.
    const char16_t *item;
    bool rebuild = true;
};

// Row order matters: the two counts below cut this table by position, so a row that is inserted or
// moved can change which boxes are built, copied back or handed on. The first five captions are
// empty because buildReportsF6 makes no boxes for those rows.
constexpr ReportsCardOption ReportsCardOptions[] = {
    {u"ckF6TrackSections", u"", u"mnuTrackSections"},
    {u"ckF6IntermediateSections", u"", u"mnuIntermediateSections"},
    {u"ckF6LogicalSections", u"", u"mnuLogicalSections"},
    {u"ckF6PitSections", u"", u"mnuPitSections"},
    {u"ckF6SpeedTraps", u"", u"mnuTrackTrapSections"},
    {u"ckF6CustomSections", u"Custom Sections", u"mnuCustomSections"},
    {u"ckF6Weather", u"Weather data", u"mnuWeather"},
    {u"ckF6LiveUpdate", u"Live Update", u"mnuLiveUpdate", false},
    {u"ckF6IncludeInvalidatedLaps", u"Include Invalidated Laps", u"mnuIncludeInvalid"},
    {u"ckF6ExcludeTowLaps", u"Exclude Tow Laps", u"mnuExcludeTowLaps"},
    {u"ckF6CarColorRows", u"Car Color Rows", u"mnuCarColorRows"},
    {u"ckF6ShowAsSpeed", u"Show As Speed", u"mnuShowSpeed", false},
};
// buildReportsF6 skips this many rows, so the first box it makes is Custom Sections.
constexpr int ReportsCardSectionKinds = 5;
// The copied range ends with Exclude Tow Laps. Car Color Rows and Show As Speed come after it, so
// only a click on their boxes carries them to the cards.
constexpr int ReportsCardCopiedBack = 10;

// The tow filter box of page F4 stands for the main window's program-wide Tow Filter item; it
// is handled on its own.
constexpr ReportsMirror ReportsF4Mirrors[] = {
    {u"ckF4HideSectionRank", u"Hide Section Rank", u"mnuHideSectionRank"},
    {u"ckF4HideDeltas", u"Hide Deltas", u"mnuHideDeltas"},
    {u"ckF4HideSectionTimes", u"Hide Section Times", u"mnuHideSectionTimes"},
    {u"ckF4ShowAllCompetitors", u"Show All Competitors", u"mnuShowAll"},
    {u"ckF4CustomSections", u"Custom Sections", u"mnuCustomSections"},
    {u"ckF4DefaultSections", u"Default Sections", u"mnuStandardSections"},
    {u"ckF4ShowAsSpeed", u"Show As Speed", u"mnuShowSpeed"},
    {u"ckF4DeltaVsBestSectionTime", u"Delta vs Best Section Time", u"mnuDeltavsBestSectionTime"},
    {u"ckF4CarColorRows", u"Car Color Rows", u"mnuCarColorRows"},
    {u"ckF4AllRatings", u"Include All Ratings", u"mnuAllRatings", false},
};

constexpr ReportsMirror ReportsF9Mirrors[] = {
    {u"ckF9ShowDetails", u"Show Details", u"mnuShowDetails"},
    {u"ckF9HighlightGap", u"Highlight Gap", u"mnuHighlightGap"},
    {u"ckF9ShadedRows", u"Shaded Rows", u"mnuShadedRows"},
};

constexpr ReportsMirror ReportsRI2Mirrors[] = {
    {u"ckRI2ShowAllCompetitors", u"Show All Competitors", u"mnuShowAll"},
    {u"ckRI2CarColorRows", u"Car Color Rows", u"mnuCarColorRows"},
    {u"ckRI2TimeLostVsLeader", u"Time Lost versus Leader", u"mnuTimelostvsLeader"},
    {u"ckRI2LogicalSections", u"Show All Logical Sections", u"mnuShowLn"},
    {u"ckRI2PostPitLaptimes", u"Show Post Pit Laptimes", u"mnuShowPostPitLaptimes"},
};

// One row for each page that follows the common pattern; the time-card page is not among them.
// Object names are compared with case, so the differing spellings of the copy item (F3 has a
// capital T in "To") must stay as they are.
const ReportsPage ReportsPages[] = {
    {u"tabF1", u"F1", u"mnuFastestSplits", u"mnuCopytoClipboard", u"mnuSetFont", ReportsF1Mirrors},
    {u"tabF2", u"F2", u"mnuTrapSpeeds", u"mnuCopytoClipboard", u"mnuSetFont", ReportsF2Mirrors},
    {u"tabF3", u"F3", u"mnuLapTimes", u"mnuCopyToClipboard", u"mnuSetFont", ReportsF3Mirrors},
    {u"tabF4", u"F4", u"mnuFastestLaps", u"mnuCopytoClipboard", u"mnuSetFont", ReportsF4Mirrors},
    // The lap chart's page has only the commands.
    {u"tabF8", u"frmLapChart", u"mnuLapChart", u"mnuCopytoClipboard", u"mnuSetFont", {}},
    {u"tabF9", u"frmRunningOrder", u"mnuRunningOrder", u"", u"mnuFont", ReportsF9Mirrors, false},
    {u"tabRI2", u"frmPitStopAnalysis", u"mnuPitStopAnalysis", u"mnuCopytoClipboard", u"mnuSetFont",
        ReportsRI2Mirrors},
};

// Returns a pointer into the static table, which stays valid, or null for a page without a row,
// such as "tabF6". The callers test for null.
const ReportsPage *reportsPageNamed(const QString &page)
{
    for (const ReportsPage &entry : ReportsPages) {
        if (page == QStringView(entry.page))
            return &entry;
    }
    return nullptr;
}

} // namespace

// Needs m_pgMain, m_pgReports and the report pages to exist, since it looks the pages up by name
// and connects to both tab widgets.
void TfrmSetup::buildReports()
{
    for (const ReportsPage &entry : ReportsPages) {
        // A table row whose page is not found gets no controls at all.
        QWidget *page = m_pgReports->findChild<QWidget *>(QString::fromUtf16(entry.page));
        if (!page)
            continue;
        const QString pageName = QString::fromUtf16(entry.page);
        auto *layout = new QHBoxLayout(page);
        auto *options = new QVBoxLayout;
        // Each row yields a box and a click handler. The handler holds its own copies of the page
        // and item names, because it runs long after this loop has ended.
        for (const ReportsMirror &mirror : entry.mirrors) {
            QCheckBox *box
                = setupCheckBox(QString::fromUtf16(mirror.box), QString::fromUtf16(mirror.caption));
            options->addWidget(box);
            const QString itemName = QString::fromUtf16(mirror.item);
            // clicked, not toggled: a resync setting the box must never click the item again.
            connect(box, &QCheckBox::clicked, this, [this, pageName, itemName] {
                // The item is looked up at each click instead of being kept, so the report window
                // need not exist when the page is built.
                if (QAction *item = reportItem(pageName, itemName))
                    item->trigger();
                // By now the click has already flipped the box. Reading the items back makes the
                // box show what the report window really did, and also updates other boxes whose
                // items changed along with this one.
                resyncReportPage(pageName);
            });
        }
        if (pageName == u"tabF3"_s)
            buildReportsF3(options);
        // This box goes through the main window's menu item, so it gets its own handler instead of
        // the trigger and resync used for the table rows.
        if (pageName == u"tabF4"_s) {
            QCheckBox *tow = setupCheckBox(u"ckF4TowFilter"_s, u"Tow Filter"_s);
            options->addWidget(tow);
            connect(tow, &QCheckBox::clicked, this, &TfrmSetup::ckF4TowFilterClick);
        }
        // No box mirrors the base lap time item, so no resync follows its trigger.
        if (pageName == u"tabRI2"_s) {
            QPushButton *base = setupButton(u"btnRI2BaseLapTime"_s, u"Set Base Laptime"_s);
            options->addWidget(base);
            connect(base, &QPushButton::clicked, this, [this] {
                if (QAction *item = reportItem(u"tabRI2"_s, u"mnuSetBaseLaptime"_s))
                    item->trigger();
            });
        }
        options->addStretch(1);
        layout->addLayout(options, 1);

        auto *commands = new QVBoxLayout;
        // Makes one button and binds it to a handler that takes the page name. The helper itself
        // uses the loop's locals by reference and is called only within this pass, while the click
        // handler keeps copies of the page name and the method pointer.
        const auto command = [&](const QString &name, const QString &caption,
                                 void (TfrmSetup::*handler)(const QString &)) {
            QPushButton *button = setupButton(name, caption);
            commands->addWidget(button);
            connect(button, &QPushButton::clicked, this,
                [this, pageName, handler] { (this->*handler)(pageName); });
        };
        // Drops the leading "tab": "tabF9" becomes "F9" and its first button "btnF9OpenWindow".
        // resyncReportPage builds the same name to find that button, so both places must change
        // together.
        const QString prefix = pageName.mid(3);
        command(u"btn"_s + prefix + u"OpenWindow"_s, u"Open Window"_s, &TfrmSetup::OpenWindow);
        command(u"btn"_s + prefix + u"SaveCSV"_s, u"Save CSV"_s, &TfrmSetup::SaveReportToCSV);
        command(u"btn"_s + prefix + u"Copy"_s, u"Copy to Clipboard"_s,
            &TfrmSetup::copyReportToClipboard);
        command(u"btn"_s + prefix + u"Print"_s, u"Print"_s, &TfrmSetup::PrintReport);
        command(u"btn"_s + prefix + u"Font"_s, u"Font"_s, &TfrmSetup::setFont);
        commands->addStretch(1);
        layout->addLayout(commands);
    }

    // The time-card page has no row in ReportsPages and already carries a layout, so it is filled
    // separately.
    buildReportsF6();

    // The report windows call back after applying one of their own options, whether or not
    // this window or the page is showing.
    const QPointer<TfrmSetup> self(this);
    // The hooks are set on the class, not on one report window, and can outlast this object. The
    // QPointer turns null when the setup window is destroyed, and a later call then does nothing.
    TF1::setSetupTabHook([self] {
        if (self)
            self->tabF1Show();
    });
    TF2::setSetupTabHook([self] {
        if (self)
            self->tabF2Show();
    });
    TF3::setSetupTabHook([self] {
        if (self)
            self->tabF3Show();
    });
    TfrmTimeCard::setSetupTabHook([self] {
        if (self)
            self->tabF6Show();
    });
    TF4::setSetupTabHook([self] {
        if (self)
            self->tabF4Show();
    });
    // One callback serves two windows: the pit lane monitor's hook refreshes the running order
    // page as well.
    const auto runningOrder = [self] {
        if (self)
            self->tabF9Show();
    };
    AnalysisWindow::setSetupTabHook(u"frmRunningOrder"_s, runningOrder);
    AnalysisWindow::setSetupTabHook(u"frmPitLaneMonitor"_s, runningOrder);
    // The stint report shares this callback, so its hook also refreshes the pit stop page.
    const auto pitStops = [self] {
        if (self)
            self->tabRI2Show();
    };
    AnalysisWindow::setSetupTabHook(u"frmPitStopAnalysis"_s, pitStops);
    TfrmStintReport::setSetupTabHook(pitStops);
    // Page F6 needs its own branch because resyncReportPage finds no table row for it. For other
    // pages without a row the resync returns at once.
    const auto showCurrent = [this] {
        QWidget *page = m_pgReports->currentWidget();
        if (page && page->objectName() == u"tabF6"_s)
            tabF6Show();
        else if (page)
            resyncReportPage(page->objectName());
    };
    connect(m_pgReports, &QTabWidget::currentChanged, this, showCurrent);
    // Returning to the Reports tab does not change the current page inside it, so the connection
    // above stays silent. Without this one the page would show the states from its last refresh.
    connect(m_pgMain, &QTabWidget::currentChanged, this, [this, showCurrent] {
        if (m_pgMain->currentWidget() && m_pgMain->currentWidget()->objectName() == u"tabReports"_s)
            showCurrent();
    });
}

void TfrmSetup::tabF1Show()
{
    resyncReportPage(u"tabF1"_s);
}

void TfrmSetup::tabF2Show()
{
    resyncReportPage(u"tabF2"_s);
}

void TfrmSetup::tabF3Show()
{
    resyncReportPage(u"tabF3"_s);
}

// Creates the two controls only page F3 has. Other methods use m_edtF3LapsToAverage and
// m_lstF3Sections without a null test, so this must run before them.
void TfrmSetup::buildReportsF3(QVBoxLayout *options)
{
    m_edtF3LapsToAverage = setupLineEdit(u"edtF3LapsToAverage"_s, 110);
    auto *laps = new QHBoxLayout;
    laps->addWidget(setupCaption(u"Laps To Average"_s, m_edtF3LapsToAverage));
    laps->addWidget(m_edtF3LapsToAverage);
    laps->addStretch(1);
    options->addLayout(laps);
    // textEdited is emitted for the user's typing but not for setText, so the text that a resync
    // writes is not taken for new input.
    connect(m_edtF3LapsToAverage, &QLineEdit::textEdited, this,
        [this] { FieldChanged(m_edtF3LapsToAverage); });
    m_lstF3Sections = new QListWidget;
    m_lstF3Sections->setObjectName(u"lstF3Sections"_s);
    options->addWidget(m_lstF3Sections);
    connect(m_lstF3Sections, &QListWidget::itemClicked, this, &TfrmSetup::lstF3SectionsClick);
}

// Passes the typed text on to the F3 window. The parsed entry has separate optional parts, and a
// part that is absent leaves the window's value as it was.
void TfrmSetup::f3LapsToAverageChanged()
{
    auto *f3 = qobject_cast<TF3 *>(reportWindow(u"tabF3"_s));
    if (!f3)
        return;
    const ReportsLapsToAverageEntry entry = ReadReportsLapsToAverage(m_edtF3LapsToAverage->text());
    if (entry.fraction)
        f3->AverageFraction = *entry.fraction;
    if (entry.laps)
        f3->LapsToAverage = *entry.laps;
    // Comes after both assignments so that the recalculation sees the new laps and the new
    // fraction together.
    if (entry.recompute)
        f3->UpdateLapTimes();
}

// Brings the section list in line with the F3 window's Select Section submenu: texts not yet
// listed are added, then each entry takes the check of its action.
void TfrmSetup::refreshF3Sections()
{
    auto *f3 = qobject_cast<TF3 *>(reportWindow(u"tabF3"_s));
    if (!f3)
        return;
    // Runs before the submenu is read, so the loop below sees the actions as this call leaves
    // them.
    f3->ppmMenuPopup();
    QAction *select = f3->item(u"mnuSelectSection"_s);
    if (!select || !select->menu())
        return;
    // Sections of an earlier track stay listed; only the checks follow the menu.
    for (const QAction *section : select->menu()->actions()) {
        if (section->isSeparator() || section->text().isEmpty())
            continue;
        // Entries are matched by their whole text alone. If two actions had the same text they
        // would share one entry, and the later action would decide its check.
        const QList<QListWidgetItem *> found
            = m_lstF3Sections->findItems(section->text(), Qt::MatchExactly);
        QListWidgetItem *entry = found.isEmpty() ? nullptr : found.front();
        if (!entry) {
            // Passing the list to the constructor appends the entry and gives the list ownership
            // of it.
            entry = new QListWidgetItem(section->text(), m_lstF3Sections);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        }
        // A changed check state does not emit itemClicked, so this never runs lstF3SectionsClick.
        entry->setCheckState(section->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
}

// Moves the check to the clicked entry, then triggers the submenu action with the same text so
// that the F3 window selects the section.
void TfrmSetup::lstF3SectionsClick(QListWidgetItem *selected)
{
    if (!selected)
        return;
    // One section at a time.
    for (int row = 0; row < m_lstF3Sections->count(); ++row)
        m_lstF3Sections->item(row)->setCheckState(Qt::Unchecked);
    selected->setCheckState(Qt::Checked);
    auto *f3 = qobject_cast<TF3 *>(reportWindow(u"tabF3"_s));
    QAction *select = f3 ? f3->item(u"mnuSelectSection"_s) : nullptr;
    if (select && select->menu()) {
        for (QAction *section : select->menu()->actions()) {
            if (!section->isSeparator() && section->text() == selected->text()) {
                // The first action with this text is used, and returning here skips the message
                // below.
                section->trigger();
                return;
            }
        }
    }
    // Reached when the F3 window or its submenu is not there, or when the entry belongs to an
    // earlier track and the submenu has no action for it.
    ShowUserMessage(UserMessageKind::Information, u"Section not found."_s);
}

// Adds the option boxes and two buttons to the layout the time-card page already has. Without the
// page, or with a layout of another kind, it adds nothing.
void TfrmSetup::buildReportsF6()
{
    QWidget *page = m_pgReports->findChild<QWidget *>(u"tabF6"_s);
    auto *layout = page ? qobject_cast<QVBoxLayout *>(page->layout()) : nullptr;
    if (!layout)
        return;
    auto *options = new QVBoxLayout;
    for (const ReportsCardOption &option :
        std::span(ReportsCardOptions).subspan(ReportsCardSectionKinds)) {
        QCheckBox *box
            = setupCheckBox(QString::fromUtf16(option.box), QString::fromUtf16(option.caption));
        options->addWidget(box);
        const QString itemName = QString::fromUtf16(option.item);
        const bool rebuild = option.rebuild;
        // The new state of the box is set on every card instead of triggering each item, because a
        // trigger would flip each one. With one card on and another off, switching the box on
        // leaves both on.
        connect(box, &QCheckBox::clicked, this, [this, itemName, rebuild](bool on) {
            for (TfrmTimeCard *card : reportsTimeCards()) {
                QAction *item = card->item(itemName);
                // setChecked does not emit triggered, so the card is told of the change explicitly
                // below.
                if (item)
                    item->setChecked(on);
                if (rebuild)
                    card->ResetColumns();
                else
                    card->UpdateMenuItem(item);
            }
        });
    }
    QPushButton *apply = setupButton(u"btnF6ApplyToAllTimeCards"_s, u"Apply To All TimeCards"_s);
    connect(apply, &QPushButton::clicked, this, &TfrmSetup::btnF6ApplyToAllTimeCardsClick);
    options->addWidget(apply);
    QPushButton *font = setupButton(u"btnF6Font"_s, u"Font"_s);
    connect(font, &QPushButton::clicked, this, [this] {
        for (TfrmTimeCard *card : reportsTimeCards())
            card->mnuSetFontClick();
    });
    options->addWidget(font);
    // Ahead of the page's closing stretch.
    layout->insertLayout(std::max(0, layout->count() - 1), options);
}

// Collects the time cards that are open now, in the order of the window list, leaving out views of
// another class. It is called afresh for each use, so no pointer to a closed card is kept.
QList<TfrmTimeCard *> TfrmSetup::reportsTimeCards() const
{
    QList<TfrmTimeCard *> cards;
    for (TimeCardView *view : m_main.openCommands().timeCardWindows()) {
        if (auto *card = dynamic_cast<TfrmTimeCard *>(view))
            cards.append(card);
    }
    return cards;
}

// Copies the first ten options from the first open card. The other cards are not looked at, and
// with no card open the boxes keep their last state.
void TfrmSetup::tabF6Show()
{
    const QList<TfrmTimeCard *> cards = reportsTimeCards();
    if (cards.isEmpty())
        return;
    for (const ReportsCardOption &option :
        std::span(ReportsCardOptions).first(ReportsCardCopiedBack)) {
        auto *box = findChild<QCheckBox *>(QString::fromUtf16(option.box));
        const QAction *item = cards.front()->item(QString::fromUtf16(option.item));
        if (!box || !item)
            continue;
        // setChecked emits toggled, though not clicked. The blocker holds that back, so showing a
        // card's state cannot act on the cards.
        const QSignalBlocker detached(box);
        box->setChecked(item->isChecked());
    }
}

// Sets the first ten options on every open card from the boxes, which brings cards with different
// settings into line.
void TfrmSetup::btnF6ApplyToAllTimeCardsClick()
{
    for (TfrmTimeCard *card : reportsTimeCards()) {
        for (const ReportsCardOption &option :
            std::span(ReportsCardOptions).first(ReportsCardCopiedBack)) {
            const auto *box = findChild<QCheckBox *>(QString::fromUtf16(option.box));
            if (QAction *item = card->item(QString::fromUtf16(option.item)); box && item)
                item->setChecked(box->isChecked());
        }
        // Called once per card after all ten items are set, so the columns are rebuilt from the
        // complete set of options and not once for each option.
        card->ResetColumns();
    }
}

void TfrmSetup::tabF4Show()
{
    resyncReportPage(u"tabF4"_s);
}

void TfrmSetup::tabF9Show()
{
    resyncReportPage(u"tabF9"_s);
}

void TfrmSetup::tabRI2Show()
{
    resyncReportPage(u"tabRI2"_s);
}

// The hidden pages have no working controls.
void TfrmSetup::tabDriverPerformanceShow()
{ }

void TfrmSetup::tabStintsShow()
{ }

// Here the box leads: its state is written to the main window's item, and toggleMenuItem is then
// called for that item, because setChecked by itself does not trigger it.
void TfrmSetup::ckF4TowFilterClick()
{
    auto *box = findChild<QCheckBox *>(u"ckF4TowFilter"_s);
    QAction *tow = m_main.menus().item(u"mnuTowFilter"_s);
    if (!box || !tow)
        return;
    tow->setChecked(box->isChecked());
    m_main.toggleMenuItem(tow);
}

// Gives null for a page without a table row. As the window is asked for by name each time, callers
// test the result and hold no pointer between calls.
QWidget *TfrmSetup::reportWindow(const QString &page) const
{
    const ReportsPage *entry = reportsPageNamed(page);
    return entry ? m_main.startupWindow(QString::fromUtf16(entry->form)) : nullptr;
}

// Looks for the action among all descendants of the report window, so it need not be a direct
// child.
QAction *TfrmSetup::reportItem(const QString &page, const QString &item) const
{
    QWidget *window = reportWindow(page);
    return window ? window->findChild<QAction *>(item) : nullptr;
}

// Copies in one direction only, from the report window to the page. It runs after a page's own
// commands, from the report windows' hooks and when the page comes into view, so it must not
// trigger any item itself.
void TfrmSetup::resyncReportPage(const QString &page)
{
    const ReportsPage *entry = reportsPageNamed(page);
    if (!entry)
        return;
    QWidget *window = reportWindow(page);
    for (const ReportsMirror &mirror : entry->mirrors) {
        auto *box = findChild<QCheckBox *>(QString::fromUtf16(mirror.box));
        // Without a report window there is no state to read, and the boxes stay as they are.
        const QAction *item = window ? reportItem(page, QString::fromUtf16(mirror.item)) : nullptr;
        if (!box || !item || !mirror.copiedBack)
            continue;
        // Keeps the toggled signal of the box from going out while its state is merely being
        // copied.
        const QSignalBlocker detached(box);
        box->setChecked(item->isChecked());
    }
    if (page == u"tabF3"_s) {
        if (auto *f3 = qobject_cast<TF3 *>(window))
            m_edtF3LapsToAverage->setText(
                ReportsLapsToAverageText(f3->LapsToAverage, f3->AverageFraction));
        // Called whether or not the cast above succeeded; it tests for the F3 window itself.
        refreshF3Sections();
    }
    // The tow filter is read from the main window's menus, so it is updated even when the F4
    // window does not exist.
    if (page == u"tabF4"_s) {
        auto *tow = findChild<QCheckBox *>(u"ckF4TowFilter"_s);
        const QAction *item = m_main.menus().item(u"mnuTowFilter"_s);
        if (tow && item) {
            const QSignalBlocker detached(tow);
            tow->setChecked(item->isChecked());
        }
    }
    // Rebuilds the name given in buildReports: "tabF1" leads to "btnF1OpenWindow".
    auto *open = findChild<QPushButton *>(u"btn"_s + page.mid(3) + u"OpenWindow"_s);
    // The button disappears while the report is visible and returns when it is hidden or does not
    // exist. The running order page has openFollowsWindow off, so its button is left alone.
    if (open && entry->openFollowsWindow)
        open->setVisible(!window || !window->isVisible());
}

// Triggers the page's open command so that the report ends up on show. A hidden report appears at
// the first trigger; one already visible is hidden by the first and brought back by the second.
void TfrmSetup::openReport(const QString &page)
{
    const ReportsPage *entry = reportsPageNamed(page);
    QAction *command
        = entry ? m_main.menus().item(QString::fromUtf16(entry->openCommand)) : nullptr;
    if (!command)
        return;
    // The command toggles: a window that was up and is now hidden needs a second click.
    command->trigger();
    // Looked up after the first trigger, because the decision depends on what that trigger did to
    // the window.
    QWidget *window = reportWindow(page);
    if (!window || !window->isVisible())
        command->trigger();
}

// The visibility test spares a report already on show from being hidden and shown again. In that
// case the click only resyncs the page.
void TfrmSetup::OpenWindow(const QString &page)
{
    QWidget *window = reportWindow(page);
    if (!window || !window->isVisible())
        openReport(page);
    resyncReportPage(page);
}

// The report is opened first, then its table is brought up to date where needed, and only then is
// it saved.
void TfrmSetup::SaveReportToCSV(const QString &page)
{
    openReport(page);
    // The pit-stop table is rebuilt so that the file holds the stops as they are now.
    if (auto *pitStops = qobject_cast<TfrmPitStopAnalysis *>(reportWindow(page)))
        pitStops->RefreshPitStops();
    if (QAction *item = reportItem(page, u"mnuSaveCSV"_s))
        item->trigger();
    // The report is normally visible by now, so this also hides the page's Open Window button.
    resyncReportPage(page);
}

void TfrmSetup::copyReportToClipboard(const QString &page)
{
    const ReportsPage *entry = reportsPageNamed(page);
    // Tested before openReport, so a page without a copy item does not bring its report up for
    // nothing.
    if (!entry || QStringView(entry->copyItem).isEmpty())
        return;
    openReport(page);
    if (QAction *item = reportItem(page, QString::fromUtf16(entry->copyItem)))
        item->trigger();
    resyncReportPage(page);
}

// Unlike Save CSV and Copy, this does not open the report. The item is triggered even while the
// window is hidden, provided the window exists.
void TfrmSetup::PrintReport(const QString &page)
{
    if (QAction *item = reportItem(page, u"mnuPrint"_s))
        item->trigger();
}

// Uses the font item named in the table, because the running order window names its item
// differently from the rest. The report is not opened, and no box needs a resync.
void TfrmSetup::setFont(const QString &page)
{
    const ReportsPage *entry = reportsPageNamed(page);
    if (!entry)
        return;
    if (QAction *item = reportItem(page, QString::fromUtf16(entry->fontItem)))
        item->trigger();
}

} // namespace vantrel
