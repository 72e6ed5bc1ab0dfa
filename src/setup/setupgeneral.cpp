// The General tab: folders and their Clean commands, the server connection and its address list,
// the display options that mirror the main window's check items, the colour swatches, the
// follow-cars list, the session filter and the decoder's precision switch.

#include "setup/tfrmsetup.h"

#include "analysis/setup/setupfields.h"
#include "feed/inputthread.h"
#include "feed/timegear.h"
#include "feed/timegearsettings.h"
#include "model/sessionparameters.h"
#include "platform/datafolder.h"
#include "platform/systeminfo.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/parametercommands.h"
#include "shell/programlog.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "setup/setupcontrols.h"
#include "store/sessiondatabase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One colour swatch: the colour it shows, how it is used and the main window's command.
struct SetupSwatch
{
    // This becomes the label's object name, and refreshSwatches uses it to find the label's row
    // again, so each name in the table must be unique.
    const char16_t *name;
    const char16_t *caption;
    // A pointer to a member, not a colour: it is applied to the ProgramColors of the settings at
    // each refresh, so the table itself never goes stale.
    TColor ProgramColors::*colour;
    // Chooses which of the label's two handlers receives the command; the other one is not set
    // here, so a swatch answers to one gesture.
    bool doubleClick;
    // A member function pointer, so that a single handler, colorCommand, can serve every row and
    // can also recognise a row by comparing pointers.
    bool (MainFrameCommands::*command)();
    bool refresh; // resync after the dialog, so the swatch shows the choice at once
};

// The swatches appear from top to bottom in this order. A new colour needs only a row here:
// buildGeneral makes its label and refreshSwatches paints it from the same entry.
constexpr SetupSwatch SetupSwatches[] = {
    {u"labTitleColor", u"Column Title Color", &ProgramColors::Title, true,
        &MainFrameCommands::setTitleColor, true},
    {u"labTeamColor", u"Team Color", &ProgramColors::TeamCar, true,
        &MainFrameCommands::SetTeamCarColor, true},
    {u"labHighlightColor", u"Follow Cars Color", &ProgramColors::Highlight, true,
        &MainFrameCommands::setHighlightColor, true},
    {u"labLappedCarColor", u"Lapped Car Color", &ProgramColors::LappedCar, true,
        &MainFrameCommands::SetLappedCarColor, true},
    {u"labAnnouncements", u"Announcements", &ProgramColors::Announcement, true,
        &MainFrameCommands::SetAnnouncementHightlightColor, true},
    {u"labShadeColor", u"Shade Color", &ProgramColors::Shaded, true,
        &MainFrameCommands::setShadeColor, true},
    {u"labSessionBestColor", u"Session Best Color", &ProgramColors::SessionBest, false,
        &MainFrameCommands::SetSessionBestColor, true},
    {u"labPersonalBestColor", u"Personal Best Color", &ProgramColors::PersonalBest, true,
        &MainFrameCommands::SetPersonalBestColor, true},
    {u"labSetBackgroundColor", u"Background color", &ProgramColors::Application, false,
        &MainFrameCommands::SetBackgroundColor, false},
    {u"labFlashColor", u"Flash Color", &ProgramColors::Flash, false,
        &MainFrameCommands::SetFlashColor, true},
};

// A main-window check item that a General box mirrors.
struct SetupGeneralCheck
{
    const char16_t *name;
    const char16_t *caption;
    // The menu item is held by name and resolved through the lookup function that buildGeneral
    // hands to the mirror, so the table needs no pointer to a live action.
    const char16_t *item;
    MirrorForm form;
    // Handed to the mirror as its last argument; Exclude Other Classes is the one row that sets
    // it.
    bool followVisibility;
};

