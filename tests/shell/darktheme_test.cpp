/*
 * Switches the main window to dark and back through its menu item and compares the brightness of
 * text and background in the palettes its widgets report.
 */
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"

#include "offlineprogram.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QTableView>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// Perceived brightness, 0 (black) to 255 (white).
int brightness(const QColor &colour)
{
    // The weights add up to 1000, so white gives exactly 255, while pure green gives 149 and pure
    // blue 29.
    return (colour.red() * 299 + colour.green() * 587 + colour.blue() * 114) / 1000;
}

TEST(DarkTheme, TheMessageListStaysReadableAndTheLightLookComesBack)
{
    test::OfflineProgram program;
    TfrmMain &window = *program.window;
    window.AddAnnouncement(u"Car 75 to the pits"_s);
    MainWindowUi &ui = window.ui();
    QAction *dark = window.menus().item(u"mnuDarkTheme"_s);
    test::SaveImageToLookAt(window.grab().toImage(), u"theme_light.png"_s);

    dark->trigger();
    ASSERT_TRUE(dark->isChecked());
    test::SaveImageToLookAt(window.grab().toImage(), u"theme_dark.png"_s);
    const QPalette list = ui.lstAnnouncements->palette();
    // Either colour may be the brighter one; what counts is a distance of more than 120, which
    // dark text left on a dark base would miss.
    EXPECT_GT(
        std::abs(brightness(list.color(QPalette::Text)) - brightness(list.color(QPalette::Base))),
        120);

    dark->trigger();
    ASSERT_FALSE(dark->isChecked());
    test::SaveImageToLookAt(window.grab().toImage(), u"theme_light_again.png"_s);
    EXPECT_GT(brightness(ui.sgdSessionResults->palette().color(QPalette::Base)), 200);
    EXPECT_LT(brightness(ui.lstAnnouncements->palette().color(QPalette::Text)), 60);
}

} // namespace
} // namespace vantrel
