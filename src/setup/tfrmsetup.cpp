/*
 * Builds the setup window and moves values between its edits and the settings, session model and
 * menu items that own them. Construction lays out the tabs in a fixed order, FormCreate puts them
 * in their start state, and showing the window runs RefreshSettings to read the owners back.
 * Values return by two paths: FieldChanged handles one edit as it is left, while ApplySettings
 * stores the edits together, switches the connection and saves the program settings. Text that
 * cannot be read leaves the stored value alone on both paths. Model values shared with the input
 * are read and written under InputLock.
 */
#include "setup/tfrmsetup.h"

#include "analysis/setup/setupfields.h"
#include "feed/inputthread.h"
#include "model/lapdeltas.h"
#include "model/lapstogo.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/resultscolumns.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/windowregistry.h"
#include "setup/setupcontrols.h"
#include "setup/setupdatabase.h"
#include "setup/setupgraphing.h"
#include "setup/setuppostpit.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One row of a tab table. The name becomes the page's object name, by which setupPage and
// mainPageShow recognise it, so changing one means changing those lookups too; the caption is only
// what the tab shows.
struct SetupPage
{
    const char16_t *name;
    const char16_t *caption;
};

// The tabs in their order; each later tab fills its own page.
constexpr SetupPage SetupMainPages[] = {
    {u"tabGeneral", u"General"},
    {u"tabResults", u"Session Results"},
    {u"tabLiveSections", u"Live Sections"},
    {u"tabPitStops", u"Pit Stops"},
    {u"tabGraphing", u"Graphing"},
    {u"tabTrackmap", u"Track map"},
    {u"tabTrackEditor", u"Track Editor"},
    {u"tabReports", u"Reports"},
    {u"tabDatabase", u"Database"},
    {u"tabGPSMap", u"GPS Map"},
};

// FormCreate takes the last two of these out of the tab bar again, so they are built but not
// offered.
constexpr SetupPage SetupReportPages[] = {
    {u"tabF1", u"F1 - Best Splits"},
    {u"tabF2", u"F2 - Best Traps"},
    {u"tabF3", u"F3 - Lap Times"},
    {u"tabF4", u"F4 - Best Laps"},
    {u"tabF6", u"F6 - Timecards"},
    {u"tabF8", u"F8 - Lap Chart"},
    {u"tabF9", u"F9 - Running Order"},
    {u"tabRI2", u"RI2 - Pit Stop Report"},
    {u"tabDriverPerformance", u"Driver Performance"},
    {u"tabStints", u"Stints"},
};

constexpr SetupPage SetupDatabasePages[] = {
    {u"tabTables", u"Tables"},
    {u"tabCustomQuery", u"Custom"},
};

// Builds a tab control with one empty, named page per table row. The pages start without a parent
// and addTab hands them to the control, which then owns them. The count is passed along because
// the array arrives as a bare pointer.
QTabWidget *setupPageControl(QWidget *parent, const QString &name, const SetupPage *pages,
    size_t count)
{
    auto *tabs = new QTabWidget(parent);
    tabs->setObjectName(name);
    for (size_t i = 0; i < count; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromUtf16(pages[i].name));
        tabs->addTab(page, QString::fromUtf16(pages[i].caption));
    }
    return tabs;
}

// Searches only the pages that are in the tab bar now, so a page taken out by setupHidePage gives
// null here although findChild would still reach it. That makes hiding the same page twice
// harmless, which FormCreate needs because it runs again on every reload.
QWidget *setupPage(QTabWidget *tabs, const QString &name)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->objectName() == name)
            return tabs->widget(i);
    }
    return nullptr;
}

// A hidden page leaves the tab bar and stays a child of the page control (its controls keep
// their names). Hiding the tab instead breaks a bar that scrolls: it takes the end of the tabs
// from its last tab, shown or not, and pushes the tabs off to the right when one is chosen.
void setupHidePage(QTabWidget *tabs, const QString &name)
{
    if (QWidget *page = setupPage(tabs, name))
        tabs->removeTab(tabs->indexOf(page));
}

