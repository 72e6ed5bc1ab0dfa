/*
 * Translates fonts, colours, bounds, window flags and alignments between Qt's types and integer
 * codes, and reads and writes several of them as ini keys. The readers use the widget's present
 * state as the default, so a missing key changes nothing. Some codes have no Qt counterpart of
 * their own; the functions concerned take the remembered code and return it while it still fits
 * the flags.
 */
#include "shell/layoutcodes.h"

#include "platform/inifile.h"
#include "platform/tcolor_gui.h"

#include <QFont>
#include <QFontInfo>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Name of the dynamic property through which SetAlignCode hands a code to AlignCode.
constexpr auto AlignProperty = "Align";

// Single bits that add up: bold and underlined text has code 5.
enum FontStyleBit : int32_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

enum BorderStyle : int32_t {
    BorderNone = 0,
    BorderSingle = 1,
    BorderSizeable = 2,
    BorderDialog = 3,
    BorderToolWindow = 4,
    BorderSizeToolWin = 5
};

constexpr int32_t FormStayOnTop = 3;

// QFont reports -1 points when its size was set in pixels, hence the test.
int32_t pointSize(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    // A pixel-sized font: the size it is shown at.
    return QFontInfo(font).pointSize();
}

} // namespace

int32_t FontStyleCode(const QFont &font)
{
    int32_t code = 0;
    if (font.bold())
        code |= Bold;
    if (font.italic())
        code |= Italic;
    if (font.underline())
        code |= Underline;
    if (font.strikeOut())
        code |= StrikeOut;
    return code;
}

// Sets all four attributes, so a missing bit switches its attribute off: code 6 gives italic and
// underline and removes bold. Higher bits are ignored.
void ApplyFontStyleCode(QFont &font, int32_t code)
{
    font.setBold((code & Bold) != 0);
    font.setItalic((code & Italic) != 0);
    font.setUnderline((code & Underline) != 0);
    font.setStrikeOut((code & StrikeOut) != 0);
}

// A role the palette does not set yields systemDefault rather than the colour it happens to show,
// so the saved code stays a system one.
TColor PaletteColorCode(const QWidget *widget, QPalette::ColorRole role, TColor systemDefault)
{
    const QPalette &palette = widget->palette();
    if (!palette.isBrushSet(QPalette::Active, role))
        return systemDefault;
    return fromQColor(palette.color(QPalette::Active, role));
}

