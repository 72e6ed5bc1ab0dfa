/*
 * Switches the program between its light and dark look and derives the colours that go with each.
 * The display colours, the application style and the car palette are changed by separate functions
 * that share no call, so a theme change has to run each of them. The style function keeps the
 * starting look in static variables, which is how it can return to it.
 */
#include "shell/colourscheme.h"

#include "common/colorutils.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor.h"
#include "platform/tcolor_gui.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Each channel takes one byte, so the value is 32 + 32 * 256 + 32 * 65536 = 2105376. Equal
// channels make the byte order irrelevant.
constexpr TColor DarkShade = 2105376; // (32, 32, 32)

} // namespace

void ApplyThemeColors(ProgramColors &colors, bool dark)
{
    colors.Application = dark ? Colors::Black : Colors::White;
    colors.Shaded = dark ? DarkShade : Colors::Silver;
    colors.Title = dark ? Colors::Black : Colors::Gray;
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(45, 45, 45);
    const QColor base(30, 30, 30);
    const QColor text(230, 230, 230);
    const QColor disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(90, 160, 230));
    p.setColor(QPalette::Highlight, QColor(42, 110, 190));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

void ApplyProgramStyle(bool dark)
{
    // The cast gives null when no application exists or it is one without widgets; there is no
    // style to change then.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The platform's own look is remembered before the first switch, so switching back
    // restores it; a light start changes nothing.
    static bool darkApplied = false;
    // Static initialisers run once, on the first call that gets this far, so they must stay above
    // any style change or they would record the dark look.
    static const QString lightStyle = app->style() ? app->style()->name() : QString();
    static const QPalette lightPalette = app->palette();
    // Asking for the look already in force returns here, so the style is not built again.
    if (dark == darkApplied)
        return;
    darkApplied = dark;
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        QApplication::setPalette(DarkPalette());
        return;
    }
    // Without a recorded style name there is nothing to recreate, and only the palette goes back.
    if (!lightStyle.isEmpty())
        QApplication::setStyle(QStyleFactory::create(lightStyle));
    QApplication::setPalette(lightPalette);
}

void RefreshCarColorPalette(SessionModel &model, bool dark)
{
    // Lightening works on freshly generated colours, so repeated calls in the dark look do not
    // make them lighter each time.
    GenerateColorPalette(model, 99, 0.0F, 0.5F, 1.0F);
    if (!dark)
        return;
    LightenCarColorPalette(model, 50);
}

void WriteThemeSettings(IniFile &ini, const ProgramColors &colors, bool dark)
{
    ini.writeInteger(u"Colors"_s, u"Application"_s, colors.Application);
    ini.writeInteger(u"Colors"_s, u"Shaded"_s, colors.Shaded);
    ini.writeBool(u"frmMain"_s, u"mnuDarkTheme"_s, dark);
}

QImage RenderColorList(const DynArray<int32_t> &palette)
{
    const int count = int(palette.length());
    // An image of width 0 would be null and could not be painted on, so an empty palette gives a
    // white strip one pixel wide. 99 colours give 495 pixels.
    QImage image(std::max(1, 5 * count), 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < count; ++i)
        painter.fillRect(QRect(5 * i, 0, 5, 150), toQColor(palette[i]));
    return image;
}

} // namespace vantrel
