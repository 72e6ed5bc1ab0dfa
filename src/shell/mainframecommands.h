#pragma once

#include "platform/tcolor.h"
#include "shell/mainprint.h"
#include "shell/programsettings.h"
#include "shell/resultscolumns.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QMouseEvent;
class QTableView;

namespace vantrel {

class TfrmMain;
struct GridClick;

// The main window's frame commands: the column editing of the results and live-sections grids,
// car and class selection, the colour, font and theme commands, the grid gestures, printing and
// copying, Refresh and the once-a-second status. The work is done by the headless routines
// (resultscolumns, carselection, colourscheme, mainlayout, mainprint); this class connects them
// to the menu items and the grids and asks the user. A child of the main window; main thread.
class MainFrameCommands : public QObject
{
    Q_OBJECT

public:
    explicit MainFrameCommands(TfrmMain &window);

    void setPopupCell(QTableView *grid, int column, int row);

    // Puts a grid view in place of the frame's grid of that object name (the results grids'
    // own view and model replace the placeholders), keeping the columns and the gestures.
    void installGrid(const QString &name, QTableView *view);

    // Results columns.
    ResultsColumnSet resultsColumns() const;
    void setResultsColumns(const ResultsColumnSet &set);
    void EditColumn();
    void changeResultsField(const QString &text);
    void InsertColumn();
    void DeleteColumn();
    void AutoSizeResultsColumns();
    // The results columns with a sample text take its width (hidden ones stay hidden); a font
    // change (allColumns) first gives every column the default time width.
    void SizeResultsColumns(bool allColumns);
    // Writes the results columns and the popup's checks to the settings file, where a new
    // scoreboard window reads them.
    void SaveResultsColumns();
    QComboBox *fieldList() const { return m_fieldList; }

    // Live-sections columns.
    void ResetLiveSectionColumns();
    void ResetSectionColumns();
    void ShowAsSpeed();
    void HideColumn();
    void FreezeColumns();
    void SyncFastestSplitsColumns();
    int frozenColumns() const { return m_frozenColumns; }

    // Car and class selection.
    void setTeamCar(bool ask);
    // Makes list the team cars: the setting, the Set Team Car caption, the model's team car and
    // the session's copy. With clearAbsent a first car not in the field clears the team car's
    // number (ResolveTeamCarClearingAbsent).
    void applyTeamCarList(const QString &list, bool clearAbsent);
    void setCompetitorCheckmark(int column, int row);
    void SelectAllResults();
    void DeselectAllResults();
    void HideCompetitor();
    void HideAllCars();
    void UnstickCars();
    void FillClassesSubMenu(QMenu *popup);

    // Colours, fonts and theme.
    void toggleDarkTheme();
    void RenderColorList();
    void setResultsFont();
    void SetLiveSectionsFont();
    void ResetFonts();
    // Colour dialogs over the display colours of section [Colors] and the window's own colour;
    // OK stores the choice, Cancel keeps the colour. True when a colour was chosen.
    bool setTitleColor();
    bool SetTeamCarColor();
    bool setHighlightColor();
    bool SetLappedCarColor();
    bool SetAnnouncementHightlightColor();
    bool setShadeColor();
    bool SetSessionBestColor();
    bool SetPersonalBestColor();
    bool SetBackgroundColor();
    bool SetFlashColor();

    // Mouse-down on a grid: records the cell and runs the colour and team-car gestures.
    void setPopUpSource(QTableView *grid, const QPoint &pos, Qt::MouseButton button,
        Qt::KeyboardModifiers modifiers);

    // Printing and clipboard.
    void copyGrid(MainGrid which, bool csv);
    void PrintResults();
    void PrintSetup();

    // Layout and status.
    void pnlSplitsResize();
    void refreshGrids(bool all);
    void statusTimer();

    // Announcements.
    void ClearAnnouncements();
    void SaveAnnouncements();

signals:
    // The team-car list was set: the windows that name the team car follow at once.
    void teamCarsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The cell of the last mouse-down on one of the three grids (row 0 is the title row, -1
    // outside the cells); every grid command works on it.
    struct PopupCell
    {
        QPointer<QTableView> grid;
        int column = -1;
        int row = -1;
    };

    QAction *item(const QString &name) const;
    bool askDisplayColor(TColor ProgramColors::*colour);
    bool checked(const QString &name) const;
    QTableView *grid(const QString &name) const;
    void connectItems();
    void watchGrid(QTableView *view);
    void showPopup(QTableView *view, const QPoint &globalPos);
    void runUpdateScoreboard();
    // A mouse-down on a grid cell as the gesture rules see it.
    GridClick gridClick(QTableView *view, int column, int row, Qt::MouseButton button,
        Qt::KeyboardModifiers modifiers) const;
    void colorGesture(QTableView *view, int column, int row, bool classColour);
    QString numberCell(int row) const;
    QString cellText(QTableView *view, int column, int row) const;
    int titleColumn(QTableView *view, const QString &title) const;

    TfrmMain &m_window;
    PopupCell m_popup;
    QComboBox *m_fieldList = nullptr; // cbxFieldList
    int m_frozenColumns = 0;
    bool m_committing = false;
};

} // namespace vantrel
