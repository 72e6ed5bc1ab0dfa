// The custom track record and Max Track Time of the Track Editor tab, and the team car's
// custom average lap time of the Pit Stops tab.

#include "setup/tfrmsetup.h"

#include "analysis/setup/setupfields.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/parametercommands.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QFormLayout>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A right button pressed on the Custom $T box asks again, checked or not.
class TrackRecordCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;
    std::function<void()> onRightPress;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The right press ends here and does not reach QCheckBox, so it neither changes the check
        // state nor emits clicked; the callback works with the state as it stands.
        if (event->button() == Qt::RightButton && onRightPress) {
            onRightPress();
            return;
        }
        QCheckBox::mousePressEvent(event);
    }
};

// buildSharedEdits has already put a form on both pages that use this, and a widget takes only one
// layout, so rows are added to the existing form. A page without a layout gets a new form.
QFormLayout *trackRecordForm(QWidget *page)
{
    if (auto *form = qobject_cast<QFormLayout *>(page->layout()))
        return form;
    return new QFormLayout(page);
}

} // namespace

// Must follow buildSharedEdits, which creates edtMaxTrackTime; run earlier, the lookup would find
// nothing and quietly skip the tooltip and the connection.
void TfrmSetup::buildTrackRecord()
{
    QWidget *trackEditor = m_pgMain->findChild<QWidget *>(u"tabTrackEditor"_s);
    QWidget *pitStops = m_pgMain->findChild<QWidget *>(u"tabPitStops"_s);
    const auto lookup = [this](const QString &name) { return m_main.menus().item(name); };

    auto *customT = new TrackRecordCheckBox(u"Custom $T"_s);
    customT->setObjectName(u"ckCustomT"_s);
    customT->onRightPress = [this] { setCustomT(); };
    m_ckCustomT = customT;
    trackRecordForm(trackEditor)->addRow(customT);
    // clicked is not emitted by setChecked, so RefreshSettings can set the box without opening the
    // questions.
    connect(customT, &QCheckBox::clicked, this, &TfrmSetup::setCustomT);
    if (auto *maxTrackTime = findChild<QLineEdit *>(u"edtMaxTrackTime"_s)) {
        maxTrackTime->setToolTip(u"Maximum time for on track lap. Used for tracks with no pit lines."_s);
        connect(maxTrackTime, &QLineEdit::editingFinished, this, &TfrmSetup::setMaxTrackTime);
    }

    QFormLayout *pitForm = trackRecordForm(pitStops);
    m_ckOverrideLapTime = setupCheckBox(u"ckOverrideLapTime"_s, u"Over Ride Average Lap Time"_s);
    m_edtAverageLapTime = setupLineEdit(u"edtAverageLapTime"_s, 110);
    // QLineEdit has no double-click signal; the filter lets the window's eventFilter see the
    // edit's events first.
    m_edtAverageLapTime->installEventFilter(this);
    pitForm->addRow(m_ckOverrideLapTime);
    pitForm->addRow(u"Average Lap Time"_s, m_edtAverageLapTime);
    QCheckBox *individual = setupCheckBox(u"ckUseIndividualMaxLaps"_s, u"Use Individual Max Laps"_s);
    pitForm->addRow(individual);
    m_mirror.addCheck(individual, lookup, u"mnuUseIndividualMaxLaps"_s, MirrorForm::SetAndApply,
        [this](QAction *item) { m_main.toggleMenuItem(item); });
    // Both signals run the same handler, and the box decides: leaving the edit with the box
    // unchecked passes on 0, whatever was typed.
    connect(m_ckOverrideLapTime, &QCheckBox::clicked, this, &TfrmSetup::OverrideLapTime);
    connect(m_edtAverageLapTime, &QLineEdit::editingFinished, this, &TfrmSetup::OverrideLapTime);
}

