// The pit-stop settings of the Pit Stops tab: the pit windows' drawing options, the pit time,
// marker range and refuelling rate, the minimum pit-lane time, the lap-count thresholds with their
// colours and the pit windows' font.

#include "setup/tfrmsetup.h"

#include "analysis/setup/pitstopsettings.h"
#include "analysis/setup/setupfields.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "windows/tfrmpitwindows.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMutexLocker>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One check box and the pit windows' menu item it mirrors. box and item are object names:
// UpdatePitStopSettings finds both ends by them, so they must match the names given to the widgets
// and actions.
struct PitSettingsCheck
{
    const char16_t *box;
    const char16_t *caption;
    const char16_t *hint;
    const char16_t *item;
};

// The pit windows' drawing options, in the order they are copied.
constexpr PitSettingsCheck PitSettingsChecks[] = {
    {u"ckDrawAllPitStops", u"draw All Pitstops", u"Render all pit stops in Pit Stop Window graph",
        u"mnuDrawAllPitStops"},
    {u"ckDrawTireType", u"draw Tire Type", u"Render Tire Type for each stint", u"mnuDrawTireType"},
    {u"ckDrawPitLap", u"draw Pit Lap #",
        u"Render Lap Pitted instead of Car Number for each pit stop.", u"mnuDrawPitLap"},
    {u"ckShowAllCarsPitWindows", u"Show All Cars",
        u"Show All Competitors even if a subset is selected.", u"mnuShowAllPitWindows"},
    {u"ckZoomInPitWindows", u"Zoom In",
        u"Only include laps 1 1/2 pit windows before and 2 pit windows after the team car's "
        u"current lap. Useful for endurance races with many pit stops.",
        u"mnuZoomInPitWindows"},
};

constexpr char16_t PitSettingsThresholdHint[]
    = u"Time lost for pit stop.  Used to calculate pit windows before the race.";

// Paints a threshold's colour behind its label. A label fills no background of its own, so without
// autoFillBackground the palette's Window colour would not show.
void pitSettingsBackground(QWidget *label, TColor color)
{
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    label->setPalette(palette);
}

} // namespace

// Asks the main window at each call instead of keeping a pointer. The result is null when there is
// no such window or it has another type, so callers test it.
TfrmPitWindows *TfrmSetup::pitWindows() const
{
    return qobject_cast<TfrmPitWindows *>(m_main.startupWindow(u"frmPitWindows"_s));
}

