#pragma once

#include "shell/programsettings.h"

#include <vector>

class QColor;
class QLabel;
class QListWidget;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;

namespace vantrel {

class MapImageView;

// The controls of the main window's first page, each under its original name: the results
// panel (session status and results grids) beside the track-map panel, the page control with
// the live sections below them, the announcement list and the right-hand dock panel. The grids
// and panels get their content from their own code; this class builds them and moves the
// layout values of the settings file in and out. Owned by the main window; main thread.
class MainWindowUi
{
public:
    // Builds the controls as the central widget of window.
    explicit MainWindowUi(QWidget *window);

    QTabWidget *pgMaster = nullptr;
    QWidget *tabDefault = nullptr;
    QSplitter *splRunningOrder = nullptr;
    QSplitter *splLiveSplits = nullptr;
    QWidget *pnlTop = nullptr;
    QSplitter *splSessionResults = nullptr;
    QWidget *pnlTrackMap = nullptr;
    // Where the primary map draws while it sits in pnlTrackMap.
    MapImageView *imgTrackmap = nullptr;
    // The two lines over the track map: the pit-lane line (or a feed warning) at the top, the
    // announcements (or the same warning) at the bottom.
    QLabel *txtCarsInPit = nullptr;
    QLabel *txtAnnouncements = nullptr;
    QWidget *pnlSessionResults = nullptr;
    QLabel *imgPitStatus = nullptr;
    QTableWidget *sgdSessionStatus = nullptr;
    // The grids are placeholders until their own views are installed (replaceGrid).
    QTableView *sgdSessionResults = nullptr;
    QSplitter *splAnnouncements = nullptr;
    QTabWidget *pgMain = nullptr;
    QWidget *tabPQ = nullptr;
    QWidget *pnlSplits = nullptr;
    QTableView *sgdLiveSections = nullptr;
    QTableView *sgdFastestSplits = nullptr;
    QListWidget *lstAnnouncements = nullptr;
    QWidget *pnlRightSide = nullptr;

    // The three grids that the frame commands serve: the member, its object name and the
    // object name of its popup menu.
    struct FrameGrid
    {
        QTableView *MainWindowUi::*view;
        const char16_t *name;
        const char16_t *popup;
    };
    static constexpr FrameGrid FrameGrids[] = {
        {&MainWindowUi::sgdSessionResults, u"sgdSessionResults", u"ppmSessionResults"},
        {&MainWindowUi::sgdLiveSections, u"sgdLiveSections", u"ppmLiveSections"},
        {&MainWindowUi::sgdFastestSplits, u"sgdFastestSplits", u"ppmFastestSplits"},
    };

    // Layout values as the settings file keeps them; the defaults of a first start.
    void collect(ProgramSettings &settings) const;
    // Applies what the start-up reads: sizes, the main page, the announcement list's font
    // and height, the fonts of the results panel and the live sections.
    void apply(const ProgramSettings &settings);
    // The primary map floats: the map panel gives all its room to the results, keeping its
    // width for when the map comes back.
    void collapseMapPanel();
    // The primary map draws here again: the panel shows at its kept width (never below its
    // minimum), right of the results when flipped, else left of them.
    void restoreMapPanel(bool flipped);
    int mapPanelWidth() const { return m_mapWidth; }

    // A grid's columns as its model's header titles and the view's widths; setting them adds or
    // removes model columns to match, so any model that can insert and remove columns and set
    // its header titles holds a column set.
    static std::vector<GridColumn> gridColumns(const QTableView *grid);
    static void setGridColumns(QTableView *grid, const std::vector<GridColumn> &columns);

    // Puts view in the place of one of the three grids (same layout slot, same object name);
    // the old view is deleted. The member that named it names the new view.
    void replaceGrid(QTableView *old, QTableView *view);

    // The session status grid in the results panel's font, each column as wide as
    // "0:00:00.000", and the title of its second column: "Session" or "Elapsed". The other
    // titles stay, so the third keeps what the session type or a click made of it.
    void setSessionStatusHeader(bool sessionTime);
    // All six titles as a start or a template load sets them: "Time", "Session" or "Elapsed",
    // "To Go", "Green", "Yellow", "Red".
    void resetSessionStatusTitles(bool sessionTime);

    // Closes the active page of pgMaster: every window docked on it floats again (owned by
    // owner) and closes, then the page goes.
    void closeActivePage(QWidget *owner);

    // Inserts the text as the top line of the announcement list and shows it.
    void addAnnouncement(const QString &text);
    // The announcement list's background: the highlight colour after a new line, the window's
    // colour again once the highlight has run its time.
    void setAnnouncementListColor(const QColor &color);
    QColor announcementListColor() const;

private:
    int m_topHeight = 300;
    int m_mapWidth = 300;
    bool m_mapWidthApplied = false; // before the settings apply, the kept width stands
    int m_announcementsHeight = 80;
};

} // namespace vantrel
