/*
 * Connects the help and file-moving menu items to handlers that build a support package, send a
 * closed session log, move settings archives, clean the registry or open links. The handlers run
 * on the main thread and reach the rest of the program through the callbacks in Targets, which
 * AttachHelpCommands fills from the main window. Sending goes through upload(), which lets one
 * transfer run at a time on its own thread and posts the result back to the main thread. Worker is
 * the state both threads share, held by shared_ptr so that it outlives whichever side ends first.
 */
#include "shell/helpcommands.h"

#include "feed/sessionlog.h"
#include "feed/timegear.h"
#include "platform/inifile.h"
#include "platform/settingsexchange.h"
#include "platform/supportpackage.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"
#include "shell/alertwindow.h"
#include "shell/formlayout.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowhooks.h"
#include "shell/savefileprompt.h"
#include "shell/updater.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The maker's web site; a release build replaces it.
const QString WebSite = u"https://vantrel.example"_s;

// Label and pattern alternate, separated by bars. The export and the import dialog share it.
const QString SettingsFilter = u"Zip Files|*.zip|All Files|*.*"_s;

// The support server's account lives beside the log upload's, in the same owner-only file.
const QString SupportSection = u"SupportFTP"_s;

// An address of blanks counts as missing, because it is trimmed before the test, and the sentence
// then names the program's support instead.
QString pleaseSend(const QString &archive, const IniFile &config)
{
    const QString address
        = config.readString(SupportSection, u"SupportAddress"_s, QString()).trimmed();
    return u"Please Send file:"_s + archive + u" to "_s
        + (address.isEmpty() ? u"the program's support"_s : address) + u". Thank you."_s;
}

// The single h gives a 24-hour clock without a leading zero, so five past nine in the morning ends
// in "9:05:00".
QString now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd h:mm:ss"_s);
}

} // namespace

// The upload thread and the way back: results are posted only while the commands object exists.
struct HelpCommands::Worker
{
    // Guards owner: the upload thread holds it from testing the pointer until the result is
    // posted, so the commands object cannot finish clearing owner in between.
    QMutex mutex;
    HelpCommands *owner = nullptr;
    QThread *thread = nullptr; // main thread only
    // Atomic because the transfer polls it without taking the mutex.
    std::atomic<bool> cancelled {false};
};