// Builds the group and puts it above the rows the page already has. The page's layout must be a
// QFormLayout, and buildFuelEconomy has to run first: it creates m_edtPitTime, which the loop near
// the end connects to SetPitTime.
void TfrmSetup::buildPitStopSettings()
{
    QWidget *page = m_pgMain->findChild<QWidget *>(u"tabPitStops"_s);
    auto *form = qobject_cast<QFormLayout *>(page->layout());
    auto *group = new QGroupBox(u"Pit Stop Settings"_s);
    group->setObjectName(u"grpPitStopSettings"_s);
    form->insertRow(0, group);
    auto *columns = new QHBoxLayout(group);

    auto *checks = new QVBoxLayout;
    // Gives null while there is no pit window; the mirror then leaves the box as it is.
    const SetupMirror::Lookup lookup = [this](const QString &name) -> QAction * {
        TfrmPitWindows *pit = pitWindows();
        return pit ? pit->findChild<QAction *>(name) : nullptr;
    };
    // Each box's apply step is UpdatePitStopSettings, which ignores the item passed in and copies
    // the whole group, so one click brings all the items into line with their boxes.
    for (const PitSettingsCheck &check : PitSettingsChecks) {
        QCheckBox *box
            = setupCheckBox(QString::fromUtf16(check.box), QString::fromUtf16(check.caption));
        box->setToolTip(QString::fromUtf16(check.hint));
        checks->addWidget(box);
        // The pit windows read their checks at their next drawing: no redraw here.
        m_mirror.addCheck(box, lookup, QString::fromUtf16(check.item), MirrorForm::SetAndApply,
            [this](QAction *) { UpdatePitStopSettings(); });
    }
    checks->addStretch(1);
    columns->addLayout(checks);

    auto *values = new QFormLayout;
    QLineEdit *minimum = numericEdit(u"edtMinimumPitStopTime"_s);
    minimum->setToolTip(u"Set minimum pit lane time for a stop. Pit times below this threshold "
                        u"are treated as a drive through and the fuel counter is not reset."_s);
    // editingFinished comes from Enter or loss of focus, not from setText, so
    // refreshPitStopSettings can fill the boxes without storing anything back.
    connect(minimum, &QLineEdit::editingFinished, this, &TfrmSetup::setMinimumPitStopTime);
    values->addRow(u"Minimum Pit Stop Time"_s, minimum);

    // Adds one threshold row. The swatch is caption and colour sample in one: a double click on it
    // runs color, while leaving the box runs leave. The member pointers let both thresholds share
    // this code.
    const auto threshold = [&](const QString &edit, const QString &label, const QString &caption,
                               void (TfrmSetup::*leave)(), void (TfrmSetup::*color)()) {
        QLineEdit *box = numericEdit(edit);
        box->setText(u"000"_s);
        box->setToolTip(QString::fromUtf16(PitSettingsThresholdHint));
        connect(box, &QLineEdit::editingFinished, this, leave);
        auto *swatch = new SwatchLabel(caption);
        swatch->setObjectName(label);
        // color is captured by value because this handler outlives the enclosing call, where the
        // outer lambda's references would be gone.
        swatch->onDoubleClick = [this, color] { (this->*color)(); };
        values->addRow(swatch, box);
    };
    threshold(u"edtWarnThreshold"_s, u"labWarnThreshold"_s, u"Warn Threshold"_s,
        &TfrmSetup::edtWarnThresholdExit, &TfrmSetup::SetWarnColor);
    threshold(u"edtAlertThreshold"_s, u"labAlertThreshold"_s, u"Alert Threshold"_s,
        &TfrmSetup::edtAlertThresholdExit, &TfrmSetup::SetAlertcolor);

    auto *font = new SwatchLabel(u"Pit Stop Font"_s);
    font->setObjectName(u"labPitStopFont"_s);
    font->setToolTip(u"Double click to change Pit Stop table font"_s);
    font->onDoubleClick = [this] { setPitStopFont(); };
    values->addRow(font);
    columns->addLayout(values, 1);

    // Pit time, range and flow rate are stored together whichever of them is left.
    for (QLineEdit *edit : {m_edtPitTime, page->findChild<QLineEdit *>(u"edtPitStopRange"_s),
             page->findChild<QLineEdit *>(u"edtFuelFlowRate"_s)}) {
        if (edit)
            connect(edit, &QLineEdit::editingFinished, this, &TfrmSetup::SetPitTime);
    }
    if (auto *range = page->findChild<QLineEdit *>(u"edtPitStopRange"_s))
        range->setToolTip(u"Range to draw Post Pit Car in seconds"_s);
    if (auto *flow = page->findChild<QLineEdit *>(u"edtFuelFlowRate"_s))
        flow->setToolTip(u"Flow Rate to fill fuel, zero to ignore"_s);
}

// Fills the group from the settings, the session and the pit window. The threshold boxes and
// labels are used without a null check, so buildPitStopSettings must have run.
void TfrmSetup::refreshPitStopSettings()
{
    const ProgramSettings &settings = m_main.settings();
    const int32_t unit = timeUnit();
    const int32_t places = decimals();
    if (auto *minimum = findChild<QLineEdit *>(u"edtMinimumPitStopTime"_s))
        minimum->setText(SetupSecondsText(settings.MinimumTime, unit, places));
    m_edtPitTime->setText(SetupSecondsText(settings.PitStopTime, unit, places));
    int32_t warn = 0;
    int32_t alert = 0;
    {
        // The thresholds are copied out under the lock and shown after it, so InputLock is not
        // held during widget work. They come from the session model, whereas storeThreshold writes
        // the settings and then calls applySessionSettings.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        warn = m_main.session().model().LiveSessionInfo.WarningTheshold;
        alert = m_main.session().model().LiveSessionInfo.AlertTheshold;
    }
    findChild<QLineEdit *>(u"edtWarnThreshold"_s)->setText(QString::number(warn));
    findChild<QLineEdit *>(u"edtAlertThreshold"_s)->setText(QString::number(alert));
    pitSettingsBackground(findChild<QLabel *>(u"labWarnThreshold"_s), settings.Colors.Warn);
    pitSettingsBackground(findChild<QLabel *>(u"labAlertThreshold"_s), settings.Colors.Alert);
    // The label previews the font in use; without a pit window it keeps the font it has.
    if (TfrmPitWindows *pit = pitWindows())
        findChild<QLabel *>(u"labPitStopFont"_s)->setFont(pit->font());
}

