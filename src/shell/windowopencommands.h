#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QWidget;

namespace vantrel {

class TemplateWindows;
class TfrmMain;

// The first scoreboard index whose window is hidden (or gone), else a new one at the end.
int32_t ReusableWindowIndex(const std::vector<bool> &visible);

// What the time card command sees of one time card window.
struct TimeCardState
{
    bool visible = false;
    bool busy = false;
    bool queryPrepared = false;
    bool liveUpdate = false; // mnuLiveUpdate
    bool showAll = false; // mnuShowAll
    QStringList cars; // the car numbers it shows
};

enum class TimeCardStep { None, Refill, Refresh };

struct TimeCardPlan
{
    bool buildTable = false; // the time-card work table is rebuilt before the first window
    std::vector<TimeCardStep> steps; // one per window
    bool askCar = false; // nothing was visited: ask for a car and open its card
    QStringList pending; // what stays pending afterwards
};

// The refresh walk of the time card command. fromItem: the Time Card item (every card is
// visited, not only live ones). A card that shows pending cars is refreshed, and those cars leave
// the list only after every card was visited, so each card that shows a changed car is updated.
// A card with Show All is refilled and empties the list. pending null: every visited card is
// refreshed.
TimeCardPlan PlanTimeCardRefresh(
    const std::vector<TimeCardState> &cards, const QStringList *pending, bool fromItem);

// A time card window as the main window's time card command drives it; the time card's own code
// implements it.
class TimeCardView
{
public:
    virtual ~TimeCardView() = default;
    virtual QWidget *widget() = 0;
    virtual TimeCardState state() const = 0;
    virtual void refreshTimeCard() = 0; // refilled from the work table
    virtual void refresh() = 0; // the show handler with its Refresh item
    virtual void setLiveUpdate(bool on) = 0;
    virtual void compare2Laps() = 0; // asks for the cars and laps itself
};

// What the time card's own code registers.
struct TimeCardHooks
{
    // TimeCardWindows, oldest first.
    std::function<std::vector<TimeCardView *>()> windows;
    // Opens or brings forward the card of a car; throws on failure.
    std::function<void(const QString &carNumber)> showTimeCard;
    // Adds a car to an open card (the widget of one of windows()) and refills it.
    std::function<void(QWidget *card, const QString &carNumber)> addCarToCard;
};

enum class BestMap { Splits, Lap, RollingLap };

// Visibility of a floating best map after its command: with the menu item the splits and lap
// maps flip and the rolling-lap map shows; from a template load the first two take the
// "Visible" of their own section (savedVisible, default false) and the rolling-lap map stays.
bool BestMapVisible(BestMap map, bool fromMenu, bool visible, std::optional<bool> savedVisible);

// The fixed name (and settings section) of a best map.
QString BestMapName(BestMap map);

// The commands that open windows of which there are several, windows made on first use, the
// time card command and the items that only bring an existing window forward. Windows whose code
// does not exist yet are passed over. Owned by the main window; main thread.
class WindowOpenCommands : public QObject
{
    Q_OBJECT

public:
    // Makes a best map owned by owner, captioned and configured as its kind wants; hidden.
    using BestMapFactory = std::function<QWidget *(QWidget *owner, BestMap map)>;

    WindowOpenCommands(TfrmMain &window, TemplateWindows &windows);

    void setTimeCardHooks(TimeCardHooks hooks) { m_timeCards = std::move(hooks); }
    // The open time cards, oldest first; none without time card code.
    std::vector<TimeCardView *> timeCardWindows() const
    {
        return m_timeCards.windows ? m_timeCards.windows() : std::vector<TimeCardView *> {};
    }
    void setBestMapFactory(BestMapFactory factory) { m_bestMapFactory = std::move(factory); }
    // Add Map as the map windows' own code numbers and reuses them; without it Add Map makes a
    // further window of the map family.
    void setAddMapCommand(std::function<QWidget *()> command) { m_addMap = std::move(command); }
    // Add Graph as the graphing windows' own code reuses their slots; without it Add Graph makes
    // a further window of the graph family.
    void setAddGraphCommand(std::function<QWidget *()> command) { m_addGraph = std::move(command); }

    // Scoreboard: a further scoreboard window (a hidden one is reused); null without code.
    QWidget *OpenTimingWindow();
    // Time Card, Compare 2 Laps, or (Other) the live refresh of the display timer.
    enum class TimeCardSender { TimeCard, Compare2Laps, Other };
    void DisplayTimeCard(TimeCardSender sender);
    // Opens or brings forward the time card of a car; a failure puts "Error Adding TimeCard.
    // Please try again" at the top of the announcement list.
    void ShowTimeCard(const QString &carNumber);
    // Adds a car to that time card and refills it; nothing happens without time card code.
    void AddCarToCard(QWidget *card, const QString &carNumber);
    // A car whose laps changed waits for its time cards. The waiting cars are the feed's own list
    // of cars whose laps changed, so the display refresh sees every car the decoder noted.
    void addPendingTimeCardCar(const QString &carNumber);
    QStringList pendingTimeCardCars() const;

    void mnuLapGraphClick();
    QWidget *AddGraph();
    QWidget *AddMap();
    QWidget *AddCustom();
    // fromMenu false: the template load re-creates a saved map.
    QWidget *ShowBestMap(BestMap map, bool fromMenu);
    QWidget *bestMap(BestMap map) const;

    void ConfigurationDialog();
    void ShowTrackEditor();
    void Import();

private:
    void showStartupWindow(const QString &formName);
    void showDocked(QWidget *window);
    QAction *item(const QString &name) const;

    TfrmMain &m_window;
    TemplateWindows &m_windows;
    TimeCardHooks m_timeCards;
    BestMapFactory m_bestMapFactory;
    std::function<QWidget *()> m_addMap;
    std::function<QWidget *()> m_addGraph;
    QPointer<QWidget> m_bestMaps[3];
};

} // namespace vantrel