// The menus are only needed during construction. Of the callbacks, dataFolder, settingsBasePath
// and logFolder are called without a test for being empty, so the caller must set them; the other
// callbacks are tested first.
HelpCommands::HelpCommands(MainMenus &menus, Targets targets, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
    , m_worker(std::make_shared<Worker>())
{
    m_worker->owner = this;
    const auto wire = [this, &menus](const QString &name, void (HelpCommands::*handler)()) {
        // A menu without this item is accepted, and its command simply stays unconnected.
        if (QAction *action = menus.item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    wire(u"mnuPackageAndSendFiles"_s, &HelpCommands::PackageAndSendFiles);
    wire(u"mnuUploadLogfile"_s, &HelpCommands::mnuUploadLogfileClick);
    wire(u"mnuExportSettings"_s, &HelpCommands::mnuExportSettingsClick);
    wire(u"mnuImportSettings"_s, &HelpCommands::mnuImportSettingsClick);
    wire(u"mnuCleanRegistry"_s, &HelpCommands::CleanRegistry);
    if (QAction *about = menus.item(u"mnuAbout"_s)) {
        connect(about, &QAction::triggered, this, [this] {
            if (m_targets.showAbout)
                m_targets.showAbout();
        });
    }
    for (const QString &name : {u"mnuLaunchVantrelcom"_s, u"mnuLaunchMaps"_s,
             u"mnuLaunchLogfiles"_s, u"mnuLaunchDocumentation"_s}) {
        QAction *action = menus.item(name);
        if (!action)
            continue;
        // The name is captured by copy, since the loop variable is gone by the time the item is
        // clicked.
        connect(action, &QAction::triggered, this, [this, name] {
            const QUrl url = LinkAddress(name);
            if (m_targets.openUrl)
                m_targets.openUrl(url);
            else
                QDesktopServices::openUrl(url);
        });
    }
}

// The order matters: clearing owner first stops further results from being posted, the flag then
// asks the transfer to stop, and only then does the main thread wait.
HelpCommands::~HelpCommands()
{
    {
        // Released again before the wait below. The upload thread takes this mutex as its last
        // step, so waiting while holding it would block both threads until the deadline.
        const QMutexLocker lock(&m_worker->mutex);
        m_worker->owner = nullptr;
    }
    m_worker->cancelled = true;
    // The transfer checks the flag at least once a second; the thread holds only its copies.
    if (m_worker->thread)
        m_worker->thread->wait(QDeadlineTimer(LogArchiver::ExitWait));
}

// An item name without a branch of its own gets the site's root, which is how the first link item
// is served.
QUrl HelpCommands::LinkAddress(const QString &itemName)
{
    QString path = u"/"_s;
    if (itemName == u"mnuLaunchMaps"_s)
        path = u"/maps/"_s;
    else if (itemName == u"mnuLaunchLogfiles"_s)
        path = u"/Logfiles/Halvard/2024/"_s;
    else if (itemName == u"mnuLaunchDocumentation"_s)
        path = u"/vantrel/documentation/"_s;
    return QUrl(WebSite + path);
}

// Stays true until the posted result is handled on the main thread, which is slightly later than
// the end of the transfer itself.
bool HelpCommands::uploading() const
{
    return m_worker->thread != nullptr;
}

void HelpCommands::announce(const QString &text)
{
    if (m_targets.announce)
        m_targets.announce(text);
}

// Returns as soon as the thread is started. When an upload is already running, the new one is
// refused with an announcement and its then is never called.
void HelpCommands::upload(const QString &archive, const LoggingConfig &config,
    std::function<void(const UploadResult &)> then)
{
    // The pointer doubles as the busy mark. It is read and written on the main thread only, so no
    // lock is needed here.
    if (m_worker->thread) {
        announce(u"File "_s + archive + u" NOT Sent. Another upload is still running."_s);
        return;
    }
    // A copy, so that the upload thread never reads m_targets, which belongs to the commands
    // object and may be destroyed before the thread ends.
    UploadOptions options = m_targets.uploadOptions;
    // This reference keeps the mutex and the cancel flag alive if the destructor's wait runs out
    // before the transfer stops.
    std::shared_ptr<Worker> worker = m_worker;
    // Replaces any cancel test that came with the configured options, so the destructor's flag is
    // the one that counts.
    options.cancelled = [worker] { return worker->cancelled.load(); };
    QThread *thread = QThread::create([worker, archive, config, options, then = std::move(then)] {
        // Runs without the mutex, so the destructor can clear owner and set the flag in the middle
        // of a transfer.
        const UploadResult result = UploadArchive(archive, config, options);
        const QMutexLocker lock(&worker->mutex);
        if (HelpCommands *owner = worker->owner) {
            postToThread(owner, [owner, result, then] {
                // Cleared before then runs, because then may open a question that stays up for a
                // while; uploading() is already false by that time and another upload can start.
                owner->m_worker->thread = nullptr;
                then(result);
            });
        }
    });
    m_worker->thread = thread;
    // Connected before the start, so that even a very short run is followed by the deletion of the
    // thread object.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Packaging and its questions run to the end on the main thread; only the sending is handed over.
// The archive is left on disk on every path except a successful upload after which the user agrees
// to delete it.
void HelpCommands::PackageAndSendFiles()
{
    announce(u"Packaging configuration and log files."_s);
    SupportPackageRequest request;
    // One time stamp serves both the archive's name and the request, so the two agree even when
    // the questions are left open past midnight.
    const QDateTime stamp = QDateTime::currentDateTime();
    request.archiveFile = SupportPackageName(m_targets.dataFolder(), m_targets.programFile, stamp);
    request.crashReportFolder = m_targets.crashReportFolder;
    request.dataFolder = m_targets.dataFolder();
    request.logFolder = m_targets.logFolder();
    request.now = stamp;
    request.askIncludeLogs
        = [] { return AskQuestion({u"Include Log files?"_s}) == QuestionAnswer::Yes; };
    request.askWhichLogs = [](int count) {
        const QuestionAnswer answer = AskQuestion({u"There are "_s + QString::number(count)
                + u" log files. Include all, last 7 days (OK) or just today (Ignore old)?"_s,
            QuestionButtons::OkCancelIgnoreAll, QuestionAnswer::Yes});
        // The answer names differ from the button texts: Yes stands for OK and picks the last
        // seven days, No stands for Ignore and picks today.
        switch (answer) {
        case QuestionAnswer::Yes:
            return LogChoice::LastSevenDays;
        case QuestionAnswer::No:
            return LogChoice::Today;
        case QuestionAnswer::All:
            return LogChoice::All;
        case QuestionAnswer::Cancel:
            break;
        }
        return LogChoice::None;
    };
    try {
        BuildSupportPackage(request);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromStdString(error.what()));
        return;
    }
    const QString archive = request.archiveFile;
    announce(archive + u" archive created."_s);

    const QString configFile
        = FindLoggingConfig(m_targets.settingsBasePath(), m_targets.dataFolder());
    // No file: an empty configuration, which names no server.
    const IniFile ini(configFile);
    const LoggingConfig config = LoggingConfig::read(ini, SupportSection);
    // Built now because the callback below runs after this function has returned and ini is gone.
    const QString sendByHand = pleaseSend(archive, ini);
    if (config.HostName.isEmpty()) {
        // No support server set up: the package stays for the user to send another way.
        ShowUserMessage(UserMessageKind::Information, sendByHand);
        return;
    }
    announce(u"Sending "_s + archive);
    const QString warning = PlainLoginWarning(config);
    // Everything but this is captured by value. Using this is possible because upload() posts a
    // result only while the commands object exists.
    upload(archive, config, [this, archive, sendByHand, warning](const UploadResult &result) {
        if (!warning.isEmpty())
            announce(warning);
        announce(result.announcement);
        // A success on the second attempt counts like one on the first. Other outcomes skip the
        // delete question, so the archive is still there to be sent by hand.
        if (result.outcome == UploadOutcome::Sent
            || result.outcome == UploadOutcome::SentSecondAttempt) {
            if (AskQuestion({u"File sent. Thank you.\r\nDelete archive?"_s}) == QuestionAnswer::Yes)
                QFile::remove(archive);
            return;
        }
        // A cancelled upload does not ask the user to send the file by hand.
        if (result.outcome != UploadOutcome::Cancelled)
            ShowUserMessage(UserMessageKind::Information, sendByHand);
    });
}

// Does nothing, without a message, when there is no session log or no configuration file. A log
// that cannot be packed is announced with the reason and the time.
void HelpCommands::mnuUploadLogfileClick()
{
    const QString log = m_targets.sessionLogFile ? m_targets.sessionLogFile() : QString();
    const QString configFile
        = FindLoggingConfig(m_targets.settingsBasePath(), m_targets.dataFolder());
    if (log.isEmpty() || configFile.isEmpty())
        return;
    QString error;
    const QString archive = ZipClosedLog(log, QString(), &error);
    // An empty name is the failure signal; the reason is then in error.
    if (archive.isEmpty()) {
        announce(u"File "_s + log + u" NOT Sent. "_s + error + u" @ "_s + now());
        return;
    }
    // Reads the default section, unlike the support package, which passes its own section name.
    const LoggingConfig config = LoggingConfig::read(IniFile(configFile));
    if (config.HostName.isEmpty())
        return;
    const QString warning = PlainLoginWarning(config);
    upload(archive, config, [this, warning](const UploadResult &result) {
        if (!warning.isEmpty())
            announce(warning);
        if (!result.announcement.isEmpty())
            announce(result.announcement);
    });
}

void HelpCommands::mnuExportSettingsClick()
{
    const std::optional<QString> chosen
        = AskSaveFileName({u"Export program settings"_s, SettingsFilter, u"zip"_s,
            DefaultSettingsArchiveName(m_targets.settingsBasePath()), m_targets.dataFolder()});
    if (!chosen)
        return;
    // A failed export is shown as a message here, so the exception does not travel on into Qt's
    // signal handling.
    try {
        ExportSettings(m_targets.dataFolder(), *chosen);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromStdString(error.what()));
    }
}

void HelpCommands::mnuImportSettingsClick()
{
    const std::optional<QString> chosen
        = AskOpenFileName({u"Import program settings"_s, SettingsFilter, u"zip"_s,
            DefaultSettingsArchiveName(m_targets.settingsBasePath()), m_targets.dataFolder()});
    if (!chosen)
        return;
    try {
        // Files the import must leave alone: the session database is open while the import runs.
        QStringList guarded;
        if (m_targets.openDatabaseFile)
            guarded << m_targets.openDatabaseFile();
        ImportSettings(*chosen, m_targets.dataFolder(), guarded);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromStdString(error.what()));
        return;
    }
    // Reached only when the import did not throw, so a failed one leaves the running settings as
    // they are.
    if (m_targets.rereadSettings)
        m_targets.rereadSettings();
}

// Answering No does not cancel the command: the cleaning still runs, with deleteOld false.
void HelpCommands::CleanRegistry()
{
    const bool deleteOld = AskQuestion({u"Delete Old Versions?"_s}) == QuestionAnswer::Yes;
    if (m_targets.location)
        CleanRegistryVersions(deleteOld, m_targets.location());
    else
        CleanRegistryVersions(deleteOld);
}

// The result is a child of the main window, which deletes it, so the callbacks may hold the window
// by reference. They ask for folders and file names at each use, while crashReportFolder and
// programFile are copied once here. With openUrl left empty, links go to the desktop's browser.
HelpCommands *AttachHelpCommands(TfrmMain &frmMain)
{
    HelpCommands::Targets targets;
    targets.dataFolder = [] { return DataFolder(); };
    targets.settingsBasePath = [] { return SettingsBasePath(); };
    targets.logFolder = [&frmMain] { return frmMain.LogFolder(); };
    targets.sessionLogFile = [&frmMain]() -> QString {
        LiveSession &session = frmMain.session();
        // Held from fetching the log pointer until its name is copied, so code that takes the same
        // lock cannot replace the log in between.
        const QMutexLocker lock(&session.input().InputLock);
        SessionLog *log = session.sessionLog();
        return log ? log->SessionLogFileName() : QString();
    };
    targets.openDatabaseFile = [&frmMain] { return frmMain.session().database().fileName(); };
    targets.crashReportFolder = frmMain.environment().location.perUserFolder;
    targets.programFile = frmMain.environment().location.programFile;
    targets.announce = [&frmMain](const QString &text) { frmMain.AddAnnouncement(text); };
    // Not the whole show processing: that would reopen the session database and move the open
    // one aside. The imported files are read as the start-up reads them, the database stays.
    targets.rereadSettings = [&frmMain] {
        const QString file = frmMain.ProgramSettingsFileName();
        {
            // The inner scope ends the lock before the layout is restored and the menus are
            // updated, so input waits only while the decoder loads its settings.
            LiveSession &session = frmMain.session();
            const QMutexLocker lock(&session.input().InputLock);
            session.decoder().LoadSettings(file);
        }
        RestoreFormLayout(frmMain.formLayout(), IniFile(file), true);
        frmMain.toggleMenuItem(nullptr);
    };
    targets.showAbout = [&frmMain] {
        if (TfrmAlert *alert = frmMain.alertWindow())
            alert->hide();
        if (QWidget *updater = frmMain.startupWindow(u"KelvoUpdater"_s)) {
            updater->show();
            updater->raise();
            updater->activateWindow();
        }
    };
    targets.location = [&frmMain] {
        // A copy, so the log callback is added for this one call and the window's environment
        // stays unchanged.
        ProgramLocation location = frmMain.environment().location;
        location.log = [&frmMain](const QString &line) { frmMain.programLog().write(line); };
        return location;
    };
    return new HelpCommands(frmMain.menus(), std::move(targets), &frmMain);
}

// Without an updater window of the expected type, report is never called; nor is it called when
// the updater finds nothing newer.
void CheckForUpdateAtStart(TfrmMain &frmMain, std::function<void(const UpdateNotice &)> report)
{
    auto *updater = qobject_cast<TKelvoUpdater *>(frmMain.startupWindow(u"KelvoUpdater"_s));
    if (!updater)
        return;
    // Becomes null when the window is destroyed, so an answer that arrives later is dropped
    // instead of reading texts from a deleted window.
    QPointer<TKelvoUpdater> guard(updater);
    updater->NeedUpdate([guard, report = std::move(report)](bool newer) {
        if (newer && guard)
            report({guard->updatedateText(), guard->updateversion(), guard->currentversion()});
    });
}

} // namespace vantrel

#include "moc_helpcommands.cpp"