// The boxes are stacked in this order. Lock Docking is the one row with the Click form, the others
// use SetAndApply, so a new row has to pick its form deliberately.
constexpr SetupGeneralCheck SetupGeneralChecks[] = {
    {u"ckMetric", u"Metric", u"mnuMetric", MirrorForm::SetAndApply, false},
    {u"ckGridBorders", u"Grid Borders", u"mnuGridborders", MirrorForm::SetAndApply, false},
    {u"ckShowMinutes", u"m:ss.zzz", u"mnuShowMinutes", MirrorForm::SetAndApply, false},
    {u"ckExcludeOtherClasses", u"Exclude Other Classes", u"mnuExcludeOtherClasses",
        MirrorForm::SetAndApply, true},
    {u"ckShadeRows", u"Shade Rows", u"mnuShadeRows", MirrorForm::SetAndApply, false},
    {u"ckUseAlias", u"Alternate Section Names", u"mnuUseAlternateSectionNames",
        MirrorForm::SetAndApply, false},
    {u"ckSectionRankByPercent", u"Section Rank by %", u"mnuSectionRankByPercent",
        MirrorForm::SetAndApply, false},
    {u"ckDeltaPercentage", u"Delta %", u"mnuDeltaPercentage", MirrorForm::SetAndApply, false},
    {u"ckLockDocking", u"Lock Docking", u"mnuDisableDocking", MirrorForm::Click, false},
};

} // namespace