// The edits that sit on other tabs but are read by Apply and the resync; those tabs lay out
// the rest of their controls.
struct SetupSharedEdit
{
    // Must be the name of a page in SetupMainPages that is still in the tab bar, because
    // buildSharedEdits looks it up there and puts a form on it.
    const char16_t *page;
    const char16_t *name;
    const char16_t *caption;
    const char16_t *unitLabel = nullptr; // a label beside the edit that names its unit
};

constexpr SetupSharedEdit SetupSharedEdits[] = {
    {u"tabPitStops", u"edtPitStopDigits", u"Pit Stop Digits"},
    {u"tabPitStops", u"edtPitStopRange", u"Pit Stop Range (seconds)"},
    {u"tabPitStops", u"edtFuelFlowRate", u"Fuel Flow Rate", u"labFuelFlowRateUnits"},
    {u"tabTrackmap", u"edtPitStopTime", u"Pit Stop Time (seconds)"},
    {u"tabTrackEditor", u"edtMaxTrackTime", u"Max Track Time (seconds)"},
};

// The edits whose leaving validates them.
constexpr const char16_t *SetupCheckedEdits[] = {u"edtLapsToAverage", u"edtMaxLapTime",
    u"edtTowThreshold", u"edtPaceThreshold", u"edtReportDigits", u"edtBrakeThreshold",
    u"edtThrottleThreshold", u"edtSteeringThreshold", u"edtResultsDigits", u"edtHoldTime",
    u"edtLiveSectionDigits", u"edtPitStopDigits", u"edtTopLaps"};

const QColor SetupErrorColor = QColor(Qt::red);

} // namespace

// Qt::Window makes this a window of its own even though it has an owner. The constructor only
// builds the controls; FormCreate has to follow, as the registered factory does, to set the start
// state.
TfrmSetup::TfrmSetup(TfrmMain &main, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_main(main)
    , m_mirror(this)
{
    setObjectName(u"frmSetup"_s);
    setWindowTitle(u"Setup"_s);
    resize(815, 583);
    buildPages();
}

// The order matters. The page controls come first because the builders look pages up in them, and
// buildSharedEdits comes before buildTrackRecord, which adds to its forms and looks for one of its
// edits. Connections by name come after the builders, since findChild sees only controls that
// already exist.
void TfrmSetup::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    m_pgMain = setupPageControl(
        this, u"pgMain"_s, SetupMainPages, std::size(SetupMainPages));
    // The stretch of 1 gives the tabs the spare height; the status bar, added last, keeps its own
    // height below them.
    layout->addWidget(m_pgMain, 1);

    QWidget *reports = setupPage(m_pgMain, u"tabReports"_s);
    m_pgReports = setupPageControl(
        reports, u"pgReports"_s, SetupReportPages, std::size(SetupReportPages));
    // Ten report tabs may not fit the width; with scroll buttons the bar scrolls instead of
    // forcing the window wider.
    m_pgReports->setUsesScrollButtons(true);
    (new QVBoxLayout(reports))->addWidget(m_pgReports);

    QWidget *database = setupPage(m_pgMain, u"tabDatabase"_s);
    QTabWidget *tables = setupPageControl(
        database, u"pgDatabaseTables"_s, SetupDatabasePages, std::size(SetupDatabasePages));
    (new QVBoxLayout(database))->addWidget(tables);
    m_database = new SetupDatabaseTab(*this, m_main, database, tables);
    QWidget *graphing = setupPage(m_pgMain, u"tabGraphing"_s);
    m_pgMain->setTabToolTip(m_pgMain->indexOf(graphing), u"Graph settings."_s);
    m_graphing = new SetupGraphingTab(m_main, graphing);

    buildGeneral(setupPage(m_pgMain, u"tabGeneral"_s));
    buildResults(setupPage(m_pgMain, u"tabResults"_s));
    buildLiveSections(setupPage(m_pgMain, u"tabLiveSections"_s));
    buildTimeCardSections(setupPage(m_pgReports, u"tabF6"_s));
    buildReports();
    buildSharedEdits();
    buildTrackMapTab();
    buildGpsMapTab();
    buildTrackRecord();
    buildTrackEditor();
    buildFuelEconomy();
    buildPitStopSettings();
    buildStatusBar();
    layout->addWidget(m_statusBar);

    for (const char16_t *name : SetupCheckedEdits) {
        if (auto *edit = findChild<QLineEdit *>(QString::fromUtf16(name)))
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] { FieldChanged(edit); });
    }
    // This edit is not in SetupCheckedEdits: leaving it runs the whole of ApplySettings, including
    // the connection switch and the saving of the settings.
    if (auto *pitStopTime = findChild<QLineEdit *>(u"edtPitStopTime"_s))
        connect(pitStopTime, &QLineEdit::editingFinished, this, &TfrmSetup::ApplySettings);

    // Connected only after the tabs are filled, because adding the first page to an empty control
    // already emits currentChanged and would run the show steps on half-built pages.
    connect(m_pgMain, &QTabWidget::currentChanged, this, [this] {
        pageChanged(m_pgMain);
        mainPageShow();
    });
    connect(m_pgReports, &QTabWidget::currentChanged, this, [this] { pageChanged(m_pgReports); });
}

