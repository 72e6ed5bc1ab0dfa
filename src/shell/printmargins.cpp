/*
 * Loads, saves and edits the four page margins in inches, and turns inches and the printer's
 * layout into pixels. Loading and editing keep the same range, but a value outside it becomes 0
 * when loaded and is asked for again when typed.
 */
#include "shell/printmargins.h"

#include "platform/checked.h"
#include "platform/inifile.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QLocale>
#include <QPrinter>

#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString PrintSection = u"Print"_s;
const QString TopKey = u"Top Margin"_s;
const QString LeftKey = u"Left Margin"_s;
const QString BottomKey = u"Bottom Margin"_s;
// Spelled so in every settings file written so far.
const QString RightKey = u"Righ Margin"_s;

// The printable rectangle at the printer's own resolution; its left and top edges are the offsets
// returned below.
QRect paintRect(const QPrinter &printer)
{
    return printer.pageLayout().paintRectPixels(printer.resolution());
}

} // namespace

PrintMargins LoadPrintMargins(const IniFile &ini)
{
    // A value no page can have (written by hand) reads as no margin.
    const auto read = [&ini](const QString &key) {
        const double inches = ini.readFloat(PrintSection, key, 0.0);
        // A NaN fails both comparisons and so reads as 0 too.
        return inches >= 0 && inches <= MaxPrintMarginInches ? inches : 0.0;
    };
    PrintMargins margins;
    margins.top = read(TopKey);
    margins.bottom = read(BottomKey);
    margins.left = read(LeftKey);
    margins.right = read(RightKey);
    return margins;
}

void SavePrintMargins(IniFile &ini, const PrintMargins &margins)
{
    ini.writeFloat(PrintSection, TopKey, margins.top);
    ini.writeFloat(PrintSection, BottomKey, margins.bottom);
    ini.writeFloat(PrintSection, LeftKey, margins.left);
    ini.writeFloat(PrintSection, RightKey, margins.right);
}

// For example, 0.256 inches at 300 pixels per inch is 76.8 and becomes 77.
int32_t MarginPixels(double inches, int32_t pixelsPerInch)
{
    return roundTo<int32_t>(inches * pixelsPerInch);
}

int32_t PrinterPixelsPerInch(const QPaintDevice &printer)
{
    return printer.logicalDpiX();
}

int32_t PrinterOffsetX(const QPrinter &printer)
{
    return paintRect(printer).left();
}

int32_t PrinterOffsetY(const QPrinter &printer)
{
    return paintRect(printer).top();
}

void EditPrintMargins(PrintMargins &margins, const MarginQuestion &ask)
{
    // Each prompt is paired with a pointer into the caller's margins, so an accepted answer is
    // stored there directly. The order here is the order of the questions.
    const std::array<std::pair<QString, double *>, 4> questions {{
        {u"Top Margin (inches)"_s, &margins.top},
        {u"Left Margin (inches)"_s, &margins.left},
        {u"Bottom Margin (inches)"_s, &margins.bottom},
        {u"Right Margin (inches)"_s, &margins.right},
    }};
    QLocale locale;
    // A group separator typed where the locale expects its decimal sign is refused rather than
    // skipped over.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    for (const auto &[prompt, value] : questions) {
        // Fifteen significant digits show 0.1 as 0.1, without the tail of its binary form.
        const QString shown = locale.toString(*value, 'g', 15);
        for (;;) {
            const std::optional<QString> asked = ask(prompt, shown);
            if (!asked)
                return; // Cancel ends the questions; the margins answered so far stay
            const QString &answer = *asked;
            bool ok = false;
            const double number = locale.toDouble(answer.trimmed(), &ok);
            // The margin is written only after the range check, so a refused answer leaves the old
            // value in place and the loop asks again.
            if (ok && number >= 0 && number <= MaxPrintMarginInches) {
                *value = number;
                break;
            }
            ShowUserMessage(UserMessageKind::Error,
                u"\""_s + answer + u"\" is not a margin. Enter inches from 0 to "_s
                    + locale.toString(MaxPrintMarginInches) + u'.');
        }
    }
}

void EditPrintMargins(PrintMargins &margins)
{
    EditPrintMargins(margins, [](const QString &prompt, const QString &shown) {
        return AskText({u"Set Print Margins"_s, prompt, shown});
    });
}

} // namespace vantrel
