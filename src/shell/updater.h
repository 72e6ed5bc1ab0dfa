#pragma once

#include "platform/programupdate.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vantrel {

// Where the updater looks and what it replaces. current() gives the running program's; tests
// point the addresses at a local server and the folders at temporary ones.
struct UpdaterSetup
{
    QString checkUrl; // the update information file (https)
    QString downloadFolder; // empty: the user's Downloads folder
    QString cacheFolder; // receives the information file
    QString caFile; // certificates to trust instead of the system's; empty: the system's
    QByteArray publicKey; // of the package signatures
    QString programFile;
    QStringList arguments; // the command line: "INSTALLING" resumes an installation
    // Starts the installed program; true when it started.
    std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
    // Ends the program after a restart was started: detaches the close handlers and quits.
    std::function<void()> endProgram;

    static UpdaterSetup current();
};

// The program updater, which is also the About window ("KelvoUpdater"): shows the program's
// identity, checks the update server, downloads a package with its signature and installs it.
// Transfers run on worker threads and report back to this window, so neither the start-up nor
// the window ever waits for a server. Created once at start-up; closing only hides it. Main
// thread.
class TKelvoUpdater : public QWidget
{
    Q_OBJECT

public:
    explicit TKelvoUpdater(UpdaterSetup setup, QWidget *parent = nullptr);
    ~TKelvoUpdater() override;

    // The "Check Update" button; the result arrives later.
    void CheckUpdate();
    // Runs a check and then calls done with whether the server offers a newer version.
    void NeedUpdate(std::function<void(bool newer)> done);
    void DownloadUpdate();
    void btnInstallUpdateClick();
    // Resumes an installation in a copy started with "INSTALLING".
    void ContinueInstall();

    QString currentversion() const { return m_currentVersion; }
    QString updateversion() const { return m_updateVersion; }
    QDate updatedate() const { return m_updateDate; }
    QString updatedateText() const { return m_updateDateText; }
    bool busy() const { return m_busy; }

    QLabel *labApplicationVersion = nullptr;
    QLabel *labConnectionState = nullptr;
    QPushButton *btnCheckUpdate = nullptr;
    QPushButton *btnDownloadUpdate = nullptr;
    QPushButton *btnInstallUpdate = nullptr;
    QPlainTextEdit *mmoUpdate = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Mailbox;

    void fillIdentity();
    void addLog(const QString &line);
    void addLog(const QStringList &lines);
    void checkFinished(const UpdateCheck &result);
    void installFinished(const InstallResult &result);
    void showProgress(qint64 received, qint64 total);
    void tmrUpdateTimer();
    // Runs work on a worker thread; its result is handed to finish on this window's thread
    // unless the window is gone by then.
    template<typename Result>
    void runInBackground(std::function<Result()> work, std::function<void(const Result &)> finish);
    TransferProgress progressReporter();
    // Where DownloadUpdate puts the package the server offers; empty when its address names none.
    QString downloadedPackage() const;

    UpdaterSetup m_setup;
    std::shared_ptr<Mailbox> m_mailbox;
    QString m_currentVersion;
    QString m_updateVersion = QStringLiteral("N/A");
    QDate m_updateDate;
    QString m_updateDateText;
    QString m_updateUrl;
    QString m_packageFile;
    QString m_productName;
    bool m_busy = false;
    std::vector<std::function<void(bool)>> m_waitingForCheck;
    QLabel *labApplicationName = nullptr;
    QLabel *labApplicationTItle = nullptr;
    QLabel *labApplicationExe = nullptr;
    QLabel *labDeveloper = nullptr;
    QLabel *labCopyright = nullptr;
    QTimer tmrUpdate;
};

} // namespace vantrel
