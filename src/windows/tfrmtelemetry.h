#pragma once

#include "model/competitor.h"

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace vantrel {

class TelemetryBar;
class TelemetryDial;
class TelemetryLed;
class TfrmMain;
class WindowRegistry;

// The large telemetry window (form "frmTelemetry"): speed, RPM, gear, throttle, brake, steering
// and push-to-pass of one car on gauges, or of the first active car of the overall order. It
// reads the car under InputLock into Car and the gauge values, and paints without the lock. It
// keeps no settings. One instance, made at start-up and owned by the main window; main thread. The
// display refresh of the main window refreshes it while it is shown.
class TfrmTelemetry : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmTelemetry(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmTelemetry() override;

    // The car entry (a double click on the car label): asks for the number when RegNr is empty
    // or force is set.
    void SetCarNo(bool force = true);
    // One refresh of the gauges from the car's record.
    void UpdateDisplay();
    // The Up and Down keys: the car one place higher or lower in the overall order.
    void moveInOrder(bool up);
    void FormDblClick();
    void toggleAnimation();
    void mnuExpandClick();
    void mnuTransparencyClick();
    void UnDock();

    QString RegNr;
    TCompetitorInfo Car;
    bool AutoSwitch = false;
    int32_t changecount = 0;
    QDateTime changestart;
    int32_t defaultwidth = 0;
    int32_t defaultheight = 0;
    QRect WindowPosition;
    // The window's transparency: the background let through, the alpha value and its blending.
    bool TransparentBackground = false;
    int32_t AlphaBlendValue = 255;
    bool AlphaBlend = false;

    QLabel *carLabel() const { return m_carLabel; }
    QLabel *pushToPassLabel() const { return m_p2pLabel; }
    TelemetryDial *speedGauge() const { return m_speed; }
    TelemetryDial *rpmGauge() const { return m_rpm; }
    TelemetryDial *steeringGauge() const { return m_steering; }
    TelemetryBar *throttleBar() const { return m_throttle; }
    TelemetryBar *brakeBar() const { return m_brake; }
    TelemetryLed *gearLed() const { return m_gear; }
    QMenu *popupMenu() const { return m_menu; }
    QColor formColor() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void setFormColor(const QColor &color);
    void gfxRPMValueChanged();
    void applyLayout();
    void fitLabels();
    bool floating() const { return isWindow(); }

    TfrmMain &m_main;
    QLabel *m_carLabel = nullptr;
    QLabel *m_p2pLabel = nullptr;
    TelemetryLed *m_gear = nullptr;
    TelemetryBar *m_throttle = nullptr;
    TelemetryBar *m_brake = nullptr;
    TelemetryDial *m_speed = nullptr;
    TelemetryDial *m_steering = nullptr;
    TelemetryDial *m_rpm = nullptr;
    QMenu *m_menu = nullptr;
};

// Registers the large telemetry window as the start-up window "TfrmTelemetry". Call once, before
// the start-up windows are made.
void AttachTelemetry(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
