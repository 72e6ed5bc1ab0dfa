#pragma once

#include "analysis/exchange/csvimport.h"
#include "store/importtotals.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;

namespace vantrel {

class TfrmMain;
class WindowRegistry;

// The CSV importer: rebuilds a session from the race-information system's reports, one file per
// "Process File". The report is streamed from its file in slices from the event loop, each slice
// under InputLock, with a progress box whose Cancel puts the session back as it was; the memo
// shows the report's first and last lines with the run's messages. Created once at
// start-up and shown modally by the main window's Import command. Main thread.
class TfrmCSVImporter : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCSVImporter(TfrmMain &main, QWidget *parent = nullptr);
    ~TfrmCSVImporter() override;

    void FormShow();
    void FormResize();
    // "Process File": chooses a report, recognises it and starts its run.
    void ProcessUnicode();
    // Where the open dialog starts; the Import command passes the playback folder.
    Q_INVOKABLE void SetOpenDialogFolder(const QString &folder) { m_dialogFolder = folder; }

    // The open dialog as the next "Process File" offers it.
    QString openDialogTitle() const { return m_dialogTitle; }
    QString openDialogFileName() const { return m_dialogFileName; }
    // True while a run takes lines.
    bool running() const { return m_run != nullptr; }
    // True while Apply's import totals run from the event loop.
    bool applying() const { return m_totals != nullptr; }
    // "Apply": ranks the field and starts the import totals, which run in slices from the event
    // loop; at their end it writes the session tables, sets the team car, stores the session's
    // header row and moves a session still in the default database to a file named after it.
    void ApplyImport();
    // The clock of Apply's memo lines, in seconds; a test sets its own.
    void setApplyClock(std::function<double()> seconds) { m_applyClock = std::move(seconds); }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void runSlice();
    void applySlice();
    void finishApply();
    void endTotals();
    double applySeconds() const;
    void writePieces();
    void showMessages();
    void closeRun();
    void failRun(const QString &text);
    void cancelRun();
    void closeProgress();
    void setMemo(QStringList lines);
    void addReportLines(const QStringList &lines);
    void addMemoMessages(const QStringList &messages);
    void showMemo();

    TfrmMain &m_main;
    QLineEdit *edtFilename = nullptr;
    QPlainTextEdit *mmoOutput = nullptr;
    QPushButton *btnProcess = nullptr;
    QLabel *labSessionCode = nullptr;
    QCheckBox *cbxCrossings = nullptr;
    QCheckBox *cbxSections = nullptr;
    QCheckBox *cbxPitStops = nullptr;
    QCheckBox *cbxLaps = nullptr;
    QCheckBox *cbxRaceRank = nullptr;
    QPushButton *btnApply = nullptr;

    QString m_dialogTitle;
    QString m_dialogFileName;
    QString m_dialogFolder;
    QString m_fileName; // the report of the run
    // What the memo shows: the first lines, and of a long report the last report lines and the
    // messages after them, so that a report of any size keeps a bounded memo.
    QStringList m_memoLines;
    std::deque<QString> m_memoTail;
    qsizetype m_memoHidden = 0;
    QStringList m_memoMessages;
    qsizetype m_messagesHidden = 0;
    std::unique_ptr<CsvImportRun> m_run;
    QProgressDialog *m_progressBox = nullptr;
    std::function<double()> m_applyClock;
    std::unique_ptr<ImportTotalsRun> m_totals;
    QElapsedTimer m_applyTimer;
};

// Registers the window's factory with the registry; the program calls it once at start-up.
void AttachCsvImporter(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
