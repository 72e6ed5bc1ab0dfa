#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QPaintDevice;
class QPrinter;

namespace vantrel {

class IniFile;

// The page margins every printout shares (inches, 0 until the settings are
// read) and the printer measures the page headers and footers need. The
// application shell owns the margins and keeps them in its settings file.
// Main thread.
struct PrintMargins
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

// Section [Print]: "Top Margin", "Left Margin", "Bottom Margin", "Righ Margin". A stored value
// outside 0 to MaxPrintMarginInches reads as 0.
PrintMargins LoadPrintMargins(const IniFile &ini);
void SavePrintMargins(IniFile &ini, const PrintMargins &margins);

// A margin in device pixels: round(inches x the horizontal resolution), for
// the top and bottom margins too.
int32_t MarginPixels(double inches, int32_t pixelsPerInch);

// The printer's horizontal resolution in pixels per inch.
int32_t PrinterPixelsPerInch(const QPaintDevice &printer);
// The unprintable offsets of the page's printable area, in pixels.
int32_t PrinterOffsetX(const QPrinter &printer);
int32_t PrinterOffsetY(const QPrinter &printer);

// Asks one question: the prompt and the value shown; no answer when cancelled.
// Wider than the longest sheet a printer takes.
constexpr double MaxPrintMarginInches = 50;

using MarginQuestion
    = std::function<std::optional<QString>(const QString &prompt, const QString &shown)>;

// Asks for the top, left, bottom and right margins in turn, each showing its
// current value in the locale's format, and stores each answer at once. A
// cancelled question ends the questions: the margins answered before it keep
// their new values, the rest their old ones. An answer that is no number, or a
// margin no page can have (below 0 or above MaxPrintMarginInches), is refused
// with a message and the same question is asked again.
void EditPrintMargins(PrintMargins &margins, const MarginQuestion &ask);
// The same with the program's prompts titled "Set Print Margins", each above the window the
// user works in.
void EditPrintMargins(PrintMargins &margins);

} // namespace vantrel
