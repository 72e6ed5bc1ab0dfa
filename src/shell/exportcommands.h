#pragma once

#include <QObject>
#include <QString>

namespace vantrel {

class TfrmMain;

// The main window's entry-list and lap-CSV commands: File > Save > "Save Entry List" and
// "Save CSV", File > "Get Entry List", and the Options items "AutoSave CSV" and "Basic CSV",
// whose states attach the live CSV writer. The work is done by the store's headless routines;
// this class asks for files, takes InputLock around them and reports. Owned by the main window;
// main thread.
class ExportCommands : public QObject
{
public:
    explicit ExportCommands(TfrmMain &window);

    // Hands the check states of "AutoSave CSV" and "Basic CSV" and the log folder to the live
    // session; the start-up calls it once the menu states and folders are restored.
    void applyLiveCsv();

    // sender true: the menu (a dialog chooses the file); false: the default file, no dialog.
    void SaveEntryList(bool fromMenu);
    void GetEntryList();
    void SaveCSV(bool fromMenu);

    // The entry-list server (scheme and host) and the download folder (empty: Downloads);
    // tests point them at a local server and a temporary folder.
    void setEntryListServer(const QString &address) { m_server = address; }
    void setDownloadFolder(const QString &folder) { m_downloadFolder = folder; }

private:
    TfrmMain &m_window;
    QString m_server;
    QString m_downloadFolder;
};

} // namespace vantrel
