// The Track Editor tab's grids on the program's own main window: the fill from the track model,
// the units and the sections generated from the timing lines.

#include "setupfixture.h"

#include "shell/usermessage.h"
#include "support/lookimage.h"

#include <QAction>
#include <QRadioButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using test_setup::SetupWindow;

class TrackEditorTab : public SetupWindow
{
protected:
    void SetUp() override
    {
        SetupWindow::SetUp();
        const QMutexLocker guard(&lock());
        TTrackData &track = model().TrackData;
        track.TrackLength = 2;
        track.LapLengthMetres = 0;
        const auto addLine = [&track](const QString &name, double metres, bool pit) {
            const int64_t n = track.TimeLines.length();
            track.TimeLines.setLength(n + 1);
            track.TimeLines[n].Name = name;
            track.TimeLines[n].TrackLine = pit ? u"SF"_s : name;
            track.TimeLines[n].LapDistance = metres;
            track.TimeLines[n].Pit = pit;
            track.TimeLines[n].Active = true;
        };
        addLine(u"SF"_s, 0, false);
        addLine(u"T2"_s, 1200, false);
        addLine(u"PI"_s, 900, true);
        addLine(u"T1"_s, 500, false);
        const auto addSection = [&track](const QString &name, const QString &kind) {
            const int64_t n = track.SectionList.length();
            track.SectionList.setLength(n + 1);
            track.SectionList[n].Name = name;
            track.SectionList[n].SectionType = kind;
            track.SectionList[n].Length = 1;
        };
        addSection(u"STOPTIME"_s, u"X"_s);
        addSection(u"T1"_s, u"T"_s);
        addSection(u"OLD"_s, u"S"_s);
        track.Sections = int32_t(track.SectionList.length());
    }

    QTableWidget *grid(const QString &name) const
    {
        return setup->findChild<QTableWidget *>(name);
    }
    static QStringList column(const QTableWidget *grid, int col)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts.append(grid->item(row, col) ? grid->item(row, col)->text() : QString());
        return texts;
    }
    void showTab()
    {
        setup->show();
        auto *page = setup->findChild<QWidget *>(u"tabTrackEditor"_s);
        setup->pgMain()->setCurrentWidget(page);
    }
};

TEST_F(TrackEditorTab, FillShowsLinesAndSectionsButNotStopTimeInTheChosenUnit)
{
    showTab();
    QTableWidget *lines = grid(u"sgdTimeLines"_s);
    QTableWidget *sections = grid(u"sgdSections"_s);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(column(lines, 0), (QStringList {u"SF"_s, u"T2"_s, u"PI"_s, u"T1"_s}));
    // Inches by default: 1200 m = 47244 in.
    EXPECT_EQ(lines->item(1, 1)->text(), u"47244"_s);
    EXPECT_EQ(lines->item(2, 3)->text(), u"Y"_s);
    EXPECT_EQ(lines->item(0, 4)->text(), u"Y"_s);
    EXPECT_EQ(column(sections, 0), (QStringList {u"T1"_s, u"OLD"_s, QString()}));
    EXPECT_EQ(sections->item(0, 1)->text(), u"T1"_s) << "an empty alias takes the name";
    EXPECT_EQ(sections->item(0, 8)->text(), u"Y"_s);
    EXPECT_EQ(sections->item(1, 6)->text(), u"Y"_s);
    EXPECT_EQ(sections->item(1, 4)->text(), u"63360"_s);

    setup->findChild<QWidget *>(u"rdoUnits"_s)->findChildren<QRadioButton *>().at(0)->click();
    EXPECT_EQ(lines->item(1, 1)->text(), u"1200.0000"_s);
    EXPECT_EQ(sections->item(1, 4)->text(), u"1609.3440"_s);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TrackData.SectionList[1].Alias, u"T1"_s);
        EXPECT_EQ(model().MinSectionTimes.length(), 3);
    }
}

TEST_F(TrackEditorTab, ApplyTimelineRefillsTheSectionGridAndSaysWhenThereIsNoLine)
{
    showTab();
    QTableWidget *sections = grid(u"sgdSections"_s);
    auto *apply = sections->findChild<QAction *>(u"mnuApplyTimelineToSections"_s);
    ASSERT_NE(apply, nullptr);
    apply->trigger();
    const QStringList names = column(sections, 0);
    EXPECT_TRUE(names.contains(u"S01"_s));
    EXPECT_TRUE(names.contains(u"S03"_s));
    EXPECT_FALSE(names.contains(u"OLD"_s));
    EXPECT_FALSE(names.contains(u"STOPTIME"_s));
    test::SaveImageToLookAt(setup->grab().toImage(), u"setup-track-editor.png"_s);

    {
        const QMutexLocker guard(&lock());
        model().TrackData.TimeLines.setLength(0);
    }
    QStringList told;
    const UserMessageHandler previous = SetUserMessageHandler(
        [&told](UserMessageKind, const QString &text) { told.append(text); });
    apply->trigger();
    SetUserMessageHandler(previous);
    EXPECT_EQ(told, QStringList {u"No timing lines."_s});
    EXPECT_EQ(column(sections, 0), names) << "nothing changed";
}

TEST_F(TrackEditorTab, TrackChangeRefillsTheSectionGridWhileTheTabShows)
{
    showTab();
    {
        const QMutexLocker guard(&lock());
        model().TrackData.SectionList[2].Name = u"NEW"_s;
    }
    QMetaObject::invokeMethod(setup, "refreshTrackEditor", Qt::DirectConnection);
    EXPECT_EQ(grid(u"sgdSections"_s)->item(1, 0)->text(), u"NEW"_s);
}

TEST_F(SetupWindow, TrackEditorOnTheDemoRaceTrack)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    while (!demo.atEnd()) {
        const QByteArray line = demo.readLine().trimmed();
        if (line.startsWith("$T") && line.contains("SF")) {
            ASSERT_TRUE(m_window->session().ProcessTrackRecord(QString::fromLatin1(line)));
            break;
        }
    }
    setup->show();
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabTrackEditor"_s));
    auto *lines = setup->findChild<QTableWidget *>(u"sgdTimeLines"_s);
    auto *sections = setup->findChild<QTableWidget *>(u"sgdSections"_s);
    ASSERT_GT(lines->rowCount(), 1);
    ASSERT_GT(sections->rowCount(), 1);
    EXPECT_FALSE(lines->item(0, 0)->text().isEmpty());
    test::SaveImageToLookAt(setup->grab().toImage(), u"setup-track-editor-demo.png"_s);
}

} // namespace