// The edit has no validator, so it accepts any text; checking is left to FieldChanged and
// ApplySettings. Both find it by the object name given here. It has no parent until a layout takes
// it over.
QLineEdit *TfrmSetup::numericEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaximumWidth(110);
    return edit;
}

void TfrmSetup::buildSharedEdits()
{
    QHash<QString, QFormLayout *> forms;
    for (const SetupSharedEdit &shared : SetupSharedEdits) {
        const QString pageName = QString::fromUtf16(shared.page);
        // operator[] inserts a null entry for a page not met before, and the reference lets the
        // new form be stored straight into the hash. The three tabPitStops rows thus share the
        // form made for the first of them, and the five edits end up on three forms.
        QFormLayout *&form = forms[pageName];
        if (!form) {
            QWidget *page = setupPage(m_pgMain, pageName);
            form = new QFormLayout(page);
        }
        QLineEdit *edit = numericEdit(QString::fromUtf16(shared.name));
        if (!shared.unitLabel) {
            form->addRow(QString::fromUtf16(shared.caption), edit);
            continue;
        }
        auto *field = new QHBoxLayout;
        field->addWidget(edit);
        auto *unit = new QLabel;
        // refreshNumbers finds the label by this name and writes the unit into it, so it starts
        // out empty.
        unit->setObjectName(QString::fromUtf16(shared.unitLabel));
        field->addWidget(unit);
        // The stretch takes the remaining width and keeps the unit right beside its edit.
        field->addStretch(1);
        form->addRow(QString::fromUtf16(shared.caption), field);
    }
}

void TfrmSetup::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(u"StatusBar"_s);
    m_statusBar->setSizeGripEnabled(false);
    m_labInCount = new QLabel(m_statusBar);
    m_labInCount->setObjectName(u"labInCount"_s);
    m_statusBar->addWidget(m_labInCount, 1);
    // The two panels get the indexes 0 and 1 that setStatusPanel and statusPanel accept.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QLabel(m_statusBar);
        panel->setMinimumWidth(50);
        m_statusBar->addPermanentWidget(panel);
        m_statusPanels.append(panel);
    }
}

// An index without a panel is ignored, so a caller need not know how many there are or whether the
// status bar has been built yet.
void TfrmSetup::setStatusPanel(int panel, const QString &text)
{
    if (panel >= 0 && panel < m_statusPanels.size())
        m_statusPanels.at(panel)->setText(text);
}

QString TfrmSetup::statusPanel(int panel) const
{
    return panel >= 0 && panel < m_statusPanels.size() ? m_statusPanels.at(panel)->text() : QString();
}

void TfrmSetup::pageChanged(QTabWidget *pages)
{
    // A page chosen by FormCreate keeps the caption "Setup".
    if (pages->signalsBlocked() || pages->currentIndex() < 0)
        return;
    // Both page controls come through here, so the last tab chosen in either names the window:
    // picking the lap times report gives "Settings - F3 - Lap Times".
    setWindowTitle(u"Settings - "_s + pages->tabText(pages->currentIndex()));
}

// Pages are told apart by object name, not by index, because taking a page out of the bar can
// shift the indexes. A page that is not named here has no show step.
void TfrmSetup::mainPageShow()
{
    const QWidget *page = m_pgMain->currentWidget();
    const QString name = page ? page->objectName() : QString();
    if (name == u"tabGeneral"_s)
        tabGeneralShow();
    else if (name == u"tabGraphing"_s)
        m_graphing->tabGraphingShow();
    else if (name == u"tabPitStops"_s)
        tabPitStopsShow();
    else if (name == u"tabGPSMap"_s)
        tabGPSMapShow();
}

