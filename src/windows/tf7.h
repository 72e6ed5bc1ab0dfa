#pragma once

#include "analysis/scoreboard/scoreboardboard.h"
#include "analysis/scoreboard/scoreboardcolumns.h"
#include "analysis/scoreboard/scoreboardpanel.h"
#include "windows/analysiswindow.h"

class QComboBox;
class QFrame;
class QLabel;
class QBoxLayout;

namespace vantrel {

class WindowRegistry;

// A scoreboard window (form "F7" at start-up, "F7_" + n for those the Scoreboard command opens):
// the field as a large-type board with a session panel, its columns chosen per window and kept
// in the section "TimingWindow_" + its Tag and in ".fields" files. Its ScoreboardBoard keeps the
// rows and builds both grids' cells under InputLock; the grids paint the stored cells without
// it. Owned by the main window; main thread only.
class TF7 : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TF7(TfrmMain &main, QWidget *parent = nullptr);
    ~TF7() override;

    // The settings of one section ("F7" names the window's own, "TimingWindow_" + Tag). No INI:
    // fileName, or the program settings file when that is empty.
    void LoadSettings(const IniFile *ini, const QString &fileName, const QString &section);
    void SaveSettings(IniFile *ini, const QString &fileName, const QString &section);
    void ResetColumns();
    void SetColumnTitles();
    void LocateNrColumn();
    // Sizes the columns of grid (the first grid when null) to their texts.
    void AutoSizeColumns(QTableView *grid = nullptr);

    // The rebuild; refresh (the Refresh command) empties the board first.
    void Rebuild(bool refresh);
    void FillScoreboardGrid();
    // The option items' routine: the column set-up and a fill.
    void toggleMenuItem();
    // The resize step every save begins with: the column file, the floating rectangle, a reset.
    void FormResize();

    void InsertColumn();
    void EditColumn();
    void DeleteColumn();
    void ChangeField();
    void columnMoved(int fromVisual, int toVisual);
    // askName false: written to the file of the naming rule without a dialog.
    void SaveFields(bool askName);
    void LoadFields();
    void CopyFieldsfromSessionResults();

    // Popup commands.
    void mnuFullScreenClick();
    // A double click on the form: maximised without a border, or back to normal with one.
    void toggleFullScreenMode();
    // A double click on the session panel: border or none.
    void toggleBorders();
    void setBorderless(bool none);
    bool borderless();
    void setResultsFont();
    void setSessionFont();
    void mnuTopRowClick();
    void mnuApplyToAllClick();
    void mnuBackgroundColorClick();
    // The popup opens: the classes submenu follows the session's classes.
    void ppmMenuPopup();
    // A class item, "All" or "Exclude Other Classes" was clicked.
    void UpdateMenuItem(QAction *sender);
    // A double click on a logo: key "Logo1" or "Logo2" of section "F7".
    void setDefaultLogo(const QString &key);
    // Mouse release on a grid cell (row 0: the header; row -1: no cell).
    void sgdResultsMouseUp(const QTableView *view, int32_t column, int32_t row,
        Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // A double click: a header sorts by its column, a data row opens its car's time card.
    void boardDoubleClick();

    // The cell of the last mouse release in either grid (row 0: the header).
    void setClickedCell(int32_t column, int32_t row);
    int32_t clickedCol() const { return m_clickedCol; }
    int32_t clickedRow() const { return m_clickedRow; }

    const ScoreboardBoard &board() const { return m_board; }
    QStringList columns() const { return m_columns.Codes; }
    std::vector<int32_t> columnWidths() const { return m_columns.Widths; }
    int32_t NrColumn() const { return m_columns.NrColumn; }
    bool splitBoard() const { return m_split; }
    QTableView *grid2() const { return m_grid2; }
    QComboBox *fieldList() const { return m_fieldList; }
    QFrame *sessionPanel() const { return m_panel; }
    QString label(const QString &name) const;
    bool checked(const QString &name) const;

    // Arranges the session panel for the live session: captions, the strip or the column.
    void ResetSessionInfo();
    bool panelIsStrip() const { return m_panelStrip; }

    // A new track or track kind: the next rebuild starts afresh.
    Q_INVOKABLE void markResetPending() { ResetPending = true; }

    int32_t TopRow = 0;
    int32_t RowSpace = 0;
    bool ResetPending = false;

    // Whether the creation's set-up ran (a family board runs it once its form name is known).
    bool created() const { return m_created; }

protected:
    QString dockStateSection() const override { return objectName(); }
    void windowSetUp() override;
    void saveWhenHidden() override { SaveSettings(nullptr, QString(), QStringLiteral("F7")); }
    void compute() override;
    // The board's rows, both grids and the flag are the session before's: the next draw starts
    // over, as for a new session code.
    void clearSession() override;
    void layoutColumns() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();
    void buildPanel();
    void connectCommands();
    void loadLogos();
    void applyPanelLabelLook();
    ScoreboardPanelKind panelKind() const;
    ScoreboardSessionKind liveKind() const;
    ScoreboardOptions options() const;
    QString resolveSection(const QString &section) const;
    void setColumns(const QStringList &codes, const std::vector<int32_t> &widths);
    void showColumns();
    void applyRowHeight();
    int32_t visibleRows() const;

    ScoreboardBoard m_board;
    ScoreboardColumnSet m_columns;
    QTableView *m_grid2 = nullptr;
    QComboBox *m_fieldList = nullptr;
    QFrame *m_panel = nullptr;
    QBoxLayout *m_body = nullptr;
    bool m_split = false;
    bool m_created = false;
    bool m_panelLayoutRunning = false;
    bool m_panelStrip = false;
    bool m_resizing = false; // the automatic write runs once a resize ends
    int32_t m_clickedCol = -1;
    int32_t m_clickedRow = -1;
    QString m_lastSessionCode;
    bool m_lastIsOval = false;
    QString m_flagImageFile;
    TColor m_alternateTire = Colors::Red;
    class QTimer *m_resizeEnd = nullptr;
};

// Registers the start-up scoreboard "TF7" (layout "F7" in the display templates) and the
// scoreboard family the Scoreboard command and the templates open. Call once, before the
// start-up windows are made.
void AttachScoreboards(TfrmMain &main, WindowRegistry &registry);

// The results refresh's step for the scoreboards: every visible one rebuilds; one that fails
// shows "Error: Update TimingWindow" in the main window's caption and the rest go on.
void UpdateScoreboards(TfrmMain &main);

// The scoreboards the program has: F7 and the family's windows.
std::vector<TF7 *> Scoreboards(TfrmMain &main);

} // namespace vantrel
