/*
 * Carries out the entry-list and lap-CSV menu commands by calling the store routines on the
 * session model, holding InputLock for each access and releasing it before a dialog or message
 * opens. A download runs in stages: GetEntryList copies the class names and starts a thread, the
 * thread's callbacks post their work back to this object, and entryListFinished joins the thread
 * and loads the files. The joinable thread itself marks a download as running, so the join must
 * come before the next start.
 */
#include "shell/exportcommands.h"

#include "platform/datafolder.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "store/entrylist.h"
#include "store/entrylistdownload.h"
#include "store/lapcsv.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The one address of the entry-list server; only its path and the file names are added.
const QString EntryListServer = u"https://entrylists.vantrel.net"_s;

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

ExportCommands::ExportCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
    , m_server(EntryListServer)
{
    MainMenus &menus = window.menus();
    connect(menus.item(u"mnuSaveEntryList"_s), &QAction::triggered, this,
        [this] { SaveEntryList(true); });
    connect(
        menus.item(u"mnuGetEntryList"_s), &QAction::triggered, this, [this] { GetEntryList(); });
    connect(menus.item(u"mnuSaveCSV"_s), &QAction::triggered, this, [this] { SaveCSV(true); });
    // Both states reach the writer: unchecking "AutoSave CSV" detaches it.
    connect(menus.item(u"mnuAutoSaveCSV"_s), &QAction::toggled, this, [this] { applyLiveCsv(); });
    connect(menus.item(u"mnuBasicCSV"_s), &QAction::toggled, this, [this] { applyLiveCsv(); });
}

// Reads both check states afresh instead of using the toggled argument, so either signal, or a
// direct call, passes on a complete set of settings.
void ExportCommands::applyLiveCsv()
{
    LiveCsv::Settings settings;
    settings.autoSave = m_window.menus().item(u"mnuAutoSaveCSV"_s)->isChecked();
    settings.options.basic = m_window.menus().item(u"mnuBasicCSV"_s)->isChecked();
    settings.options.liveSectionsDigits = m_window.settings().LiveSectionsDigits;
    settings.logFolder = m_window.LogFolder();
    m_window.session().liveCsv().apply(settings);
}

void ExportCommands::SaveEntryList(bool fromMenu)
{
    QString file = QDir(DataFolder()).filePath(u"EntryList.txt"_s);
    if (fromMenu) {
        const std::optional<QString> chosen = AskSaveFileName({u"Open Entry List"_s,
            u"EntryList|*.txt|All Files|*.*"_s, u".txt"_s, QString(), DataFolder()});
        if (!chosen)
            return;
        file = *chosen;
    }
    LiveSession &session = m_window.session();
    try {
        // Locked only after the dialog has closed, so the feed is not held up while the user
        // chooses. On an exception, unwinding releases the lock before the message is shown.
        const QMutexLocker lock(&session.input().InputLock);
        // The qualification is needed: the member SaveEntryList(bool) hides the namespace's
        // function of the same name.
        vantrel::SaveEntryList(session.model(), file, QDateTime::currentDateTime());
    } catch (const std::exception &e) {
        ShowUserMessage(UserMessageKind::Error, errorText(e));
    }
}

ExportCommands::~ExportCommands()
{
    // The flag must be set before the join, or closing would wait for the whole download. A
    // std::thread destroyed while still joinable ends the program.
    if (m_cancelEntryList)
        *m_cancelEntryList = true;
    // The transfer checks the flag at least once a second; what it posts afterwards is dropped
    // with this object.
    if (m_entryListThread.joinable())
        m_entryListThread.join();
}