// Lays the tab out on a grid: files and server across the top, then values, display options and
// colours side by side, then a row of loose check boxes. Widgets come first and the signal
// connections last, so filling in a widget here cannot run a handler that expects the members
// created further down.
void TfrmSetup::buildGeneral(QWidget *page)
{
    auto *columns = new QGridLayout(page);
    // Both lambdas go to the mirror: lookup turns a menu item's name into its action, and apply
    // toggles that action through the main window, so a box takes the same route as the menu.
    const auto lookup = [this](const QString &name) { return m_main.menus().item(name); };
    const auto apply = [this](QAction *item) { m_main.toggleMenuItem(item); };

    // Folders and connection.
    auto *files = new QGroupBox(u"Files and Server"_s);
    auto *filesGrid = new QGridLayout(files);
    m_edtLogPath = setupLineEdit(u"edtLogPath"_s);
    m_edtDatabasePath = setupLineEdit(u"edtDatabasePath"_s);
    QPushButton *btnLogPath = setupButton(u"btnLogPath"_s, u"Browse"_s);
    QPushButton *btnDeleteLogfiles = setupButton(u"btnDeleteLogfiles"_s, u"Clean"_s);
    QPushButton *btnDatabasePath = setupButton(u"btnDatabasePath"_s, u"Browse"_s);
    QPushButton *btnDeleteSessionFiles = setupButton(u"btnDeleteSessionFiles"_s, u"Clean"_s);
    filesGrid->addWidget(setupCaption(u"Log Path"_s, m_edtLogPath), 0, 0);
    filesGrid->addWidget(m_edtLogPath, 0, 1, 1, 3);
    filesGrid->addWidget(btnLogPath, 0, 4);
    filesGrid->addWidget(btnDeleteLogfiles, 0, 5);
    filesGrid->addWidget(setupCaption(u"Database Path"_s, m_edtDatabasePath), 1, 0);
    filesGrid->addWidget(m_edtDatabasePath, 1, 1, 1, 3);
    filesGrid->addWidget(btnDatabasePath, 1, 4);
    filesGrid->addWidget(btnDeleteSessionFiles, 1, 5);

    m_edtAddress = new QComboBox;
    m_edtAddress->setObjectName(u"edtAddress"_s);
    m_edtAddress->setEditable(true);
    m_edtAddress->setInsertPolicy(QComboBox::NoInsert); // the list grows by its own rule
    m_edtAddress->setToolTip(u"Apply to ADD, CTRL+DEL to delete"_s);
    m_edtAddress->installEventFilter(this);
    // The filter sits on the inner line edit as well as on the combo box because, in an editable
    // combo box, the key presses of someone typing are delivered to the line edit.
    m_edtAddress->lineEdit()->installEventFilter(this);
    m_edtPort = setupLineEdit(u"edtPort"_s, 70);
    m_edtPort->setText(u"50003"_s);
    auto *localAddr = new DropDownComboBox;
    m_cbxLocalAddr = localAddr;
    m_cbxLocalAddr->setObjectName(u"cbxLocalAddr"_s);
    m_cbxLocalAddr->setEditable(true);
    m_cbxLocalAddr->setInsertPolicy(QComboBox::NoInsert);
    // The list is rebuilt at each opening, so addresses gained or lost since the last one are
    // reflected. Clearing and refilling would change the current text, so the typed text is put
    // aside and restored, and signals are blocked to keep cbxLocalAddrChange from taking the first
    // entry as the user's choice.
    localAddr->onDropDown = [this] {
        const QString typed = m_cbxLocalAddr->currentText();
        const QSignalBlocker blocker(m_cbxLocalAddr);
        m_cbxLocalAddr->clear();
        m_cbxLocalAddr->addItem(u"0.0.0.0"_s);
        m_cbxLocalAddr->addItems(GetLocalIPAddresses());
        m_cbxLocalAddr->setEditText(typed);
    };
    filesGrid->addWidget(setupCaption(u"T&&S Server IP"_s, m_edtAddress), 2, 0);
    filesGrid->addWidget(m_edtAddress, 2, 1);
    filesGrid->addWidget(setupCaption(u"Port"_s, m_edtPort), 2, 2);
    filesGrid->addWidget(m_edtPort, 2, 3);
    filesGrid->addWidget(setupCaption(u"Use Local IP"_s, m_cbxLocalAddr), 3, 0);
    filesGrid->addWidget(m_cbxLocalAddr, 3, 1);
    QPushButton *btnApply = setupButton(u"btnApply"_s, u"Apply"_s);
    QPushButton *btnResetInput = setupButton(u"btnResetInput"_s, u"Reset Input"_s);
    m_btnLaunchTS = setupButton(u"btnLaunchTS"_s, u"Brask V2.0"_s);
    filesGrid->addWidget(btnApply, 2, 4);
    filesGrid->addWidget(btnResetInput, 2, 5);
    filesGrid->addWidget(m_btnLaunchTS, 3, 5);
    filesGrid->setColumnStretch(1, 1);
    columns->addWidget(files, 0, 0, 1, 3);

    // Times, lists and the filter.
    auto *values = new QGroupBox(u"Values"_s);
    auto *valuesForm = new QGridLayout(values);
    // The order carries meaning: the loop below hides entries by position, from index 4 on. The
    // first four, Laps To Average to Report Digits, are visible; a new visible entry must go
    // before Diff/Pace Threshold and the limit must be raised with it.
    const struct
    {
        const char16_t *name;
        const char16_t *caption;
    } numberEdits[] = {
        {u"edtLapsToAverage", u"Laps To Average"},
        {u"edtMaxLapTime", u"Max LapTime (seconds)"},
        {u"edtTowThreshold", u"Tow Threshold (seconds)"},
        {u"edtReportDigits", u"Report Digits"},
        {u"edtPaceThreshold", u"Diff/Pace Threshold"},
        {u"edtBrakeThreshold", u"Brake Threshold (psi)"},
        {u"edtThrottleThreshold", u"Throttle Threshold"},
        {u"edtSteeringThreshold", u"Steering Threshold"},
    };
    int row = 0;
    for (const auto &number : numberEdits) {
        QLineEdit *edit = setupLineEdit(QString::fromUtf16(number.name), 90);
        QLabel *caption = setupCaption(QString::fromUtf16(number.caption), edit);
        valuesForm->addWidget(caption, row, 0);
        valuesForm->addWidget(edit, row, 1);
        // The telemetry thresholds stay hidden with their captions.
        if (row >= 4) {
            edit->hide();
            caption->hide();
        }
        ++row;
    }
    // The row counter carries on from the loop: after eight entries it is 8, so these three edits
    // take rows 8, 9 and 10.
    m_edtRowsToShade = setupLineEdit(u"edtRowsToShade"_s, 90);
    m_edtHighlightCar = setupLineEdit(u"edtHighlightCar"_s);
    m_edtSessionFilter = setupLineEdit(u"edtSessionFilter"_s, 90);
    valuesForm->addWidget(setupCaption(u"Rows to Group"_s, m_edtRowsToShade), row, 0);
    valuesForm->addWidget(m_edtRowsToShade, row++, 1);
    valuesForm->addWidget(setupCaption(u"Follow Cars"_s, m_edtHighlightCar), row, 0);
    valuesForm->addWidget(m_edtHighlightCar, row++, 1);
    valuesForm->addWidget(setupCaption(u"Session Filter"_s, m_edtSessionFilter), row, 0);
    valuesForm->addWidget(m_edtSessionFilter, row++, 1);
    // By now row is 11, an empty row below the last edit; giving it the stretch makes it absorb
    // the spare height, so the edits stay packed at the top.
    valuesForm->setRowStretch(row, 1);
    columns->addWidget(values, 1, 0, 2, 1);

    // Display options.
    auto *display = new QGroupBox(u"Display"_s);
    auto *displayBox = new QVBoxLayout(display);
    for (const SetupGeneralCheck &check : SetupGeneralChecks) {
        QCheckBox *box = setupCheckBox(
            QString::fromUtf16(check.name), QString::fromUtf16(check.caption));
        displayBox->addWidget(box);
        m_mirror.addCheck(box, lookup, QString::fromUtf16(check.item), check.form, apply,
            check.followVisibility);
    }
    auto *race = new QGroupBox(u"Time/Distance Race"_s);
    race->setObjectName(u"rdoTimeDistance"_s);
    auto *raceBox = new QVBoxLayout(race);
    auto *raceGroup = new QButtonGroup(race);
    const QString raceCaptions[] = {u"Time/Distance Race"_s, u"Timed Race"_s, u"Distance Race"_s};
    // The button ids 0, 1 and 2 run in the same order as the three menu item names given to
    // addRadio below; captions and names must be reordered together.
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(raceCaptions[i]);
        raceGroup->addButton(button, i);
        raceBox->addWidget(button);
    }
    m_mirror.addRadio(raceGroup, lookup,
        {u"mnuTimeDistanceRace"_s, u"mnuTimedRace"_s, u"mnuDistanceRace"_s});
    displayBox->addWidget(race);
    displayBox->addStretch(1);
    columns->addWidget(display, 1, 1, 2, 1);

    // Colours.
    auto *colours = new QGroupBox(u"Colors"_s);
    auto *coloursBox = new QVBoxLayout(colours);
    for (const SetupSwatch &swatch : SetupSwatches) {
        auto *label = new SwatchLabel(QString::fromUtf16(swatch.caption));
        label->setObjectName(QString::fromUtf16(swatch.name));
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Box);
        label->setMargin(3);
        // The command and the refresh flag are copied into the lambda, so the stored handler does
        // not depend on the loop variable.
        const auto run = [this, command = swatch.command, refresh = swatch.refresh] {
            colorCommand(command, refresh);
        };
        (swatch.doubleClick ? label->onDoubleClick : label->onClick) = run;
        coloursBox->addWidget(label);
        // Kept in a list so that refreshSwatches can go over the labels without searching the
        // widget tree.
        m_swatches.append(label);
    }
    coloursBox->addStretch(1);
    columns->addWidget(colours, 1, 2, 2, 1);

    // The decoder and the bridge.
    auto *other = new QHBoxLayout;
    QCheckBox *ckDontLogTelemetry = setupCheckBox(u"ckDontLogTelemetry"_s, u"Don't Log Telemetry"_s);
    QCheckBox *ckDoubleBuffered = setupCheckBox(u"ckDoubleBuffered"_s, u"Double Buffer"_s);
    m_ck01ms = setupCheckBox(u"ck01ms"_s, u"0.1 ms precision"_s);
    other->addWidget(ckDontLogTelemetry);
    other->addWidget(ckDoubleBuffered);
    other->addWidget(m_ck01ms);
    other->addStretch(1);
    columns->addLayout(other, 3, 0, 1, 3);
    columns->setRowStretch(2, 1);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    columns->setColumnStretch(2, 1);

    connect(btnLogPath, &QPushButton::clicked, this, [this] {
        browseFolder(m_edtLogPath, u"Directory to save Log (*.log) file"_s);
    });
    connect(btnDatabasePath, &QPushButton::clicked, this, [this] {
        browseFolder(m_edtDatabasePath, u"Directory to save Database (*.db) file"_s);
    });
    connect(btnDeleteLogfiles, &QPushButton::clicked, this, &TfrmSetup::DeleteLogfiles);
    connect(btnDeleteSessionFiles, &QPushButton::clicked, this,
        &TfrmSetup::btnDeleteSessionFilesClick);
    // editingFinished comes on Enter or when the focus leaves, not for each key, so a half-typed
    // address does not make the program switch servers. The port edit below follows the same rule.
    connect(m_edtAddress->lineEdit(), &QLineEdit::editingFinished, this,
        &TfrmSetup::UpdateConnectionSettings);
    connect(m_edtPort, &QLineEdit::editingFinished, this, &TfrmSetup::UpdateConnectionSettings);
    // Unlike the server address, this signal comes with every change of the text, so
    // cbxLocalAddrChange has to cope with incomplete addresses.
    connect(m_cbxLocalAddr, &QComboBox::currentTextChanged, this, &TfrmSetup::cbxLocalAddrChange);
    connect(btnApply, &QPushButton::clicked, this, &TfrmSetup::ApplySettings);
    connect(btnResetInput, &QPushButton::clicked, this, &TfrmSetup::btnResetInputClick);
    connect(m_btnLaunchTS, &QPushButton::clicked, this, &TfrmSetup::btnLaunchTSClick);
    connect(m_edtRowsToShade, &QLineEdit::textChanged, this, &TfrmSetup::UpdateRowsToShade);
    connect(m_edtHighlightCar, &QLineEdit::editingFinished, this, &TfrmSetup::setHighlightCar);
    connect(m_edtSessionFilter, &QLineEdit::textChanged, this, &TfrmSetup::edtSessionFilterChange);
    // toggled is also emitted when code changes the box, which is why tabGeneralShow blocks
    // signals while it sets the state.
    connect(m_ck01ms, &QCheckBox::toggled, this, &TfrmSetup::ck01msClick);
    // Qt draws every widget double-buffered: the box is kept for the settings it stands for.
    connect(ckDoubleBuffered, &QCheckBox::toggled, this,
        [this](bool checked) { m_main.settings().Doublebuffered = checked; });
}