void ApplyPaletteColorCode(QWidget *widget, QPalette::ColorRole role, TColor code)
{
    // A system code leaves the palette untouched, the counterpart of PaletteColorCode returning
    // one for an unset role. It does not remove a colour set earlier.
    if (isSystemColor(code))
        return;
    const QColor colour = toQColor(code);
    QPalette palette = widget->palette();
    // Both tests are needed: a role that is unset but happens to show the same colour must still
    // be set. The early return avoids a needless palette change.
    if (palette.isBrushSet(QPalette::Active, role) && palette.color(role) == colour)
        return;
    // Without a colour group this sets the active, inactive and disabled colours alike.
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void WriteFontKeys(
    IniFile &ini, const QString &section, const QWidget *widget, QPalette::ColorRole textRole)
{
    const QFont &font = widget->font();
    ini.writeString(section, u"FontName"_s, font.family());
    ini.writeInteger(section, u"FontSize"_s, pointSize(font));
    ini.writeInteger(section, u"FontStyle"_s, FontStyleCode(font));
    ini.writeInteger(
        section, u"FontColor"_s, PaletteColorCode(widget, textRole, Colors::SysWindowText));
}

void ReadFontKeys(
    const IniFile &ini, const QString &section, QWidget *widget, QPalette::ColorRole textRole)
{
    QFont font = widget->font();
    font.setFamily(ini.readString(section, u"FontName"_s, font.family()));
    const int32_t size = ini.readInteger(section, u"FontSize"_s, pointSize(font));
    // QFont requires a size above 0, so a stored 0 or negative number keeps the present size.
    if (size > 0)
        font.setPointSize(size);
    ApplyFontStyleCode(font, ini.readInteger(section, u"FontStyle"_s, FontStyleCode(font)));
    if (font != widget->font())
        widget->setFont(font);
    // With no FontColor key this code comes straight back as the default, and applying it changes
    // nothing.
    const TColor current = PaletteColorCode(widget, textRole, Colors::SysWindowText);
    ApplyPaletteColorCode(widget, textRole, ini.readInteger(section, u"FontColor"_s, current));
}

void WriteBoundsKeys(IniFile &ini, const QString &section, const QRect &bounds)
{
    ini.writeInteger(section, u"Top"_s, bounds.top());
    ini.writeInteger(section, u"Left"_s, bounds.left());
    ini.writeInteger(section, u"Width"_s, bounds.width());
    ini.writeInteger(section, u"Height"_s, bounds.height());
}

// Negative sizes become 0: a stored Width of -5 gives an empty rectangle at the stored position.
QRect ReadBoundsKeys(const IniFile &ini, const QString &section, const QRect &current)
{
    const int32_t top = ini.readInteger(section, u"Top"_s, current.top());
    const int32_t left = ini.readInteger(section, u"Left"_s, current.left());
    const int32_t width = ini.readInteger(section, u"Width"_s, current.width());
    const int32_t height = ini.readInteger(section, u"Height"_s, current.height());
    return QRect(left, top, std::max(width, 0), std::max(height, 0));
}

// Stay-on-top follows the flag alone: a remembered 3 without the flag becomes 0, while another
// code, such as 1, is kept.
int32_t FormStyleCode(Qt::WindowFlags flags, int32_t remembered)
{
    if (flags.testFlag(Qt::WindowStaysOnTopHint))
        return FormStayOnTop;
    return remembered == FormStayOnTop ? 0 : remembered;
}

int32_t BorderStyleCode(Qt::WindowFlags flags, int32_t remembered)
{
    if (flags.testFlag(Qt::FramelessWindowHint))
        return BorderNone;
    // The whole type is compared because Qt's window types share bits: Dialog and Tool both
    // contain the Window bit.
    const Qt::WindowType type = Qt::WindowType(int(flags & Qt::WindowType_Mask));
    // Both tool window codes map to Qt::Tool, so only the remembered code tells them apart; a
    // remembered 3 gives 5 here.
    if (type == Qt::Tool)
        return remembered == BorderToolWindow ? BorderToolWindow : BorderSizeToolWin;
    if (type == Qt::Dialog)
        return BorderDialog;
    if (type == Qt::Window)
        return remembered == BorderSingle ? BorderSingle : BorderSizeable;
    // Not a window of its own (docked): the code it had when it floated.
    return remembered;
}

Qt::WindowFlags WindowFlagsFor(int32_t formStyle, int32_t borderStyle, Qt::WindowFlags current)
{
    // The old type is cleared completely, since leftover bits would combine with the new type into
    // a different one. Flags outside these three groups are kept.
    Qt::WindowFlags flags
        = current & ~(Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    switch (borderStyle) {
    case BorderNone:
        flags |= Qt::Window | Qt::FramelessWindowHint;
        break;
    case BorderDialog:
        flags |= Qt::Dialog;
        break;
    case BorderToolWindow:
    case BorderSizeToolWin:
        flags |= Qt::Tool;
        break;
    // Covers the single and sizeable borders as well as unknown codes. The flags do not record
    // which it was, so BorderStyleCode needs the remembered code.
    default:
        flags |= Qt::Window;
        break;
    }
    if (formStyle == FormStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Minimized is tested first, so a window that is both minimized and maximized gives 1.
int32_t WindowStateCode(Qt::WindowStates states)
{
    if (states.testFlag(Qt::WindowMinimized))
        return 1;
    if (states.testFlag(Qt::WindowMaximized))
        return 2;
    return 0;
}

int32_t AlignmentCode(Qt::Alignment alignment)
{
    if (alignment.testFlag(Qt::AlignHCenter))
        return 2;
    if (alignment.testFlag(Qt::AlignRight))
        return 1;
    return 0;
}

// Only the horizontal part changes: code 2 on right and vertically centred text gives centred both
// ways. An unknown code returns current unchanged.
Qt::Alignment AlignmentFromCode(int32_t code, Qt::Alignment current)
{
    const Qt::Alignment vertical = current & Qt::AlignVertical_Mask;
    switch (code) {
    case 0:
        return vertical | Qt::AlignLeft;
    case 1:
        return vertical | Qt::AlignRight;
    case 2:
        return vertical | Qt::AlignHCenter;
    default:
        return current;
    }
}

// A widget that was never given a code has no such property; the conversion then fails and the
// result is 0.
int32_t AlignCode(const QWidget *widget)
{
    bool ok = false;
    const int32_t code = widget->property(AlignProperty).toInt(&ok);
    return ok ? code : 0;
}

void SetAlignCode(QWidget *widget, int32_t code)
{
    widget->setProperty(AlignProperty, code);
}

} // namespace vantrel