// Copies each box's check to its menu item, looked up by name. Setting an item to the state it
// already has emits nothing, so the boxes that were not clicked cause no signals.
void TfrmSetup::UpdatePitStopSettings()
{
    for (const PitSettingsCheck &check : PitSettingsChecks) {
        auto *box = findChild<QCheckBox *>(QString::fromUtf16(check.box));
        QAction *item = pitWindows() ? pitWindows()->findChild<QAction *>(
                                           QString::fromUtf16(check.item))
                                     : nullptr;
        if (box && item)
            item->setChecked(box->isChecked());
    }
}

// Reads pit time, range and flow rate in one go. Each value is stored by itself: if the range
// cannot be read, its setting stays as it was while a readable pit time and flow rate are still
// taken.
void TfrmSetup::SetPitTime()
{
    ProgramSettings &settings = m_main.settings();
    auto *range = findChild<QLineEdit *>(u"edtPitStopRange"_s);
    auto *flow = findChild<QLineEdit *>(u"edtFuelFlowRate"_s);
    const PitTimeBoxes read = ReadPitTimeBoxes(
        m_edtPitTime->text(), range->text(), flow->text(), timeUnit(), metric());
    if (read.PitStopTime)
        settings.PitStopTime = *read.PitStopTime;
    if (read.PitStopRange)
        settings.PitStopRange = *read.PitStopRange;
    if (read.FuelFlowRate)
        settings.FuelFlowRate = *read.FuelFlowRate;
    // The outcome of the whole read is shown on the pit time box alone: red when read.ok() is
    // false, the form's button colour otherwise.
    QPalette palette = m_edtPitTime->palette();
    palette.setColor(QPalette::Base,
        read.ok() ? this->palette().color(QPalette::Button) : QColor(Qt::red));
    m_edtPitTime->setPalette(palette);
    // A second box shows the same pit time where it exists. It gets the text as typed, even when
    // that could not be read.
    if (auto *mapPitTime = findChild<QLineEdit *>(u"edtPitStopTime"_s))
        mapPitTime->setText(m_edtPitTime->text());
}

// Text that cannot be read marks the field and leaves the stored minimum alone. Otherwise the
// setting is written first, then the session and the pit window are told.
void TfrmSetup::setMinimumPitStopTime()
{
    auto *edit = findChild<QLineEdit *>(u"edtMinimumPitStopTime"_s);
    const std::optional<int32_t> units = ReadSetupSeconds(edit->text(), timeUnit());
    markField(edit, units.has_value(), true);
    if (!units)
        return;
    m_main.settings().MinimumTime = *units;
    m_main.applySessionSettings();
    if (TfrmPitWindows *pit = pitWindows())
        pit->SetMinimumPitStopTime(false);
}

// Shared by both thresholds; target selects the ProgramSettings field to write. Unreadable text
// brings a message, and neither the setting nor the session changes.
void TfrmSetup::storeThreshold(const QString &editName, int32_t ProgramSettings::*target)
{
    const QString text = findChild<QLineEdit *>(editName)->text();
    const std::optional<int32_t> laps = ReadSetupInteger(text);
    if (!laps) {
        ShowUserMessage(UserMessageKind::Error, ThresholdErrorText(text));
        return;
    }
    m_main.settings().*target = *laps;
    m_main.applySessionSettings();
}

void TfrmSetup::edtWarnThresholdExit()
{
    storeThreshold(u"edtWarnThreshold"_s, &ProgramSettings::WarningTheshold);
}

void TfrmSetup::edtAlertThresholdExit()
{
    storeThreshold(u"edtAlertThreshold"_s, &ProgramSettings::AlertTheshold);
}

void TfrmSetup::SetWarnColor()
{
    // A reference to the setting itself, so assigning to it stores the choice. Without a choice
    // the colour stays, and the label is repainted as it was.
    TColor &warn = m_main.settings().Colors.Warn;
    if (const std::optional<TColor> chosen = AskColor({u"Warn Threshold"_s, warn}))
        warn = *chosen;
    pitSettingsBackground(findChild<QLabel *>(u"labWarnThreshold"_s), warn);
}

void TfrmSetup::SetAlertcolor()
{
    TColor &alert = m_main.settings().Colors.Alert;
    if (const std::optional<TColor> chosen = AskColor({u"Alert Threshold"_s, alert}))
        alert = *chosen;
    pitSettingsBackground(findChild<QLabel *>(u"labAlertThreshold"_s), alert);
}

// The font belongs to the pit window, which is asked to change it; the settings keep no copy here.
// refreshPitStopSettings reads it back from that window for the label.
void TfrmSetup::setPitStopFont()
{
    if (TfrmPitWindows *pit = pitWindows())
        pit->SetFont();
    RefreshSettings();
}

} // namespace vantrel
