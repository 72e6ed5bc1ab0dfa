/*
 * Shows the program's version data and takes an update through three steps, check, download and
 * install, each started on the window's thread and run on a worker. One busy flag admits a single
 * step at a time, and later steps use what earlier ones left in the members, such as the package
 * address and the package file. Results and progress return through a mailbox shared with the
 * workers, which drops them once the window is gone. A program started with the installing switch
 * goes through check and install by itself, using a package already on disk.
 */
#include "shell/updater.h"

#include "platform/download.h"
#include "platform/processes.h"
#include "platform/systeminfo.h"
#include "platform/threadhandoff.h"
#include "shell/usermessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The folder of the update information files on the maker's server; a release build replaces it.
const QString UpdateServerFolder = u"https://vantrel.example/updates/"_s;
const QString NotAvailable = u"N/A"_s;

// The program path does not count: a program in a folder of that name is not installing.
bool isInstalling(const QStringList &arguments)
{
    return parametersHaveSwitch(arguments.mid(1), u"INSTALLING"_s);
}

// Takes the first line that begins with the label and " = ", so "File Version = 1.2.3" gives
// "1.2.3". The match is case-sensitive, and no match gives an empty string.
QString versionValue(const QStringList &lines, const QString &label)
{
    const QString prefix = label + u" = "_s;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// Both labels are made without a parent; the window becomes their owner when the constructor adds
// the grid to the window's layout.
QLabel *addRow(QGridLayout *grid, int row, const QString &titleName, const QString &title,
    const QString &valueName)
{
    auto *caption = new QLabel(title);
    caption->setObjectName(titleName);
    auto *value = new QLabel(NotAvailable);
    value->setObjectName(valueName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

// The way back from a worker thread: it posts only while the window exists, and the window
// clears the pointer under the same lock when it goes.
struct TKelvoUpdater::Mailbox
{
    QMutex mutex;
    TKelvoUpdater *window = nullptr;

    void post(std::function<void(TKelvoUpdater &)> call)
    {
        // The lock is held until the call is posted, so the destructor cannot get past its own
        // lock in between and the target still exists while it is used here.
        const QMutexLocker lock(&mutex);
        if (!window)
            return;
        TKelvoUpdater *target = window;
        postToThread(target, [target, call = std::move(call)] { call(*target); });
    }
};

UpdaterSetup UpdaterSetup::current()
{
    UpdaterSetup setup;
    setup.programFile = QCoreApplication::applicationFilePath();
    setup.checkUrl = UpdateCheckAddress(UpdateServerFolder, setup.programFile);
    setup.downloadFolder = GetKnownFolderPath(KnownFolder::Downloads);
    setup.cacheFolder = GetKnownFolderPath(KnownFolder::InternetCache);
    setup.publicKey = BuiltInUpdateKey();
    setup.arguments = QCoreApplication::arguments();
    setup.startProgram = [](const QString &program, const QStringList &arguments) {
        // Detached, so the new program outlives this one; its own folder becomes the working
        // directory.
        return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
    };
    // exit() sends no close events: the main window's close questions are not asked again.
    setup.endProgram = [] { QCoreApplication::exit(0); };
    return setup;
}

TKelvoUpdater::TKelvoUpdater(UpdaterSetup setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_setup(std::move(setup))
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->window = this;
    setObjectName(u"KelvoUpdater"_s);
    auto *grid = new QGridLayout;
    labApplicationName
        = addRow(grid, 0, u"labApplication"_s, u"Application"_s, u"labApplicationName"_s);
    labApplicationTItle = addRow(grid, 1, u"labTitle"_s, u"Title"_s, u"labApplicationTItle"_s);
    labApplicationExe = addRow(grid, 2, u"labExecute"_s, u"Executable"_s, u"labApplicationExe"_s);
    labApplicationVersion
        = addRow(grid, 3, u"labVersion"_s, u"Version"_s, u"labApplicationVersion"_s);
    labDeveloper = addRow(grid, 4, u"labDeveloperLabel"_s, u"Developer"_s, u"labDeveloper"_s);
    labCopyright = addRow(grid, 5, u"labCopyrightLabel"_s, u"Copyright"_s, u"labCopyright"_s);
    grid->setColumnStretch(1, 1);

    btnCheckUpdate = new QPushButton(u"Check Update"_s);
    btnCheckUpdate->setObjectName(u"btnCheckUpdate"_s);
    btnDownloadUpdate = new QPushButton(u"Download"_s);
    btnDownloadUpdate->setObjectName(u"btnDownloadUpdate"_s);
    btnDownloadUpdate->setEnabled(false);
    btnInstallUpdate = new QPushButton(u"Install Update"_s);
    btnInstallUpdate->setObjectName(u"btnInstallUpdate"_s);
    btnInstallUpdate->setEnabled(false);
    labConnectionState = new QLabel(u"Connection"_s);
    labConnectionState->setObjectName(u"labConnectionState"_s);
    labConnectionState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCheckUpdate);
    buttons->addWidget(btnDownloadUpdate);
    buttons->addWidget(btnInstallUpdate);
    buttons->addWidget(labConnectionState, 1);

    mmoUpdate = new QPlainTextEdit;
    mmoUpdate->setObjectName(u"mmoUpdate"_s);
    mmoUpdate->setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(mmoUpdate, 1);
    resize(560, 420);

    tmrUpdate.setObjectName(u"tmrUpdate"_s);
    tmrUpdate.setInterval(1000);
    connect(&tmrUpdate, &QTimer::timeout, this, &TKelvoUpdater::tmrUpdateTimer);
    connect(btnCheckUpdate, &QPushButton::clicked, this, &TKelvoUpdater::CheckUpdate);
    connect(btnDownloadUpdate, &QPushButton::clicked, this, &TKelvoUpdater::DownloadUpdate);
    connect(btnInstallUpdate, &QPushButton::clicked, this, &TKelvoUpdater::btnInstallUpdateClick);

    fillIdentity();
    // Shown here only: nothing of it is sent anywhere.
    addLog(u"Your IP Addresses:"_s);
    addLog(GetLocalIPAddresses());
    // Showing is what resumes an installation, because showEvent arms the timer for it. It runs
    // inside this constructor, so the widgets and the timer have to be set up by now.
    if (isInstalling(m_setup.arguments))
        show();
}

TKelvoUpdater::~TKelvoUpdater()
{
    // Waits for a post in progress, then makes later ones do nothing. A worker still running keeps
    // the mailbox alive through its own shared pointer.
    const QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->window = nullptr;
}

// Runs again at each show and then also resets a version label that a check has changed. The
// members keep an empty text where the labels show N/A, so the placeholder does not reach the
// version comparison.
void TKelvoUpdater::fillIdentity()
{
    QStringList lines;
    ReadVersionInfo(lines);
    m_productName = versionValue(lines, u"Product Name"_s);
    const auto orNotAvailable
        = [](const QString &text) { return text.isEmpty() ? NotAvailable : text; };
    labApplicationName->setText(orNotAvailable(m_productName));
    labApplicationTItle->setText(orNotAvailable(versionValue(lines, u"Description"_s)));
    QString exe = versionValue(lines, u"Original File Name"_s);
    if (exe.isEmpty())
        exe = QFileInfo(m_setup.programFile).fileName();
    labApplicationExe->setText(orNotAvailable(exe));
    m_currentVersion = versionValue(lines, u"File Version"_s).trimmed();
    labApplicationVersion->setText(orNotAvailable(m_currentVersion));
    labDeveloper->setText(orNotAvailable(versionValue(lines, u"Company Name"_s)));
    labCopyright->setText(orNotAvailable(versionValue(lines, u"Copyright"_s)));
    setWindowTitle(u"About: "_s + m_productName + u" version "_s + m_currentVersion);
}

void TKelvoUpdater::addLog(const QString &line)
{
    mmoUpdate->appendPlainText(line);
}

void TKelvoUpdater::addLog(const QStringList &lines)
{
    for (const QString &line : lines)
        addLog(line);
}

// The busy flag is set here and cleared in the posted call, both on the window's thread, so it
// needs no lock. Callers test the flag first; this method does not. The finish function may
// capture the window, since it runs only by way of the mailbox, but work must not touch it.
template<typename Result>
void TKelvoUpdater::runInBackground(
    std::function<Result()> work, std::function<void(const Result &)> finish)
{
    m_busy = true;
    btnCheckUpdate->setEnabled(false);
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    // The worker holds copies of everything it reads; the window may be gone when it ends.
    QThread *thread
        = QThread::create([mailbox, work = std::move(work), finish = std::move(finish)] {
              Result result = work();
              mailbox->post([result = std::move(result), finish](TKelvoUpdater &window) {
                  // Cleared before finish runs, so that finish can start the next step at once:
                  // ContinueInstall's callback goes from the check straight into
                  // btnInstallUpdateClick, which returns while busy.
                  window.m_busy = false;
                  window.btnCheckUpdate->setEnabled(true);
                  finish(result);
              });
          });
    // The thread object has no parent and deletes itself when done, so destroying the window does
    // not destroy a thread that is still running.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// The returned function is called during a transfer on the worker. It holds the mailbox and not
// the window, so it may outlive the window.
TransferProgress TKelvoUpdater::progressReporter()
{
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    return [mailbox](qint64 received, qint64 total) {
        mailbox->post(
            [received, total](TKelvoUpdater &window) { window.showProgress(received, total); });
    };
}

void TKelvoUpdater::CheckUpdate()
{
    if (m_busy)
        return;
    UpdateCheckRequest request;
    request.checkUrl = m_setup.checkUrl;
    request.currentVersion = m_currentVersion;
    request.cacheFolder = m_setup.cacheFolder;
    request.caFile = m_setup.caFile;
    request.progress = progressReporter();
    runInBackground<UpdateCheck>([request] { return CheckForUpdate(request); },
        [this](const UpdateCheck &result) { checkFinished(result); });
}

// The callback is queued before the check starts, and checkFinished answers it, with false when
// the server was not reached. If a check is already running, CheckUpdate returns at once and that
// check answers this callback too.
void TKelvoUpdater::NeedUpdate(std::function<void(bool newer)> done)
{
    m_waitingForCheck.push_back(std::move(done));
    CheckUpdate();
}

void TKelvoUpdater::checkFinished(const UpdateCheck &result)
{
    addLog(result.log);
    // When the server was not reached, the version, date and address from an earlier check stay as
    // they are.
    if (result.reached) {
        m_updateVersion = result.info.version;
        m_updateDate = result.info.date;
        m_updateDateText = result.info.date.isValid()
            ? QLocale().toString(result.info.date, QLocale::ShortFormat)
            : result.info.dateText;
        m_updateUrl = result.info.url;
        btnDownloadUpdate->setEnabled(!m_updateUrl.isEmpty());
        const VersionLabel label = UpdateVersionLabel(m_currentVersion, m_updateVersion);
        labApplicationVersion->setText(label.text);
        labApplicationVersion->setStyleSheet(
            label.newVersion ? u"color: red"_s : u"color: black"_s);
        btnDownloadUpdate->setStyleSheet(label.newVersion ? u"color: green"_s : u"color: black"_s);
        if (label.newVersion && isVisible())
            btnDownloadUpdate->setFocus();
    }
    const bool newer = result.reached && IsNewerVersion(m_updateVersion, m_currentVersion);
    // The member list is emptied before the first call, so a callback that calls NeedUpdate again
    // queues for the next check and does not change the list being walked.
    std::vector<std::function<void(bool)>> waiting;
    waiting.swap(m_waitingForCheck);
    for (const auto &done : waiting)
        done(newer);
}

void TKelvoUpdater::DownloadUpdate()
{
    if (m_updateUrl.isEmpty() || m_busy)
        return;
    PackageDownloadRequest request;
    request.packageUrl = m_updateUrl;
    request.downloadFolder = m_setup.downloadFolder;
    request.caFile = m_setup.caFile;
    request.progress = progressReporter();
    // Install stays off while the package is fetched and comes back only when it is ready; a
    // failed download also clears the remembered file.
    btnInstallUpdate->setEnabled(false);
    runInBackground<PackageDownload>([request] { return DownloadPackage(request); },
        [this](const PackageDownload &result) {
            addLog(result.log);
            for (const QString &message : result.messages)
                ShowUserMessage(UserMessageKind::Error, message);
            m_packageFile = result.ready ? result.packageFile : QString();
            btnInstallUpdate->setEnabled(result.ready);
            if (result.ready) {
                addLog(u"Update downloaded and ready to install."_s);
                addLog(u"Please click Install Update to complete the installation."_s);
                btnInstallUpdate->setFocus();
            }
        });
}

// Only works out a path; ContinueInstall tests for itself whether the file exists.
QString TKelvoUpdater::downloadedPackage() const
{
    DownloadOptions options;
    options.downloadFolder = m_setup.downloadFolder;
    options.fileName = PackageFileName(m_updateUrl);
    return options.fileName.isEmpty() ? QString() : DownloadTarget(m_updateUrl, options);
}

// Prefers the file that the last download or ContinueInstall recorded, and otherwise derives the
// path from the address of the last check. With neither, or while a step runs, it returns
// silently.
void TKelvoUpdater::btnInstallUpdateClick()
{
    QString package = m_packageFile;
    if (package.isEmpty() && !m_updateUrl.isEmpty())
        package = downloadedPackage();
    if (package.isEmpty() || m_busy)
        return;
    InstallRequest request;
    request.packageFile = package;
    request.programFile = m_setup.programFile;
    request.currentVersion = m_currentVersion;
    request.publicKey = m_setup.publicKey;
    // Checking the signature walks the whole package and unpacking writes it: off the window's
    // thread, like the download.
    btnInstallUpdate->setEnabled(false);
    runInBackground<InstallResult>([request] { return InstallPackage(request); },
        [this](const InstallResult &result) { installFinished(result); });
}

// Only the Installed outcome goes on to the restart; the others enable the button again for
// another try. A different name is reported as information, other messages as errors.
void TKelvoUpdater::installFinished(const InstallResult &result)
{
    addLog(result.log);
    if (!result.message.isEmpty())
        ShowUserMessage(result.outcome == InstallOutcome::DifferentName
                ? UserMessageKind::Information
                : UserMessageKind::Error,
            result.message);
    if (result.outcome != InstallOutcome::Installed) {
        btnInstallUpdate->setEnabled(true);
        return;
    }
    addLog(u"Restarting Application"_s);
    // The close handlers stay in place unless the new copy is really on its way.
    if (m_setup.startProgram && m_setup.startProgram(m_setup.programFile, {u"-UPDATING"_s})) {
        addLog(u"If this window does not close within 30 seconds, please close the program "
               u"manually."_s);
        if (m_setup.endProgram)
            m_setup.endProgram();
        return;
    }
    addLog(u"*** The updated program could not be started. Please start it again by hand."_s);
}

// Checks first, because the package path is derived from the address that a check delivers. The
// timer goes back to the one-second status tick, which also removes showEvent's handler so that
// this does not run again at the next tick. A package found on disk is installed without a click,
// whether or not its version is newer.
void TKelvoUpdater::ContinueInstall()
{
    tmrUpdate.setInterval(1000);
    tmrUpdate.disconnect(this);
    connect(&tmrUpdate, &QTimer::timeout, this, &TKelvoUpdater::tmrUpdateTimer);
    NeedUpdate([this](bool) {
        if (m_updateUrl.isEmpty())
            return;
        const QString package = downloadedPackage();
        if (package.isEmpty() || !QFileInfo::exists(package))
            return;
        m_packageFile = package;
        btnInstallUpdate->setEnabled(true);
        addLog(u"Update downloaded and ready to install."_s);
        btnInstallUpdateClick();
    });
}

void TKelvoUpdater::showProgress(qint64 received, qint64 total)
{
    // Without a positive total there is no percentage to work out, so only the received count is
    // shown.
    if (total <= 0) {
        labConnectionState->setText(u"Downloading Update:"_s + QString::number(received));
        return;
    }
    // For example, 512 of 2048 gives "Downloading Update:512/2048 (25.00%)".
    const double percent = double(received) / double(total) * 100.0;
    labConnectionState->setText(u"Downloading Update:%1/%2 (%3%)"_s.arg(received).arg(total).arg(
        QString::number(percent, 'f', 2)));
}

void TKelvoUpdater::tmrUpdateTimer()
{
    // Leaves progress text alone during a step and replaces it at the first tick afterwards.
    // "Ready" is padded with 14 spaces to 19 characters.
    if (!m_busy)
        labConnectionState->setText(u"Ready"_s.leftJustified(19));
}

void TKelvoUpdater::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    activateWindow();
    fillIdentity();
    // With the switch, the status handler gives way to one that resumes the installation after
    // five seconds; the disconnect also prevents a second copy of it when the window is shown
    // again.
    if (isInstalling(m_setup.arguments)) {
        tmrUpdate.disconnect(this);
        connect(&tmrUpdate, &QTimer::timeout, this, [this] {
            // Stopped while ContinueInstall swaps the handler and the interval; the start after it
            // then ticks every second for the status text.
            tmrUpdate.stop();
            ContinueInstall();
            tmrUpdate.start();
        });
        tmrUpdate.setInterval(5000);
    }
    tmrUpdate.start();
}

void TKelvoUpdater::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QString caption = windowTitle();
    setWindowTitle(u"Form Pixels Per Inch: "_s + QString::number(logicalDpiY()));
    // With the window as context object, the pending call is dropped if the window is destroyed
    // within the second.
    QTimer::singleShot(1000, this, [this, caption] { setWindowTitle(caption); });
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace vantrel

#include "moc_updater.cpp"