// Repaints each swatch from the colours now in the settings, pairing label and table row by object
// name. It only reads the settings, so it can be called as often as needed.
void TfrmSetup::refreshSwatches()
{
    const ProgramColors &colours = m_main.settings().Colors;
    for (SwatchLabel *label : std::as_const(m_swatches)) {
        for (const SetupSwatch &swatch : SetupSwatches) {
            if (label->objectName() != QString::fromUtf16(swatch.name))
                continue;
            const TColor background = colours.*swatch.colour;
            QPalette palette = label->palette();
            // The text colour is worked out from the new background and the text colour the label
            // has at the moment, so that the caption can be read on the colour it names.
            const TColor text = SwatchTextColor(
                background, fromQColor(palette.color(QPalette::WindowText)));
            palette.setColor(QPalette::Window, toQColor(background));
            palette.setColor(QPalette::WindowText, toQColor(text));
            label->setPalette(palette);
        }
    }
    // The announcements swatch also previews the font, taken from the main window's list, which is
    // where colorCommand stores the chosen one.
    if (auto *announcements = findChild<QLabel *>(u"labAnnouncements"_s))
        announcements->setFont(m_main.ui().lstAnnouncements->font());
}

// Runs a swatch's command on the main window's frame commands, then resyncs this window if the row
// asks for it. The refresh comes last so that it also covers a font chosen in between.
void TfrmSetup::colorCommand(bool (MainFrameCommands::*command)(), bool refresh)
{
    MainFrameCommands &frame = m_main.frameCommands();
    (frame.*command)();
    // Announcements have a font as well as a colour. The font question follows the colour command
    // whatever that returned; an empty answer leaves the list's font as it is.
    if (command == &MainFrameCommands::SetAnnouncementHightlightColor) {
        QListWidget *list = m_main.ui().lstAnnouncements;
        if (const std::optional<QFont> font = AskFont({QString(), list->font(), this}))
            list->setFont(*font);
    }
    if (refresh)
        RefreshSettings();
}

