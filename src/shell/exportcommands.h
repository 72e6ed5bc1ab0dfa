#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace vantrel {

class TfrmMain;

// The main window's entry-list and lap-CSV commands: File > Save > "Save Entry List" and
// "Save CSV", File > "Get Entry List", and the Options items "AutoSave CSV" and "Basic CSV",
// whose states attach the live CSV writer. The work is done by the store's headless routines;
// this class asks for files, takes InputLock around them and reports. Owned by the main window;
// main thread. Get Entry List's transfers run on a thread of their own with a progress dialog
// and Cancel, so the window keeps drawing the race meanwhile; the entries are loaded on the main
// thread once they have ended.
class ExportCommands : public QObject
{
public:
    explicit ExportCommands(TfrmMain &window);
    ~ExportCommands() override; // cancels a running Get Entry List and waits for its thread

    // Hands the check states of "AutoSave CSV" and "Basic CSV" and the log folder to the live
    // session; the start-up calls it once the menu states and folders are restored.
    void applyLiveCsv();

    // sender true: the menu (a dialog chooses the file); false: the default file, no dialog.
    void SaveEntryList(bool fromMenu);
    void GetEntryList();
    void SaveCSV(bool fromMenu);

    // True from Get Entry List's start until its files are loaded.
    bool gettingEntryList() const { return m_entryListThread.joinable(); }

    // The entry-list server (scheme and host) and the download folder (empty: Downloads);
    // tests point them at a local server and a temporary folder.
    void setEntryListServer(const QString &address) { m_server = address; }
    void setDownloadFolder(const QString &folder) { m_downloadFolder = folder; }

private:
    void entryListFinished();

    TfrmMain &m_window;
    QString m_server;
    QString m_downloadFolder;
    std::thread m_entryListThread;
    std::shared_ptr<std::atomic<bool>> m_cancelEntryList;
    QPointer<QProgressDialog> m_entryListProgress; // a child of the window while shown
};

} // namespace vantrel
