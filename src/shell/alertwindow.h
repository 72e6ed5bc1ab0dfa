#pragma once

#include "platform/tcolor.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace vantrel {

// The alert window ("frmAlert"): a large borderless message box that floats over the main window
// until its timer runs out or the user clicks the message. The start-up banner, the pit-now alert
// and the progress of a session restore use it. Created once at start-up as a child window of the
// main window, which it centres on; main thread only.
//
// A caller sets the text (and, if it likes, the window colour, the label's font size and the
// label's click handler), sets the timer's interval (0: the alert stays until clicked or hidden),
// shows the window and then enables the timer; showAlert does these steps in one call.
class TfrmAlert : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PlainFontSize = 36;

    explicit TfrmAlert(QWidget *mainWindow = nullptr);

    QString alertText() const { return m_alertText; }
    void setAlertText(const QString &text) { m_alertText = text; }

    // The window colour as a stored colour value; the system window colour at first.
    TColor color() const { return m_color; }
    void setColor(TColor color);

    QLabel *txtAlert() const { return m_text; }
    QLabel *imgAlert() const { return m_picture; }
    // The hide timer ("Timer"); an interval of 0 means no ticks.
    QTimer *Timer() const { return m_timer; }
    // Starts the timer when it has an interval.
    void enableTimer();

    // What a click on the message does: HideAlert unless replaced; an empty handler detaches it.
    void setTextClickHandler(std::function<void()> handler);
    void restoreTextClickHandler();

    // Text, timer interval (ms, 0 = no timer) and, when above 0, the label's font size; then
    // shows the alert and starts its timer.
    void showAlert(const QString &text, int intervalMs, int fontSize = 0);

    // Hides the alert and stops its timer.
    void HideAlert();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormHide();
    void timerTick();

    QString m_alertText;
    TColor m_color;
    QLabel *m_picture = nullptr;
    QLabel *m_text = nullptr;
    QTimer *m_timer = nullptr;
    std::function<void()> m_textClick;
};

} // namespace vantrel