void TfrmSetup::setCustomT()
{
    LiveSession &session = m_main.session();
    if (m_ckCustomT->isChecked()) {
        QString record;
        {
            // InputLock covers just the copy of the record. It is free again while the questions
            // wait for the user, so an open dialog does not hold up the input.
            const QMutexLocker lock(&session.input().InputLock);
            TTrackData &track = session.model().TrackData;
            // A replacement already in force becomes the last record, so asking again offers the
            // earlier answer for editing.
            if (!session.model().SuppliedTrackDefinition.isEmpty())
                track.LastTrackRecord = session.model().SuppliedTrackDefinition;
            record = track.LastTrackRecord;
        }
        const auto [first, second] = CustomTrackRecordParts(record);
        // Without an answer, value_or keeps the part that was offered. Dismissing a question
        // therefore does not cancel the command: the second question and the feeding still follow.
        const QString one = CustomTrackRecordAnswer(
            AskText({u"Over Ride TrackInfo"_s, u"Enter replacement $T part 1/2"_s, first})
                .value_or(first));
        const QString two = CustomTrackRecordAnswer(
            AskText({u"Over Ride TrackInfo"_s, u"Enter replacement $T part 2/2"_s, second})
                .value_or(second));
        {
            const QMutexLocker lock(&session.input().InputLock);
            session.model().SuppliedTrackDefinition = one + two;
        }
        // Fed like a received record; while it is set it stands in for every $T of the feed.
        session.ProcessTrackRecord(one + two);
    } else {
        // The track model keeps what the last record built.
        const QMutexLocker lock(&session.input().InputLock);
        session.model().SuppliedTrackDefinition.clear();
    }
    tabTrackEditorShow(true);
}

void TfrmSetup::setMaxTrackTime()
{
    auto *edit = findChild<QLineEdit *>(u"edtMaxTrackTime"_s);
    if (!edit)
        return;
    // Text that cannot be read falls through to the message; the setting keeps its old value.
    if (const std::optional<int32_t> units = ReadSetupSecondsTruncated(edit->text(), timeUnit())) {
        m_main.settings().MaxTrackTime = *units;
        m_main.applySessionSettings();
        return;
    }
    ShowUserMessage(UserMessageKind::Error,
        u"'"_s + edit->text() + u"' is not a valid floating point value"_s);
}

void TfrmSetup::OverrideLapTime()
{
    LiveSession &session = m_main.session();
    const int32_t unit = timeUnit();
    // The 0 stands when the box is unchecked, and the edit is then not read at all. Past the check
    // below, average holds a value, which the dereference in the locked block relies on.
    std::optional<int32_t> average = 0;
    if (m_ckOverrideLapTime->isChecked()) {
        average = ReadCustomAverage(m_edtAverageLapTime->text(), unit);
        if (!average) {
            ShowUserMessage(UserMessageKind::Error,
                u"'"_s + m_edtAverageLapTime->text() + u"' is not a valid lap time"_s);
            return;
        }
    }
    {
        const QMutexLocker lock(&session.input().InputLock);
        try {
            // Both returns in this block release the lock and skip the menu command at the end, so
            // that command runs only after the average was applied.
            if (!ApplyCustomAverage(session.model(), *average))
                return; // no team car
        } catch (const std::exception &) {
            return; // a projection beyond 32 bits: what was stored stays
        }
    }
    m_main.parameterCommands().mnuOverRideAverageLaptimeClick(false);
}

void TfrmSetup::edtAverageLapTimeDblClick()
{
    LiveSession &session = m_main.session();
    int32_t rolling = 0;
    {
        // The rolling average is copied first because timeUnit() and decimals() take InputLock
        // themselves and are called once it is free.
        const QMutexLocker lock(&session.input().InputLock);
        rolling = session.model().TeamCarInfo.RollingAverage;
    }
    m_edtAverageLapTime->setText(SetupSecondsText(rolling, timeUnit(), decimals()));
}

} // namespace vantrel