void ExportCommands::GetEntryList()
{
    // Stays true after the thread's work has ended, until entryListFinished joins it. Assigning a
    // new std::thread over a joinable one would end the program.
    if (gettingEntryList())
        return;
    LiveSession &session = m_window.session();
    QStringList classes;
    {
        // The names are copied under the lock so that the thread works from its own list and needs
        // no access to the model.
        const QMutexLocker lock(&session.input().InputLock);
        for (const TClassLeader &leader : session.model().ClassList)
            classes << leader.Name;
    }
    // Shared by this object, the Cancel connection and the transfer's options, so the flag
    // outlives the reset of m_cancelEntryList for as long as one of them holds it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancelEntryList = cancel;
    EntryListDownloadOptions options;
    options.serverAddress = m_server;
    options.downloadFolder = m_downloadFolder;
    options.dataFolder = DataFolder();
    // Every callback runs on the transfer's thread: what touches a window is posted.
    options.announce = [this](const QString &text) {
        postToThread(this, [this, text] { m_window.AddAnnouncement(text); });
    };
    options.showMessage = [this](const QString &text) {
        postToThread(this, [text] { ShowUserMessage(UserMessageKind::Information, text); });
    };
    options.progress = [this](int file, int files) {
        postToThread(this, [this, file, files] {
            // Tested when the posted call runs, as the dialog may be gone by then. The maximum is
            // set first: the dialog starts with 0 to 1, so value 3 of 5 files would be out of
            // range until the maximum is 5.
            if (m_entryListProgress) {
                m_entryListProgress->setMaximum(files);
                m_entryListProgress->setValue(file);
            }
        });
    };
    options.cancelled = [cancel] { return cancel->load(); };

    m_entryListProgress
        = new QProgressDialog(u"Downloading the entry lists"_s, u"Cancel"_s, 0, 1, &m_window);
    m_entryListProgress->setWindowTitle(u"Get Entry List"_s);
    // Without these two settings the dialog would reset and hide itself on reaching its maximum,
    // before entryListFinished has run.
    m_entryListProgress->setAutoClose(false);
    m_entryListProgress->setAutoReset(false);
    m_entryListProgress->setMinimumDuration(0);
    connect(m_entryListProgress, &QProgressDialog::canceled, this, [cancel] { *cancel = true; });
    m_entryListProgress->setValue(0);
    m_entryListProgress->show();
    if (QAction *item = m_window.menus().item(u"mnuGetEntryList"_s))
        item->setEnabled(false);

    // The transfers hold no lock: the feed and the window go on meanwhile.
    m_entryListThread = std::thread([this, classes, options] {
        GetEntryListFiles(classes, options);
        // Posted as the thread's last step without looking at the cancel flag, so a cancelled run
        // ends through entryListFinished too.
        postToThread(this, [this] { entryListFinished(); });
    });
}

// Joins first, which is brief because the thread has nothing left to do after posting this call.
// That turns gettingEntryList false before the menu item is enabled again.
void ExportCommands::entryListFinished()
{
    if (m_entryListThread.joinable())
        m_entryListThread.join();
    m_cancelEntryList.reset();
    if (m_entryListProgress) {
        m_entryListProgress->hide();
        m_entryListProgress->deleteLater();
        m_entryListProgress = nullptr;
    }
    if (QAction *item = m_window.menus().item(u"mnuGetEntryList"_s))
        item->setEnabled(true);

    LiveSession &session = m_window.session();
    QStringList errors;
    {
        const QMutexLocker lock(&session.input().InputLock);
        LoadEntryListEntries(session.model(), DataFolder(), &errors);
    }
    // Written after the lock is released, so logging does not hold up the feed.
    for (const QString &error : std::as_const(errors))
        m_window.programLog().write(u"*** Entry list: "_s + error);
}

// Takes the lock twice, for the suggested name and for the writing. The feed may change the model
// while the dialog is open, so the file holds the state at the time of writing.
void ExportCommands::SaveCSV(bool fromMenu)
{
    LiveSession &session = m_window.session();
    QString file;
    {
        const QMutexLocker lock(&session.input().InputLock);
        file = SessionCsvFileName(
            session.model().LiveSessionInfo, m_window.LogFolder(), QDate::currentDate());
    }
    if (fromMenu) {
        const std::optional<QString> chosen = AskSaveFileName({u"Save CSV"_s,
            u"CSV Files|*.csv|All Files|*.*"_s, u".csv"_s, file, m_window.LogFolder()});
        if (!chosen)
            return;
        file = *chosen;
    }
    LapCsvOptions options;
    options.basic = m_window.menus().item(u"mnuBasicCSV"_s)->isChecked();
    options.liveSectionsDigits = m_window.settings().LiveSectionsDigits;
    QElapsedTimer timer;
    // Started after the dialog but before the lock, so the time in the caption includes any wait
    // for the lock; 1234 ms reads "SaveCSV:1.234s.".
    timer.start();
    try {
        const QMutexLocker lock(&session.input().InputLock);
        SaveSessionCsv(session.model(), file, options);
    } catch (const std::exception &e) {
        ShowUserMessage(UserMessageKind::Error, errorText(e));
        return;
    }
    m_window.setWindowTitle(
        u"SaveCSV:"_s + QString::number(double(timer.elapsed()) / 1000.0, 'f', 3) + u"s."_s);
}

} // namespace vantrel
