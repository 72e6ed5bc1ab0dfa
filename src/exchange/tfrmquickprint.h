#pragma once

#include "shell/formlayout.h"
#include "shell/printcanvas.h"

#include <QPointer>
#include <QPrinter>
#include <QRect>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPainter;
class QTableView;

namespace vantrel {

class TfrmCarTracker;
class TfrmMain;
class WindowRegistry;
struct QuickPrintPage;

// What one document of a print command held, kept while recording for a look at the printout
// without reading the paper: the canvas's record, the map blocks drawn on its pages and the
// number of pages.
struct QuickPrintDocument
{
    struct Map
    {
        QString window; // the map window's object name
        int page = 0;
        QRect block; // left, top, width and height handed to the map
    };
    std::vector<PrintCanvas::Item> items;
    std::vector<Map> maps;
    int pages = 0;
    bool footer = false; // ended with the page line
    bool mapPage = false; // a map printed by its own window's Print command
};

// The quick-print window: prints the chosen report grids (F4, F1, F2, F3) and best maps in one
// command, grouped or one by one, on one printer of its own. Created once at start-up, lives
// until the program ends. Main thread; the grids and map windows it prints keep their own locks.
class TfrmQuickPrint : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmQuickPrint(TfrmMain &main, QWidget *parent = nullptr);
    ~TfrmQuickPrint() override;

    // Reads the check boxes and the window's bounds from the program settings file.
    void FormCreate();
    void SaveSettings();
    void SetupPrinter();
    // The print command: runs on from timers while a report window is brought forward.
    void PrintReports();
    void Cancel();

    bool printing() const { return m_running; }
    QPrinter &printer() { return m_printer; }
    // Asks for the printer of a print command instead of the standard print dialog (the
    // system's printers and printing to a PDF file), which an empty question brings back;
    // false cancels the command.
    using PrinterQuestion = std::function<bool(QPrinter &printer)>;
    void setPrinterQuestion(PrinterQuestion ask) { m_askPrinter = std::move(ask); }
    // How long a report window is given to show before its grid is printed (ms).
    void setPrepareWait(int ms) { m_prepareWait = ms; }
    // Gives each document a PDF file of its own (document number from 0), for looking at.
    // Otherwise a command that prints to a file puts every document into that one file, each
    // from a new page.
    void setOutputFileNamer(std::function<QString(int document)> namer)
    {
        m_fileNamer = std::move(namer);
    }
    void setRecording(bool on) { m_recording = on; }
    const std::vector<QuickPrintDocument> &documents() const { return m_documents; }

signals:
    // The command ended: printed, cancelled or stopped by an error.
    void printFinished(int items);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // A step returns the time to wait before the next one, or -1 to go straight on.
    using Step = std::function<int()>;

    bool askPrinter();
    void runSteps();
    void finish();
    bool startDocument();
    // The open document, started below its page line when there is none; false (the command
    // stops) when the printer cannot start one.
    bool openDocument();
    // The open document's page as the layout arithmetic takes it.
    QuickPrintPage currentPage() const;
    void endDocument(bool withFooter);
    void closeDocument();
    void abortDocument();
    // Ends the one job of a command that prints to a file.
    void endFileJob();
    // Opens the file job, or starts a new page of it.
    bool startFilePage();
    int pageLine(int y);
    void applyOutputFile();
    void addReport(const QString &formName, bool isTrapSpeeds, int wait);
    void addMap(int which, bool second);
    void printMapBeside(int reportTop, int startPage, int right);
    QTableView *gridOf(QWidget *window) const;

    TfrmMain &m_main;
    FormLayout m_layout;
    std::vector<QCheckBox *> m_checks;
    QCheckBox *m_cbxPrintGroup = nullptr;
    QCheckBox *m_cbxPrintMaps = nullptr;
    QComboBox *m_cbxFontSize = nullptr;
    QComboBox *m_cbxCopies = nullptr;

    QPrinter m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<PrintCanvas> m_canvas;
    bool m_documentOpen = false;
    int m_documentCount = 0;
    std::function<QString(int)> m_fileNamer;
    PrinterQuestion m_askPrinter;
    bool m_fileJob = false; // this command prints to one file: its documents share one job
    bool m_recording = false;
    std::vector<QuickPrintDocument> m_documents;

    std::deque<Step> m_steps;
    bool m_running = false;
    bool m_destroying = false;
    int m_prepareWait = 1000;
    int m_fontSize = 0;
    int m_items = 0;
    int m_y = 1;
    int m_lineHeight = 0;
    std::map<QWidget *, bool> m_wasVisible;
};

// Registers the window's factory; "Load Settings" reads its settings again.
void AttachQuickPrint(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
