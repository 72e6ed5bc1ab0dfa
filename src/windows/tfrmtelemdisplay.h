#pragma once

#include "model/competitor.h"
#include "session/windowrefresh.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QMenu;

namespace vantrel {

class TelemetryBar;
class TelemetryDial;
class TfrmMain;
class WindowRegistry;

// The small telemetry display (form "frmTelemDisplay"): one car's speed, RPM, gear, throttle,
// brake, steering and push-to-pass on small gauges. Displays kept in TelemDisplays move and come
// to the front as a group. It reads the car under InputLock and paints without it, and keeps no
// settings. One instance, made at start-up and owned by the main window; main thread. The live
// session refreshes it after each batch of telemetry samples while it is shown.
class TfrmTelemDisplay : public QWidget, public RefreshTarget
{
    Q_OBJECT

public:
    explicit TfrmTelemDisplay(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmTelemDisplay() override;

    // The car entry (a double click on the car label).
    void SetCarNo();
    // One refresh of the gauges from the car's record.
    void UpdateDisplay();
    bool shown() const override { return isVisible(); }
    void refresh() override { UpdateDisplay(); }
    void FormActivate();
    void FormClick();
    void gfxRPMDblClick();
    void gfxSpeedDblClick();
    // The window moved to topLeft: in a group, the other displays follow by the same amount.
    void windowMoved(const QPoint &topLeft);

    QString RegNr;
    TCompetitorInfo Car;
    bool AutoSwitch = false;
    QPoint Position;

    QLabel *carLabel() const { return m_carLabel; }
    QLabel *pushToPassLabel() const { return m_p2pLabel; }
    QLabel *gearLabel() const { return m_gearLabel; }
    TelemetryDial *speedGauge() const { return m_speed; }
    TelemetryDial *rpmGauge() const { return m_rpm; }
    TelemetryDial *steeringGauge() const { return m_steering; }
    TelemetryBar *throttleBar() const { return m_throttle; }
    TelemetryBar *brakeBar() const { return m_brake; }
    QColor formColor() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCaptionForCar();
    void setFormColor(const QColor &color);

    TfrmMain &m_main;
    QLabel *m_carLabel = nullptr;
    QLabel *m_p2pLabel = nullptr;
    QLabel *m_gearLabel = nullptr;
    TelemetryBar *m_throttle = nullptr;
    TelemetryBar *m_brake = nullptr;
    TelemetryDial *m_speed = nullptr;
    TelemetryDial *m_steering = nullptr;
    TelemetryDial *m_rpm = nullptr;
    QMenu *m_menu = nullptr;
    QPointer<QObject> m_sessionAlive; // the main window frees its session before its children
};

// The small displays that move and come to the front as a group; nothing adds to it in this
// program. Main thread.
std::vector<QPointer<TfrmTelemDisplay>> &TelemDisplays();

// Registers the small telemetry display as the start-up window "TfrmTelemDisplay". Call once,
// before the start-up windows are made.
void AttachTelemDisplay(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
