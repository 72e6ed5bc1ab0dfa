#pragma once

#include "feed/logarchive.h"
#include "platform/datafolder.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace vantrel {

class MainMenus;
class TfrmMain;

// The main window's Help commands (About, the web-site links, the support package, Clean
// Registry) and the commands that move the program's own files: Upload Logfile, Export Settings
// and Import Settings. Transfers run on a worker thread and their announcements come back to the
// main thread in order. A child of the main window; main thread.
class HelpCommands : public QObject
{
    Q_OBJECT

public:
    struct Targets
    {
        std::function<QString()> dataFolder; // with final "/"
        std::function<QString()> settingsBasePath;
        std::function<QString()> logFolder;
        std::function<QString()> sessionLogFile; // the log in use or last used; may be empty
        std::function<QString()> openDatabaseFile; // never written by an import
        QString crashReportFolder; // where crash reports of the program land
        QString programFile;
        std::function<void(const QString &text)> announce;
        std::function<void()> rereadSettings; // the main window's show processing
        std::function<void()> showAbout; // hides the alert and shows the updater window
        std::function<void(const QUrl &url)> openUrl; // empty: the desktop's browser
        std::function<ProgramLocation()> location; // for Clean Registry
        UploadOptions uploadOptions;
    };

    // Connects the items of the menus that exist.
    HelpCommands(MainMenus &menus, Targets targets, QObject *parent);
    ~HelpCommands() override;

    // The address each link item opens.
    static QUrl LinkAddress(const QString &itemName);

    void PackageAndSendFiles();
    void mnuUploadLogfileClick();
    void mnuExportSettingsClick();
    void mnuImportSettingsClick();
    void CleanRegistry();

    // True while an upload runs on the worker thread.
    bool uploading() const;

private:
    struct Worker;

    void announce(const QString &text);
    // Sends an archive on the worker thread; then, on this thread, after the announcement.
    void upload(const QString &archive, const LoggingConfig &config,
        std::function<void(const UploadResult &)> then);

    Targets m_targets;
    std::shared_ptr<Worker> m_worker;
};

struct UpdateNotice;

// Connects the commands to the main window's menus and folders.
HelpCommands *AttachHelpCommands(TfrmMain &frmMain);

// The start-up's update check (MainWindowHooks::checkForUpdate): asks the updater window and
// returns at once; report runs later, on the main thread, when a newer version is offered.
void CheckForUpdateAtStart(TfrmMain &frmMain, std::function<void(const UpdateNotice &)> report);

} // namespace vantrel