QString TfrmSetup::addressListFile() const
{
    return QDir(DataFolder()).filePath(u"ServerAddress.txt"_s);
}

// Runs after construction and again on each layout reload, so its steps have to stand being
// repeated.
void TfrmSetup::FormCreate()
{
    setupHidePage(m_pgReports, u"tabDriverPerformance"_s);
    setupHidePage(m_pgReports, u"tabStints"_s);
    setupHidePage(m_pgMain, u"tabGPSMap"_s);
    if (QWidget *gps = setupPage(m_pgMain, u"tabGPSMap"_s))
        gps->hide();
    m_btnLaunchTS->setVisible(true);
    m_btnLaunchTS->setText(u"Tavrin"_s);
    if (QFileInfo::exists(addressListFile())) {
        // Clearing and refilling the box also replaces the text in its edit field, so what was
        // typed is kept aside and put back once the list is in. Without an address file the box is
        // not touched.
        const QString typed = m_edtAddress->currentText();
        m_edtAddress->clear();
        m_edtAddress->addItems(ReadAddressListFile(addressListFile()));
        m_edtAddress->setEditText(typed);
    }
    // With signals blocked, the choice of General runs neither the caption change nor the page's
    // show step; showEvent runs that step when the window next appears.
    const QSignalBlocker blocker(m_pgMain);
    m_pgMain->setCurrentIndex(0);
}

void TfrmSetup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked up at each showing, so the button is enabled only while that window is there to be
    // opened.
    m_btnLaunchTS->setEnabled(m_main.startupWindow(u"frmTavrinModule"_s) != nullptr);
    RefreshSettings();
    mainPageShow();
}

void TfrmSetup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance on minimising, and must not
    // move the focus. Only a hide by the program activates the main window, and only if that is
    // still visible.
    if (!event->spontaneous() && m_main.isVisible())
        m_main.activateWindow();
}

void TfrmSetup::keyPressEvent(QKeyEvent *event)
{
    // No default button: Enter belongs to the edit that has it; Esc puts the window away.
    if (event->key() == Qt::Key_Escape) {
        // This counts as a hide by the program, so hideEvent passes the focus to the main window.
        // The window and its contents stay alive for the next showing.
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Like metric() and decimals(), this takes InputLock itself, so callers fetch the value before
// they take the lock. A unit below 1 is raised to 1, so that 0 becomes 1 and 1000 stays 1000; the
// conversions to and from seconds never get a zero or negative unit.
int32_t TfrmSetup::timeUnit()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    const int32_t unit = m_main.session().model().LiveSessionInfo.TimeUnit;
    return unit < 1 ? 1 : unit;
}

bool TfrmSetup::metric()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_main.session().model().LiveSessionInfo.Metric;
}

int32_t TfrmSetup::decimals()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_main.session().model().LiveSessionInfo.Decimals;
}

// --- Resync --------------------------------------------------------------------------------------

void TfrmSetup::RefreshSettings()
{
    ProgramSettings &settings = m_main.settings();
    m_edtLogPath->setText(settings.LogFolder);
    m_edtDatabasePath->setText(settings.DatabaseFolder);
    // Without an input thread there is nothing to read back, and the address and port edits keep
    // their text.
    if (TInputThread *intake = m_main.session().inputThread()) {
        m_edtAddress->setEditText(intake->socketAddr());
        m_edtPort->setText(intake->socketPort());
    }
    refreshSwatches();
    refreshNumbers();
    {
        // setText emits textChanged even when the program calls it. Blocking the signals here and
        // for the session filter keeps the reading back from being taken for the user's typing.
        const QSignalBlocker rows(m_edtRowsToShade);
        m_edtRowsToShade->setText(QString::number(settings.RowsToShade));
    }
    {
        const QSignalBlocker filter(m_edtSessionFilter);
        m_edtSessionFilter->setText(settings.SessionFilter);
    }
    m_edtHighlightCar->setText(settings.TeamCars);
    refreshResultsLists();
    m_mirror.load();
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const QSignalBlocker blocker(m_ckCustomT);
        // The box is checked exactly when a replacement record is held. Two empty answers to the
        // Custom $T questions therefore show as unchecked after the next refresh.
        m_ckCustomT->setChecked(!m_main.session().model().SuppliedTrackDefinition.isEmpty());
    }
    // Telemetry columns are not offered; the item stays for the saved check states.
    {
        const QSignalBlocker blocker(m_ckTelemetryFields);
        m_ckTelemetryFields->setChecked(false);
    }
    m_ckTelemetryFields->hide();
    refreshFontSamples();
    refreshPitStopSettings();
    refreshTrackMapTab();
}