void TfrmSetup::browseFolder(QLineEdit *edit, const QString &title)
{
    // The dialog starts from the folder in the edit, and cancelling leaves the edit untouched.
    // cleanPath drops a trailing separator, so exactly one is added back to an ordinary folder:
    // data//logs and data/logs/ both end as data/logs/.
    if (const std::optional<QString> chosen = AskFolder({title, edit->text()}))
        edit->setText(QDir::cleanPath(*chosen) + u'/');
}

// --- Connection -------------------------------------------------------------------------------

void TfrmSetup::switchConnection()
{
    // Without an input thread there is no connection to switch, and nothing is saved either.
    TInputThread *intake = m_main.session().inputThread();
    if (!intake)
        return;
    const QString address = m_edtAddress->currentText();
    const QString port = m_edtPort->text();
    // Address and port must both match for the call to do nothing. This lets the editingFinished
    // handlers fire each time the focus leaves a box without disturbing a connection that has not
    // changed.
    if (address == intake->socketAddr() && port == intake->socketPort())
        return;
    if (!intake->SwitchServer(ProgramSettingsSaveFile(SettingsBasePath()), address, port))
        ShowUserMessage(UserMessageKind::Error, u"Server address not saved."_s);
}

// Merges the typed address into the drop-down list by the rule in UpdateAddressList and writes the
// result to the address list file.
void TfrmSetup::applyAddressList()
{
    QStringList items;
    for (int i = 0; i < m_edtAddress->count(); ++i)
        items.append(m_edtAddress->itemText(i));
    const QString typed = m_edtAddress->currentText();
    const QStringList updated = UpdateAddressList(items, typed);
    // The box is rebuilt only when the list really changed. Clearing it would lose the typed text,
    // so that is set again, with signals blocked during the swap.
    if (updated != items) {
        const QSignalBlocker blocker(m_edtAddress);
        m_edtAddress->clear();
        m_edtAddress->addItems(updated);
        m_edtAddress->setEditText(typed);
    }
    // Written even when the merge changed nothing: Ctrl+Del removes an entry from the box alone,
    // and the comparison above cannot see that, so this save is what carries the removal to the
    // file.
    if (!SaveAddressListFile(addressListFile(), updated))
        ShowUserMessage(
            UserMessageKind::Error, u"Cannot write "_s + QDir::toNativeSeparators(addressListFile()));
}

