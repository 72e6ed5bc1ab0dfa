#pragma once

// The CSV importer on the program's own main window, started offline in a folder of its own.

#include "../shell/offlinewindow.h"
#include "../windows/mainwindowtest.h"
#include "common/timetext.h"
#include "exchange/tfrmcsvimporter.h"
#include "feed/displayrefresh.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "grids/sessionstatusgrid.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowhooks.h"
#include "shell/mainwindowui.h"
#include "shell/sessioncommands.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "store/rowstatements.h"
#include "store/sessionschema.h"
#include "support/lookimage.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"
#include "support/eventwait.h"
#include "sessioncompare.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

namespace vantrel::test_csvimporter {

using namespace Qt::StringLiterals;

inline const QString ImporterSessionHeader = u"EventName,TrackName,RunName,StartTime,RunType,No,"
                                      u"LastName,TeamName,Equipment,License,StartPosition"_s;
inline const QString ImporterSectionsHeader = u"CarNumber,FirstName,LastName,SectionName,ShortName,"
                                       u"Time,Speed,EntryTime,ExitTime,Lap,LeaderLap,"
                                       u"AccumulatedTime,Difference,Flag,EntryTOD"_s;

// The program started offline in a folder of its own with the importer attached as the
// program's main file attaches it; the open dialog answers with the file the test names.
class CsvImporterWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        startProgram(m_dir.path());
    }

    // The program as SetUp starts it, in folder.
    void startProgram(const QString &folder)
    {
        SetQuestionHandler([this](const Question &question) {
            questions << question.text;
            return QuestionAnswer::Yes;
        });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        answerOpenDialogs();
        m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(folder, u"Timing"_s), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        if (m_install)
            m_install(*m_window);
        WindowRegistry registry;
        if (m_attach)
            m_attach(*m_window, registry);
        AttachCsvImporter(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        window = qobject_cast<TfrmCSVImporter *>(m_window->startupWindow(u"frmCSVImporter"_s));
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        SetOpenFileHandler({});
        test::MainWindowTest::TearDown();
    }

    // The open dialog answers with the file the test names.
    void answerOpenDialogs()
    {
        SetOpenFileHandler([this](const OpenFilePrompt &prompt) -> std::optional<QString> {
            prompts << prompt;
            return answer;
        });
    }

    template<typename T> T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }

    QString report(const QString &name, const QStringList &lines)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
        return path;
    }

    // Process File on the report, until the run has ended.
    void process(const QString &file)
    {
        answer = file;
        child<QPushButton>(u"btnProcess"_s)->click();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->running(); }, vantrel::test::EventDeadlineMs));
    }

    // Apply, until its totals have run from the event loop.
    void applyAndWait()
    {
        window->ApplyImport();
        EXPECT_TRUE(window->applying());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->applying(); }, vantrel::test::EventDeadlineMs));
    }

    QStringList memo() const
    {
        return window->findChild<QPlainTextEdit *>(u"mmoOutput"_s)->toPlainText().split(u'\n');
    }

    SessionModel &model() { return m_window->session().model(); }

    // The four reports of a race of three cars, processed in the order the importer's
    // instructions give, on the new session the program starts with: the reports bring the
    // track's lines. Extra lines, by report, are added at the end of copies of the reports;
    // processed is told the name of each report once it has been processed.
    void processRaceReports(const std::map<QString, QStringList> &extra = {},
        const std::function<void(const QString &)> &processed = {})
    {
        window->show();
        const QDir data(QStringLiteral(VANTREL_TEST_DATA_DIR));
        for (const QString &name : {u"Race Session-Detail.csv"_s, u"Race Passings-Detail.csv"_s,
                 u"Race Sections-Detail.csv"_s, u"Race Results-Detail.csv"_s}) {
            const auto added = extra.find(name);
            if (added == extra.end()) {
                const qsizetype before = messages.size();
                process(data.filePath(name));
                EXPECT_EQ(messages.size(), before)
                    << qPrintable(name) << qPrintable(messages.join(u'\n'));
            } else {
                QFile original(data.filePath(name));
                EXPECT_TRUE(original.open(QIODevice::ReadOnly));
                QStringList lines = QString::fromUtf8(original.readAll()).split(u"\n"_s);
                for (QString &line : lines)
                    line = line.trimmed();
                lines.removeAll(QString());
                process(report(name, lines + added->second));
            }
            if (processed)
                processed(name);
        }
    }

    // The main window's hooks and the grids it gets before it is shown (none by default).
    MainWindowHooks m_hooks;
    std::function<void(TfrmMain &)> m_install;
    // Further windows the program attaches before its start-up windows are made (none by default).
    std::function<void(TfrmMain &, WindowRegistry &)> m_attach;
    QStringList questions;
    QStringList messages;
    QList<OpenFilePrompt> prompts;
    std::optional<QString> answer;
    TfrmCSVImporter *window = nullptr;
};

// One column per row of a query, columns joined by "|", null as "-".
inline QStringList tableRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << qPrintable(sql);
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int c = 0; c < query.record().count(); ++c)
            values << (query.value(c).isNull() ? u"-"_s : query.value(c).toString());
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace vantrel::test_csvimporter
