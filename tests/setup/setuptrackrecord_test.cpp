// The custom track record and Max Track Time of the Track Editor tab and the team car's custom
// average lap time of the Pit Stops tab, on the program's own main window.

#include "setupfixture.h"

#include "platform/win1252.h"
#include "shell/userquestion.h"

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using test_setup::SetupWindow;

// The demo race's track record, as the feed sends it.
QString demoTrackRecord()
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    // An unreadable file and a file without a matching line both give an empty string, which the
    // caller asserts against.
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    while (!demo.atEnd()) {
        const QByteArray line = demo.readLine().trimmed();
        // The first line that begins with $T and has SF anywhere in it wins. Decoding as
        // Windows-1252 turns byte 0xA6 into U+00A6, the character the next test also puts before
        // its padding.
        if (line.startsWith("$T") && line.contains("SF"))
            return decodeWindows1252(line);
    }
    return {};
}

TEST_F(SetupWindow, CustomTrackRecordIsAskedInTwoPartsAndStandsInForTheFeeds)
{
    const QString demo = demoTrackRecord();
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_TRUE(m_window->session().ProcessTrackRecord(demo));
    // Pads the record to exactly 300 characters: a demo record of 120 would get the separator and
    // 179 X. That is more than one answer of 255 can hold, so two parts are needed.
    const QString record = demo + u'\u00a6' + QString(300 - demo.size() - 1, u'X');
    ASSERT_EQ(record.size(), 300);
    {
        const QMutexLocker guard(&lock());
        model().TrackData.LastTrackRecord = record;
    }
    QList<TextPrompt> asked;
    SetTextPromptHandler([&asked](const TextPrompt &prompt) {
        asked.append(prompt);
        // Returning each offered value unchanged means the two parts must join up to the original
        // record.
        return std::optional<QString>(prompt.value);
    });
    setup->show();
    edit(u"edtTrackName"_s)->setText(u"stale"_s);
    auto *custom = box(u"ckCustomT"_s);
    ASSERT_NE(custom, nullptr);
    custom->click();
    ASSERT_EQ(asked.size(), 2);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(edit(u"edtTrackName"_s)->text(), model().TrackData.TrackName)
            << "the tab refills";
    }
    EXPECT_EQ(asked.at(0).title, u"Over Ride TrackInfo"_s);
    EXPECT_EQ(asked.at(0).prompt, u"Enter replacement $T part 1/2"_s);
    EXPECT_EQ(asked.at(0).value, record.left(255));
    EXPECT_EQ(asked.at(1).prompt, u"Enter replacement $T part 2/2"_s);
    // The first part takes 255 of the 300 characters, which leaves 45.
    EXPECT_EQ(asked.at(1).value.size(), 45);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().SuppliedTrackDefinition, record);
        EXPECT_EQ(model().TrackData.LastTrackRecord, record);
        // Emptied so that the next check can pass only if processing the demo record writes the
        // custom one here again.
        model().TrackData.LastTrackRecord.clear();
    }
    // While it is set, it stands in for the feed's record.
    m_window->session().ProcessTrackRecord(demo);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TrackData.LastTrackRecord, record);
    }
    // An answer holds at most 255 characters.
    asked.clear();
    SetTextPromptHandler([&asked](const TextPrompt &prompt) {
        asked.append(prompt);
        return std::optional<QString>(QString(400, u'Y'));
    });
    // A right click asks again without unticking the box, so the left click further down is the
    // one that unticks it and clears the definition.
    QTest::mouseClick(custom, Qt::RightButton);
    EXPECT_EQ(asked.size(), 2);
    {
        const QMutexLocker guard(&lock());
        // Each answer of 400 is cut to 255 before joining, and twice 255 is 510.
        EXPECT_EQ(model().SuppliedTrackDefinition, QString(510, u'Y'));
    }

    custom->click();
    {
        const QMutexLocker guard(&lock());
        EXPECT_TRUE(model().SuppliedTrackDefinition.isEmpty());
    }
    // setChecked does not emit clicked, so the box is ticked with no definition behind it, and the
    // refresh has to untick it.
    custom->setChecked(true);
    setup->RefreshSettings();
    EXPECT_FALSE(custom->isChecked());
}

TEST_F(SetupWindow, MaxTrackTimeIsCutOnLeavingAndRoundedOnApply)
{
    setup->show();
    QLineEdit *maxTrackTime = edit(u"edtMaxTrackTime"_s);
    messages.clear();
    enter(maxTrackTime, u"95.9999"_s);
    // 95.9999 s is 95999.9 ms: leaving the edit cuts it to 95999, while Apply reads the same text
    // and rounds it to 96000.
    EXPECT_EQ(m_window->settings().MaxTrackTime, 95999);
    setup->ApplySettings();
    EXPECT_EQ(m_window->settings().MaxTrackTime, 96000);
    enter(maxTrackTime, u"x"_s);
    EXPECT_EQ(m_window->settings().MaxTrackTime, 96000);
    // Messages were cleared at the start, so this one belongs to the "x"; the cut and the rounding
    // passed silently.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(SetupWindow, OverrideAverageLapTimeOfTheFirstFollowCar)
{
    const auto car = [](const QString &number) {
        TCompetitorInfo c;
        c.Number = number;
        c.RollingAverage = 725000;
        return c;
    };
    {
        const QMutexLocker guard(&lock());
        // Ten units per millisecond make 10000 per second, so the rolling average of 725000 is
        // 72.5 s.
        model().LiveSessionInfo.TimeUnit = 10;
        model().LiveSessionInfo.Decimals = 4;
        // Car 12 is entry 1 here but comes first in the follow list "12,5", which tells the first
        // follow car apart from the first competitor.
        model().LiveCompetitors = {car(u"5"_s), car(u"12"_s)};
    }
    setup->show();
    const auto custom = [this](int index) {
        // Locks for one read only, so no lock is held while the test clicks or types.
        const QMutexLocker guard(&lock());
        return model().LiveCompetitors[index].OverrideAverageLapTime;
    };
    QAction *caption = m_window->menus().item(u"mnuOverRideAverageLaptime"_s);
    auto *override = box(u"ckOverrideLapTime"_s);
    QLineEdit *average = edit(u"edtAverageLapTime"_s);

    // No follow cars: nothing changes.
    m_window->frameCommands().applyTeamCarList(QString(), false);
    average->setText(u"71.25"_s);
    override->click();
    EXPECT_EQ(custom(1), 0);

    m_window->frameCommands().applyTeamCarList(u"12,5"_s, false);
    // Unticks without a clicked signal, so that the next click is a tick whatever the earlier one
    // left.
    override->setChecked(false);
    override->click();
    EXPECT_EQ(custom(1), 712500);
    EXPECT_EQ(custom(0), 0);
    EXPECT_EQ(caption->text(), u"OverRide Average Laptime [71.2500]"_s);
    // One minute and 11.25 s is the same 71.25 s, so both notations must give 712500.
    enter(average, u"1:11.25"_s);
    EXPECT_EQ(custom(1), 712500);
    enter(average, u"70"_s);
    EXPECT_EQ(custom(1), 700000);

    // The rolling average shows on a double click; only leaving the edit stores it.
    QTest::mouseDClick(average, Qt::LeftButton);
    EXPECT_EQ(average->text(), u"72.5000"_s);
    EXPECT_EQ(custom(1), 700000);

    override->click();
    // Unticking resets the stored time to 0 and takes the bracketed value off the caption, even
    // though the edit still holds a time.
    EXPECT_EQ(custom(1), 0);
    EXPECT_EQ(caption->text(), u"OverRide Average Laptime"_s);
}

} // namespace