void TfrmSetup::refreshFontSamples()
{
    MainWindowUi &ui = m_main.ui();
    const auto sample = [](QLabel *label, const QFont &font, const QColor &background) {
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, background);
        // Picks the text colour that can be read on the background. Lightness runs from 0 to 255:
        // a background at 40 gets white text, one at 128 or above gets black.
        palette.setColor(
            QPalette::WindowText, background.lightness() < 128 ? Qt::white : Qt::black);
        label->setPalette(palette);
    };
    sample(m_labResultsFont, ui.pnlSessionResults->font(),
        toQColor(m_main.settings().Colors.Application));
    QTableView *live = ui.sgdLiveSections;
    // This sample copies the table's present font and base colour, while the results sample above
    // takes its background from the stored application colour.
    sample(m_labLiveSectionsFont, live->font(), live->palette().color(QPalette::Base));
}

void TfrmSetup::refreshNumbers()
{
    ProgramSettings &settings = m_main.settings();
    // Both calls take InputLock, so they come before the locked block below.
    const int32_t unit = timeUnit();
    const int32_t places = decimals();
    int32_t lapsToAverage = 0;
    bool metric = false;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        lapsToAverage = m_main.session().model().LapsToAverage;
        metric = m_main.session().model().LiveSessionInfo.Metric;
    }
    // An edit that does not exist is passed over, so the list can name controls without checking
    // for their pages.
    const auto set = [this](const QString &name, const QString &text) {
        if (auto *edit = findChild<QLineEdit *>(name))
            edit->setText(text);
    };
    set(u"edtResultsDigits"_s, QString::number(settings.ResultsDigits));
    set(u"edtLiveSectionDigits"_s, QString::number(settings.LiveSectionsDigits));
    set(u"edtReportDigits"_s, QString::number(settings.ReportDigits));
    set(u"edtPitStopDigits"_s, QString::number(settings.PitStopDigits));
    set(u"edtLapsToAverage"_s, QString::number(lapsToAverage));
    set(u"edtHoldTime"_s, SetupSecondsText(settings.HoldTime, unit, 1));
    set(u"edtMaxLapTime"_s, SetupSecondsText(settings.MaxLapTime, unit, places));
    set(u"edtTowThreshold"_s, SetupSecondsText(settings.TowThreshold, unit, places));
    set(u"edtPitStopTime"_s, SetupSecondsText(settings.PitStopTime, unit, places));
    set(u"edtPitStopRange"_s, SetupSecondsText(settings.PitStopRange, unit, places));
    set(u"edtFuelFlowRate"_s, FuelFlowRateText(settings.FuelFlowRate, metric));
    // Inside this if, unit is the label and hides the time unit of the same name above.
    if (auto *unit = findChild<QLabel *>(u"labFuelFlowRateUnits"_s))
        unit->setText(metric ? u"L/s"_s : u"gal/s"_s);
    for (const QString &name : {u"edtPaceThreshold"_s, u"edtBrakeThreshold"_s,
             u"edtThrottleThreshold"_s, u"edtSteeringThreshold"_s}) {
        // These four edits get no value here and are hidden again at each refresh.
        if (auto *edit = findChild<QLineEdit *>(name))
            edit->hide();
    }
}

// --- Numeric edits -------------------------------------------------------------------------------

void TfrmSetup::markField(QLineEdit *edit, bool ok, bool leaving)
{
    QPalette palette = edit->palette();
    // Good text leaves a white field after the edit is left, but the window's button colour after
    // Apply. Failed text is red in both cases.
    const QColor normal = leaving ? QColor(Qt::white) : this->palette().color(QPalette::Button);
    palette.setColor(QPalette::Base, ok ? normal : SetupErrorColor);
    edit->setPalette(palette);
}

