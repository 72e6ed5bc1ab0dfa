#pragma once

#include "platform/tcolor.h"

#include <QPalette>
#include <QRect>
#include <QString>
#include <Qt>

#include <cstdint>

class QFont;
class QWidget;

namespace vantrel {

class IniFile;

// The value codes of the layout keys in the settings files and their Qt
// counterparts: fonts, colours, bounds, window styles and states, alignments.
// Main thread (they touch widgets).

// "FontStyle": 1 bold, 2 italic, 4 underline, 8 strike-out.
int32_t FontStyleCode(const QFont &font);
void ApplyFontStyleCode(QFont &font, int32_t code);

// A palette colour as "Color"/"FontColor" value: the colour when the widget's
// palette sets it, else systemDefault (a system colour code, negative in the
// file) so that an unset colour keeps following the style.
TColor PaletteColorCode(const QWidget *widget, QPalette::ColorRole role, TColor systemDefault);
// Sets the role's colour; a system colour code leaves the palette alone.
void ApplyPaletteColorCode(QWidget *widget, QPalette::ColorRole role, TColor code);

// "FontName", "FontSize", "FontStyle", "FontColor" of the widget's font, the
// colour taken from textRole.
void WriteFontKeys(
    IniFile &ini, const QString &section, const QWidget *widget, QPalette::ColorRole textRole);
void ReadFontKeys(
    const IniFile &ini, const QString &section, QWidget *widget, QPalette::ColorRole textRole);

// "Top", "Left", "Width", "Height".
void WriteBoundsKeys(IniFile &ini, const QString &section, const QRect &bounds);
QRect ReadBoundsKeys(const IniFile &ini, const QString &section, const QRect &current);

// "FormStyle": 0 normal, 1 MDI child, 2 MDI parent, 3 stay on top.
// "BorderStyle": 0 none, 1 single, 2 sizeable, 3 dialog, 4 tool window,
// 5 sizeable tool window. The codes a window's flags show; remembered codes
// fill in what the flags cannot say (MDI, single versus sizeable, 4 versus 5).
int32_t FormStyleCode(Qt::WindowFlags flags, int32_t remembered);
int32_t BorderStyleCode(Qt::WindowFlags flags, int32_t remembered);
// The window flags for the codes, keeping the hints of current that the codes
// do not cover.
Qt::WindowFlags WindowFlagsFor(int32_t formStyle, int32_t borderStyle, Qt::WindowFlags current);

// "WindowState": 0 normal, 1 minimized, 2 maximized.
int32_t WindowStateCode(Qt::WindowStates states);

// "Alignment": 0 left, 1 right, 2 centre.
int32_t AlignmentCode(Qt::Alignment alignment);
Qt::Alignment AlignmentFromCode(int32_t code, Qt::Alignment current);

// "Align" and "_Align": 0 none, 1 top, 2 bottom, 3 left, 4 right, 5 client,
// 6 custom. Qt widgets have no such property; the code is kept on the widget
// as the dynamic property "Align" so that it survives a save.
int32_t AlignCode(const QWidget *widget);
void SetAlignCode(QWidget *widget, int32_t code);

} // namespace vantrel
