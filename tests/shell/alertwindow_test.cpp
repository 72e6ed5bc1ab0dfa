/*
 * Drives the TfrmAlert window through showAlert and checks what a user would see: text, font,
 * picture, colours, position and the moment it hides. Each test builds its own alert and reads the
 * outcome from the label, picture and timer the alert exposes. Real time plays no part, since the
 * timer's signal is invoked by hand and mouse clicks are sent as synthetic events. The tests
 * create widgets, so a QApplication must exist before they run.
 */
#include "shell/alertwindow.h"

#include "platform/tcolor_gui.h"

#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TColor labelTextColor(const TfrmAlert &alert)
{
    return fromQColor(alert.txtAlert()->palette().color(QPalette::WindowText));
}

void click(QWidget *widget)
{
    // sendEvent delivers at once, without the event queue, so the click's effect can be checked as
    // soon as this returns.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST(AlertWindow, NamesAsDesigned)
{
    TfrmAlert alert;
    EXPECT_EQ(alert.objectName(), u"frmAlert"_s);
    EXPECT_EQ(alert.txtAlert()->objectName(), u"txtAlert"_s);
    EXPECT_EQ(alert.imgAlert()->objectName(), u"imgAlert"_s);
    EXPECT_EQ(alert.Timer()->objectName(), u"Timer"_s);
    EXPECT_EQ(alert.txtAlert()->text(), u"TEST"_s);
    EXPECT_FALSE(alert.isVisible());
}

TEST(AlertWindow, TimedAlertHidesWhenItsTimerRunsOut)
{
    TfrmAlert alert;
    alert.showAlert(u"CORVO 1.0"_s, 10000, 12);
    ASSERT_TRUE(alert.isVisible());
    EXPECT_EQ(alert.txtAlert()->text(), u"CORVO 1.0"_s);
    EXPECT_EQ(alert.txtAlert()->font().pointSize(), 12);
    EXPECT_TRUE(alert.Timer()->isActive());
    EXPECT_EQ(alert.Timer()->interval(), 10000);

    // The ten seconds are the timer's; its tick is what hides the alert.
    QMetaObject::invokeMethod(alert.Timer(), "timeout");
    EXPECT_FALSE(alert.isVisible());
    EXPECT_FALSE(alert.Timer()->isActive());
    EXPECT_EQ(alert.Timer()->interval(), 0);
    // Hiding restores the plain look; the picture stays hidden for later messages.
    EXPECT_EQ(alert.txtAlert()->font().pointSize(), TfrmAlert::PlainFontSize);
    // A child widget reports itself invisible while its window is hidden, so the alert has to be
    // up again before the picture's state means anything.
    alert.showAlert(u"again"_s, 0);
    EXPECT_FALSE(alert.imgAlert()->isVisible());
}

TEST(AlertWindow, ClickHidesAtOnceAndStopsTheTimer)
{
    TfrmAlert alert;
    alert.showAlert(u"CAR 12 PIT NOW!"_s, 10000);
    click(alert.txtAlert());
    EXPECT_FALSE(alert.isVisible());
    EXPECT_FALSE(alert.Timer()->isActive());

    // A detached click handler leaves the alert up.
    alert.setTextClickHandler({});
    alert.showAlert(u"Loading Session"_s, 0);
    click(alert.txtAlert());
    EXPECT_TRUE(alert.isVisible());
    EXPECT_FALSE(alert.Timer()->isActive()); // interval 0: no ticks
    alert.restoreTextClickHandler();
    click(alert.txtAlert());
    EXPECT_FALSE(alert.isVisible());
}

// The window and text colours set up before the alert is shown, and the text colour expected
// afterwards. Black on black must turn white, while yellow on black is kept.
struct ContrastCase
{
    TColor window;
    TColor text;
    TColor shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ContrastCase.
void PrintTo(const ContrastCase &c, std::ostream *out)
{
    *out << "window " << c.window << " text " << c.text;
}

class AlertContrast : public testing::TestWithParam<ContrastCase>
{
};

TEST_P(AlertContrast, MessageStaysReadableOnTheWindowColour)
{
    const ContrastCase &c = GetParam();
    TfrmAlert alert;
    alert.setColor(c.window);
    QPalette palette = alert.txtAlert()->palette();
    palette.setColor(QPalette::WindowText, toQColor(c.text));
    alert.txtAlert()->setPalette(palette);
    alert.showAlert(u"message"_s, 0);
    EXPECT_EQ(labelTextColor(alert), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Colours, AlertContrast,
    testing::Values(ContrastCase {Colors::Black, Colors::Black, Colors::White},
        ContrastCase {Colors::White, Colors::White, Colors::Black},
        ContrastCase {Colors::White, Colors::Black, Colors::Black},
        ContrastCase {Colors::Black, Colors::Yellow, Colors::Yellow}),
    [](const testing::TestParamInfo<ContrastCase> &info) {
        // Test names must be unique and free of punctuation, so each case needs its own window and
        // text pair.
        return "Window" + std::to_string(info.param.window) + "Text"
            + std::to_string(info.param.text);
    });

TEST(AlertWindow, CentredOnTheMainWindow)
{
    QWidget main;
    main.setGeometry(100, 50, 1000, 800);
    TfrmAlert alert(&main);
    alert.showAlert(u"x"_s, 0);
    // (1000 - 640) / 2 is 180 and (800 - 640) / 2 is 80, which puts the alert at (280, 130).
    EXPECT_EQ(alert.pos(), QPoint(100 + (1000 - 640) / 2, 50 + (800 - 640) / 2));
}

} // namespace
} // namespace vantrel