// Hands the edit's text to store and colours the edit by the answer, so store must return false,
// with nothing written, for text it cannot read. An edit that was not found counts as failed and
// has nothing to colour; ApplySettings ignores the result, so one bad edit does not stop the rest.
bool TfrmSetup::applyField(QLineEdit *edit, const std::function<bool(const QString &)> &store)
{
    if (!edit)
        return false;
    const bool ok = store(edit->text());
    markField(edit, ok, false);
    return ok;
}

void TfrmSetup::FieldChanged(QLineEdit *sender)
{
    if (!sender)
        return;
    // The error colour is cleared before anything is read, so an emptied edit ends up unmarked
    // with its old value still stored.
    markField(sender, true, true);
    const QString text = sender->text();
    if (text.isEmpty())
        return;
    ProgramSettings &settings = m_main.settings();
    const QString name = sender->objectName();
    // Shared by the four digit settings. The setting is written and applied only when the text
    // reads as an integer; otherwise the edit turns red and the setting stays.
    const auto storeDigits = [&](int32_t &target) {
        const std::optional<int32_t> value = ReadSetupInteger(text);
        if (value) {
            target = *value;
            m_main.applySessionSettings();
        }
        markField(sender, value.has_value(), true);
    };
    if (name == u"edtF3LapsToAverage"_s) {
        f3LapsToAverageChanged();
    } else if (name == u"edtLiveSectionDigits"_s) {
        storeDigits(settings.LiveSectionsDigits);
    } else if (name == u"edtReportDigits"_s) {
        storeDigits(settings.ReportDigits);
    } else if (name == u"edtPitStopDigits"_s) {
        storeDigits(settings.PitStopDigits);
    } else if (name == u"edtResultsDigits"_s) {
        storeDigits(settings.ResultsDigits);
    } else if (name == u"edtHoldTime"_s) {
        const std::optional<int32_t> units = ReadSetupSeconds(text, timeUnit());
        if (units)
            settings.HoldTime = *units;
        markField(sender, units.has_value(), true);
    } else if (name == u"edtLapsToAverage"_s) {
        const std::optional<int32_t> laps = ReadSetupInteger(text);
        markField(sender, laps.has_value(), true);
        if (!laps)
            return;
        // Held to the end of the branch, so the competitors cannot change under the loop that
        // recalculates them.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        SessionModel &model = m_main.session().model();
        // Leaving the edit also comes here when nothing was changed; the same number then skips
        // the recalculation of every car.
        if (*laps == model.LapsToAverage)
            return;
        model.LapsToAverage = *laps;
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
            try {
                UpdateLapsToGo(model, model.LiveCompetitors[i], ViewSource::Live);
            } catch (const std::exception &) {
                // One car's projection failing leaves the others to be done.
            }
        }
    } else if (name == u"edtTowThreshold"_s) {
        const int32_t unit = timeUnit();
        if (const std::optional<int32_t> units = ReadSetupSeconds(text, unit)) {
            settings.TowThreshold = *units;
            m_main.applySessionSettings();
            m_main.toggleMenuItem(nullptr);
            return;
        }
        // Unlike the other edits, this one is not turned red: the stored threshold is written back
        // over the bad text and a message explains it.
        sender->setText(SetupSecondsText(settings.TowThreshold, unit, decimals()));
        ShowUserMessage(UserMessageKind::Information,
            u"Error updating TowFlter, reset to original value. Please try again."_s);
    }
}

