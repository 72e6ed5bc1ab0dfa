#pragma once

#include "analysis/clocks/clockrender.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;

namespace vantrel {

class IniFile;
class TfrmMain;
class WindowRegistry;

// A clock window: a small stay-on-top window showing one value of the chosen type in a large
// font, refreshed ten times a second. Each tick copies what it reads from the model under
// InputLock (TakeClockSnapshot), lets the headless RenderClock compute the look, and paints it
// without the lock. It can lose its borders, be translucent, be docked into the primary track
// map or the main window's map panel, and follow the primary map. Its settings live in section
// "Clock_" + its tag. Main thread.
class TfrmCustomWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmCustomWindow(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmCustomWindow() override;

    void FormCreate();
    // Reads section "Clock_" + tag from ini, or from the program settings file when ini is null;
    // without that section the template "Clock" of the same file is taken.
    void LoadSettings(const IniFile *ini);
    // Writes the section into ini, or into the program settings file when ini is null.
    void SaveSettings(IniFile *ini);
    // The template "Clock" for new clock windows, in the program settings file.
    void SetDefaultClock();

    // sender: the clicked Type item, or null when the settings load re-applies the type.
    void SetClockType(QAction *sender);
    void SetCountdownToClock();
    void SetCountDownFromClock();
    void SetPenaltyClock();
    void setGuaranteedGreenTime(QAction *sender);
    void SetTitle();
    void SetFont();
    void SetColor();
    void SetTransparency();
    void SetNumberofStages();
    void SetDuration();
    void mnuSetFollowCarClick();
    void mnuLinktoTrackMapClick();
    void mnuUnDockClick();
    void mnuExitClick();
    // Hide Borders clicked (or the double click and Esc, which click it).
    void toggleMenuItem();
    // The end of a docking onto target.
    void FormEndDock(QWidget *target);

    // One display tick.
    void tmrDisplayTimer();

    ClockType clockType() const;
    QAction *typeItem(ClockType type) const;
    QAction *menuItem(const QString &name) const;
    QMenu *popupMenu() const { return ppmMenu; }
    QLabel *clockLabel() const { return labClock; }
    QTimer *displayTimer() const { return tmrDisplay; }
    const ClockLook &look() const { return m_look; }
    bool penaltyWaiting() const { return m_penaltyWaiting; }

    int32_t LastFitHeight = 0;
    double TargetTime = 0;
    TColor UserColor = Colors::White;
    TColor WFNTBColor = Colors::White;
    TColor CFNTBColor = Colors::White;
    QPoint RelativeOffset;
    int32_t TargetMs = 0;
    int32_t GuaranteedGreen = 0;
    QList<ClockStage> ColorStages;
    int32_t MinRequiredPitTime = 0;
    int32_t BoxToOutTime = 0;
    QString FollowCar; // the followed car's number; empty: the team car

public slots:
    // The primary track map moved (or docked, or floated): a linked clock moves with it.
    void FollowTrackMap();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void applyLook();
    void applyBorders(bool hidden);
    void fitFont();
    void overflowFit();
    void recordOffset();
    QWidget *mapSurface() const;
    ClockFields fields() const;
    void takeFields(const ClockFields &fields);
    QString liveTimeOfDay();
    bool saveWritesOnlyDisplay() const;
    void writeChecks(IniFile &ini, const QString &section) const;
    void readChecks(const IniFile &ini, const QString &section);
    void writeTypes(IniFile &ini, const QString &section) const;
    void readTypes(const IniFile &ini, const QString &section);
    QString sectionName() const;
    // The window's flags, with or without its frame.
    static Qt::WindowFlags clockFlags(bool borderless);
    // Visits each named item of the menu and of its submenus.
    static void forEachNamedAction(const QMenu *menu, const std::function<void(QAction *)> &visit);

    TfrmMain &m_main;
    QLabel *labClock = nullptr;
    QTimer *tmrDisplay = nullptr;
    QMenu *ppmMenu = nullptr;
    QActionGroup *m_typeGroup = nullptr;
    QList<QAction *> m_typeItems;
    ClockLook m_look;
    bool m_creating = true;
    bool m_followingMap = false;
    bool m_linkHidden = false; // hidden by the tick because its map is hidden
    bool m_penaltyWaiting = false;
    double m_penaltyLength = 0; // days
};

// Registers the clock family with the templates (create, load, save) and the main window's
// Add Custom Popup.
void AttachClockWindows(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
