#pragma once

#include "platform/dynarray.h"
#include "platform/tcolor.h"
#include "shell/programsettings.h"

#include <QImage>
#include <QPalette>

#include <cstdint>

class QApplication;

namespace vantrel {

class IniFile;
class SessionModel;

// The light and dark look of the program and the display colours that go with it. The dark look
// is the Fusion style with a dark palette; the display colours that the grids draw with change as
// the theme asks (window, shaded rows, titles). Main thread.

// The colour changes of the theme: dark gives a black window, shaded rows (32, 32, 32) and black
// titles; light a white window, silver shaded rows and grey titles (not the start-up silver).
void ApplyThemeColors(ProgramColors &colors, bool dark);

// The palette of the dark look: dark window and base, light text.
QPalette DarkPalette();

// Applies the program-wide look: Fusion with the dark palette, or the platform's own style and
// palette for the light look.
void ApplyProgramStyle(bool dark);

// Regenerates the default car colour palette (99 colours at lightness 0.5) and, for the dark
// look, lightens every colour by 50 %. The caller holds InputLock.
void RefreshCarColorPalette(SessionModel &model, bool dark);

// Stores the theme: "Colors"/"Application", "Colors"/"Shaded" and the item's check under
// "frmMain"/"mnuDarkTheme". The caller writes the file.
void WriteThemeSettings(IniFile &ini, const ProgramColors &colors, bool dark);

// Render ColorList: 5 pixels per palette colour, 150 pixels high.
QImage RenderColorList(const DynArray<int32_t> &palette);

} // namespace vantrel