void TfrmSetup::ApplySettings()
{
    ProgramSettings &settings = m_main.settings();
    // The folders as typed, with the separator that every user of them expects at the end.
    const auto folder = [](const QString &text) {
        // cleanPath drops doubled and trailing separators before one is added, so " /data/logs// "
        // becomes "/data/logs/". Blank text stays empty; without that case it would turn into "/",
        // the root folder.
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? QString() : QDir::cleanPath(trimmed) + u'/';
    };
    settings.LogFolder = folder(m_edtLogPath->text());
    settings.DatabaseFolder = folder(m_edtDatabasePath->text());
    // The folders are copied, changed and set as a whole, so those other than the log folder keep
    // their values.
    LiveSessionFolders folders = m_main.session().folders();
    folders.logFolder = settings.LogFolder;
    m_main.session().setFolders(folders);
    // New session databases go to the new folder from now on, not only after a restart.
    if (!settings.DatabaseFolder.isEmpty())
        m_main.session().database().setDatabaseFolder(settings.DatabaseFolder);

    const int32_t unit = timeUnit();
    // Makes a store function for one integer setting. The inner lambda refers to the setting
    // itself and not to the parameter, so it still works after the outer call has returned, as
    // long as the settings live.
    const auto integer = [](int32_t &target) {
        return [&target](const QString &text) {
            const std::optional<int32_t> value = ReadSetupInteger(text);
            if (value)
                target = *value;
            return value.has_value();
        };
    };
    const auto seconds = [unit](int32_t &target) {
        return [&target, unit](const QString &text) {
            const std::optional<int32_t> value = ReadSetupSeconds(text, unit);
            if (value)
                target = *value;
            return value.has_value();
        };
    };
    const auto edit = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    applyField(edit(u"edtResultsDigits"_s), integer(settings.ResultsDigits));
    applyField(edit(u"edtLiveSectionDigits"_s), integer(settings.LiveSectionsDigits));
    applyField(edit(u"edtReportDigits"_s), integer(settings.ReportDigits));
    applyField(edit(u"edtPitStopDigits"_s), integer(settings.PitStopDigits));
    // The hold time is kept as a floating-point count of time units.
    applyField(edit(u"edtHoldTime"_s), [&settings, unit](const QString &text) {
        // The helper above binds only to int32_t settings, so the hold time needs its own store
        // function around the same parser.
        const std::optional<int32_t> value = ReadSetupSeconds(text, unit);
        if (value)
            settings.HoldTime = *value;
        return value.has_value();
    });
    applyField(edit(u"edtLapsToAverage"_s), [this](const QString &text) {
        const std::optional<int32_t> value = ReadSetupInteger(text);
        if (value) {
            // This value belongs to the session model and not to the program settings, so its
            // store function takes InputLock around the write.
            const QMutexLocker lock(&m_main.session().input().InputLock);
            m_main.session().model().LapsToAverage = *value;
        }
        return value.has_value();
    });
    applyField(edit(u"edtMaxLapTime"_s), seconds(settings.MaxLapTime));
    applyField(edit(u"edtMaxTrackTime"_s), seconds(settings.MaxTrackTime));
    applyField(edit(u"edtPitStopTime"_s), seconds(settings.PitStopTime));
    applyField(edit(u"edtTowThreshold"_s), seconds(settings.TowThreshold));
    // Called once, after all the edits have been read, so the session gets the new values together
    // rather than one at a time.
    m_main.applySessionSettings();

    switchConnection();
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        UpdateAllLapDeltas(m_main.session().model());
    }
    applyAddressList();
    m_main.toggleMenuItem(m_main.menus().item(u"mnuTowFilter"_s));
    // Saving comes last so that the file holds what the steps above stored. An edit that failed
    // does not prevent it; its setting is saved with the old value.
    m_main.saveProgramSettings();
}

// --- Registration --------------------------------------------------------------------------------

void AttachSetup(TfrmMain &main, WindowRegistry &registry)
{
    // The factory runs FormCreate before it hands the window over, so no caller meets it without
    // its start state. The lambda keeps a reference to main, which must therefore outlive the
    // registration.
    registry.registerWindow(u"TfrmSetup"_s, [&main](QWidget *owner) -> QWidget * {
        auto *setup = new TfrmSetup(main, owner);
        setup->FormCreate();
        return setup;
    });
    WindowLayoutHooks layout;
    layout.reload = [](QWidget *window) {
        // The cast gives null for a window of another class, which is then left alone. FormCreate
        // goes first because it refills the address list and keeps the typed text, which
        // RefreshSettings then replaces with the address in use.
        if (auto *setup = qobject_cast<TfrmSetup *>(window)) {
            setup->FormCreate();
            setup->RefreshSettings();
        }
    };
    // The layout goes by the object name that the constructor sets, while the factory above is
    // registered under the class name.
    main.templateWindows().registerLayout(u"frmSetup"_s, std::move(layout));
    AttachPostPitCar(main, registry);
}

} // namespace vantrel

#include "moc_tfrmsetup.cpp"
