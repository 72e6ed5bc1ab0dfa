#pragma once

#include "analysis/trackmap/sectiondeltas.h"
#include "shell/printmargins.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// What a printed map takes from the program around its window: the page margins, the
// program's title for header and footer, the delta colours and the report options.
struct MapPrintEnvironment
{
    PrintMargins margins;
    QString title = QStringLiteral("Vantrel");
    DeltaColors deltaColors;
    int32_t ReportDigits = 4;
    bool UseAliasNames = false;
    bool ExcludeOtherClasses = false;
};

} // namespace vantrel