// Handles the end of editing in the address and port boxes. An empty address is ignored, so
// clearing the box does not drop the connection.
void TfrmSetup::UpdateConnectionSettings()
{
    TInputThread *intake = m_main.session().inputThread();
    if (m_edtAddress->currentText().isEmpty() || !intake)
        return;
    switchConnection();
    applyAddressList();
    // This must come after both calls, which read the typed text from the box. From here on the
    // box shows the address the input thread holds, even if it differs from what was typed.
    m_edtAddress->setEditText(intake->socketAddr());
}

// Returning true swallows the event, false lets the watched widget handle it. The double click and
// Ctrl+Del are swallowed; the mouse release falls through, so the lists still process their own
// clicks.
bool TfrmSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edtAverageLapTime && event->type() == QEvent::MouseButtonDblClick) {
        edtAverageLapTimeDblClick();
        return true;
    }
    // A click anywhere in a column list, on an item or not, sets that list's hint.
    if (event->type() == QEvent::MouseButtonRelease) {
        // The viewport is compared because a list widget receives its mouse events there, not on
        // itself. The null check covers events that arrive before the lists have been created.
        for (QListWidget *list : {m_lbxFields, m_lbxSelected}) {
            if (list && watched == list->viewport())
                UpdateHint(list);
        }
    }
    // Ctrl+Del in the address box takes the typed address off the list; the file keeps it
    // until the next save.
    if ((watched == m_edtAddress || watched == m_edtAddress->lineEdit())
        && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier)) {
            // The result is -1 when the typed address is not in the list; then nothing is removed.
            const int index = m_edtAddress->findText(m_edtAddress->currentText());
            if (index >= 0) {
                // Removing the current item changes the text in the box, so it is saved first and
                // put back, leaving the address ready to be applied again.
                const QString typed = m_edtAddress->currentText();
                m_edtAddress->removeItem(index);
                m_edtAddress->setEditText(typed);
            }
            // Taken even when no entry matched, as the line edit would otherwise act on Ctrl+Del
            // itself and delete part of the text.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs at every keystroke, so most texts seen here may be unfinished. They are dropped silently,
// and the input thread keeps its earlier local address until the text is one this machine has.
void TfrmSetup::cbxLocalAddrChange(const QString &text)
{
    TInputThread *intake = m_main.session().inputThread();
    const QString address = text.trimmed();
    if (!intake || address.isEmpty())
        return;
    // Only an address of this machine can be bound; anything else is left for the user to fix.
    if (address != u"0.0.0.0"_s && !GetLocalIPAddresses().contains(address))
        return;
    intake->setLocalAddr(address);
}

void TfrmSetup::btnResetInputClick()
{
    LiveSession &session = m_main.session();
    // Both resets happen under one hold of InputLock, so other code that takes the lock sees the
    // buffer and the decoder's count either both as they were or both cleared.
    const QMutexLocker lock(&session.input().InputLock);
    session.input().InputBuffer.clear();
    session.decoder().InCount = 0;
}

void TfrmSetup::btnLaunchTSClick()
{
    QWidget *bridge = m_main.startupWindow(u"frmTavrinModule"_s);
    if (!bridge)
        return;
    // Qt hides a window when its flags change, so show has to come after this line, even if the
    // window was already visible.
    bridge->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    bridge->show();
    bridge->raise();
}

// --- Clean ----------------------------------------------------------------------------------

QStringList TfrmSetup::openFiles()
{
    // A file deleted while it is open is written on until the program ends and is then lost:
    // every database (with its write-ahead files) and every log the program writes stays.
    LiveSession &session = m_main.session();
    QStringList files;
    for (const QString &database :
        {session.database().fileName(), session.database().weatherFileName()}) {
        // A database x.db contributes three names: x.db, x.db-wal and x.db-shm. An empty name is
        // skipped, as it would otherwise add bare suffixes to the list.
        if (!database.isEmpty())
            files << database << database + u"-wal"_s << database + u"-shm"_s;
    }
    if (SessionLog *log = session.sessionLog())
        files.append(log->SessionLogFileName());
    files.append(m_main.programLog().fileName());
    // The hook is optional; when set, it adds the files the bridge has open.
    if (const auto &bridge = m_main.hooks().bridgeOpenFiles)
        files.append(bridge(m_main));
    return files;
}

// Asks, then deletes the folder's files that have one of the suffixes. The folder is listed twice:
// once without the open files, for the count and as the list of what may be deleted, and once in
// full, so that the files left behind can be reported.
void TfrmSetup::cleanFiles(
    const QString &question, const QString &folder, const QStringList &suffixes)
{
    const QStringList files = FilesToClean(folder, suffixes, openFiles());
    const QString count = files.size() == 1 ? u"1 file"_s : QString::number(files.size()) + u" files"_s;
    // No is the preselected answer, and anything other than Yes ends here with nothing deleted.
    if (AskQuestion({question + u"\n\n"_s + count + u" will be deleted."_s, QuestionButtons::YesNo,
            QuestionAnswer::No})
        != QuestionAnswer::Yes)
        return;
    // A file in use is left where it is and reported as one that could not be deleted. The
    // caption shows one file at a time: the ones left are listed together at the end.
    QStringList kept;
    // With five matching files, one of them open, the question says 4 files, this loop visits all
    // five and the open one is reported. A file that appeared while the question was on screen is
    // not in the first list, so it is kept and reported too.
    for (const QString &file : FilesToClean(folder, suffixes, {})) {
        const QString shown = QDir::toNativeSeparators(file);
        // The membership test comes first, so remove is not even tried on a file outside the
        // confirmed list. A failed remove counts as not deleted, just like a file in use.
        const bool deleted = files.contains(file) && QFile::remove(file);
        setWindowTitle((deleted ? u"Deleted: "_s : u"Not Deleted: "_s) + shown);
        if (!deleted)
            kept << u"Not Deleted: "_s + shown;
    }
    if (!kept.isEmpty())
        ShowUserMessage(UserMessageKind::Information, kept.join(u'\n'));
}

void TfrmSetup::DeleteLogfiles()
{
    // The folder is the text now in the edit, so a path just browsed to is the one cleaned,
    // whether or not it has been applied.
    cleanFiles(u"Delete old replay files (*.log)?"_s, m_edtLogPath->text(), {u".log"_s});
}

void TfrmSetup::btnDeleteSessionFilesClick()
{
    cleanFiles(u"Delete old Session files (*.db, *.bin)?"_s, m_edtDatabasePath->text(),
        {u".db"_s, u".bin"_s});
}

// --- Values ---------------------------------------------------------------------------------

void TfrmSetup::setHighlightCar()
{
    // The text is stored before the command runs, so the command finds the new list in the
    // settings.
    m_main.settings().TeamCars = m_edtHighlightCar->text();
    m_main.frameCommands().setTeamCar(false);
}

// Runs at every keystroke. The trimmed text is converted once and the same result goes to the
// settings and to the live session, so the two cannot disagree; SetSessionCode follows when both
// hold the new filter.
void TfrmSetup::edtSessionFilterChange()
{
    const QString filter = SessionFilterFromInput(m_edtSessionFilter->text().trimmed());
    m_main.settings().SessionFilter = filter;
    m_main.session().setSessionFilter(filter);
    m_main.parameterCommands().SetSessionCode(false);
}

void TfrmSetup::UpdateRowsToShade()
{
    // Text that yields no number leaves the previous setting in place, so the value is not lost
    // while the user is in the middle of retyping it.
    if (const std::optional<int32_t> rows = RowsToShadeFromText(m_edtRowsToShade->text()))
        m_main.settings().RowsToShade = *rows;
}

// Writes the box's state into the decoder's switch. The decoder settings are reached under
// InputLock, both here and in tabGeneralShow.
void TfrmSetup::ck01msClick()
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    session.decoder().Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, m_ck01ms->isChecked());
}

// Brings the precision box in line with the decoder each time it is called, as the decoder's
// switch is the value that counts and the box only shows it.
void TfrmSetup::tabGeneralShow()
{
    LiveSession &session = m_main.session();
    bool on = false;
    {
        // The inner block limits the lock to the read, so it is released before any widget is
        // touched.
        const QMutexLocker lock(&session.input().InputLock);
        on = session.decoder().Settings.switchOn(TimeGearSettings::SwitchUseTenthMs);
    }
    // Without the blocker, setChecked would emit toggled on a change, and ck01msClick would take
    // the lock again to write back the value just read.
    const QSignalBlocker blocker(m_ck01ms);
    m_ck01ms->setChecked(on);
}

} // namespace vantrel
