#pragma once

// The setup window on the program's own main window, started offline in a folder of its own.

#include "setup/tfrmsetup.h"

#include "feed/inputthread.h"
#include "feed/timegear.h"
#include "feed/timegearsettings.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/programsettings.h"
#include "shell/resultscolumns.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "../windows/mainwindowtest.h"
#include "support/lookimage.h"
#include "windows/tf1.h"
#include "windows/tf2.h"
#include "windows/tf3.h"
#include "windows/tf4.h"
#include "windows/tfrmgraphanalysis.h"
#include "windows/tfrmlapchart.h"
#include "windows/tfrmpitstopanalysis.h"
#include "windows/tfrmpitwindows.h"
#include "windows/tfrmrunningorder.h"
#include "windows/timecardwindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace vantrel::test_setup {

using namespace Qt::StringLiterals;

class SetupWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([this](const Question &q) {
            questions.append(q.text);
            return answer;
        });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(m_dir.path(), u"Timing"_s));
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        if (m_withTimeCards)
            m_cards = AttachTimeCards(*m_window, registry);
        if (m_withReports) {
            AttachFastestSplits(*m_window, registry);
            AttachTrapSpeeds(*m_window, registry);
            AttachBestLaps(*m_window, registry);
            AttachLapTimes(*m_window, registry);
            AttachLapCharts(*m_window, registry);
            AttachRunningOrder(*m_window, registry);
            AttachPitStopAnalysis(*m_window, registry);
        }
        if (m_withGraph)
            AttachGraphWindows(*m_window, registry);
        if (m_withPitWindows)
            AttachPitWindows(*m_window, registry);
        AttachSetup(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        if (m_withTrackMap && m_withDemoMap) {
            // The demo's track map, copied: the restored session writes its track beside it.
            const QDir demo(QFileInfo(QStringLiteral(VANTREL_DEMO_RACE)).absolutePath());
            for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
                ASSERT_TRUE(QFile::copy(demo.filePath(name), m_dir.filePath(name)));
            IniFile ini(m_window->ProgramSettingsFileName());
            ini.writeString(u"TrackMap"_s, u"filename"_s, m_dir.filePath(u"demo_race.csv"_s));
            ASSERT_TRUE(ini.updateFile());
        }
        if (m_withTrackMap)
            InstallTrackMaps(*m_window);
        setup = qobject_cast<TfrmSetup *>(m_window->startupWindow(u"frmSetup"_s));
        ASSERT_NE(setup, nullptr);
        {
            const QMutexLocker guard(&lock());
            model().LiveSessionInfo.TimeUnit = 1;
            model().LiveSessionInfo.Decimals = 3;
        }
    }

    QLineEdit *edit(const QString &name) const
    {
        auto *found = setup->findChild<QLineEdit *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QComboBox *addressBox() const { return setup->findChild<QComboBox *>(u"edtAddress"_s); }
    QCheckBox *box(const QString &name) const { return setup->findChild<QCheckBox *>(name); }
    static bool isRed(const QLineEdit *e) { return e->palette().color(QPalette::Base) == Qt::red; }

    // Typing text into an edit and leaving it with Enter.
    static void enter(QLineEdit *e, const QString &text)
    {
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void leaveAddress(const QString &text)
    {
        addressBox()->setEditText(text);
        emit addressBox()->lineEdit()->editingFinished();
    }
    QString settingsFile() const { return ProgramSettingsSaveFile(SettingsBasePath()); }
    QString addressFile() const { return setup->addressListFile(); }
    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Set before SetUp runs: the time cards are attached as the program attaches them.
    bool m_withTimeCards = false;
    // Set before SetUp runs: the fastest-splits, trap-speed, lap-times, best-lap, lap-chart,
    // running-order and pit-stop windows are attached.
    bool m_withReports = false;
    // Set before SetUp runs: the graph windows are attached.
    bool m_withGraph = false;
    // Set before SetUp runs: the pit windows are attached.
    bool m_withPitWindows = false;
    // Set before SetUp runs: the primary track map is made, as the program makes it.
    bool m_withTrackMap = false;
    // Set before SetUp runs: the primary track map loads the demo race's map file.
    bool m_withDemoMap = false;
    TimeCardWindows *m_cards = nullptr;
    TfrmSetup *setup = nullptr;
    QStringList questions;
    QStringList messages;
    QuestionAnswer answer = QuestionAnswer::No;
};

} // namespace vantrel::test_setup
