/*
 * Works out pixel widths for the grid's columns by measuring sample texts with the caller's
 * function and adding kPadding. SizeResultsColumns starts from the current or default widths and
 * overrides those whose code has a sample.
 */
#include "analysis/results/columnsizing.h"

namespace vantrel {

namespace {

constexpr int32_t kPadding = 5;

} // namespace

std::optional<QString> ResultsColumnSample(const QString &code)
{
    struct Sample
    {
        // Unused places are null and are skipped by the search below.
        const char *codes[7];
        const char *text;
    };
    static const Sample samples[] = {
        { { "CK" }, "X" },
        { { "P", "St", "PIC" }, "00" },
        { { "Nr" }, "XXX" },
        { { "Name" }, "XXXXXXXXXXXXXXXXXXXX" },
        { { "FL", "Laps", "Pits", "LSP", "LSP_MAX", "LSP_LAST", "P2P" }, "000" },
        { { "Tire" }, "XX" },
        { { "\u00b1 FLT", "Gap" }, "0:00.000" },
        { { "TOD" }, "00:00:00.000" },
        { { "PTS" }, "0000" },
        { { "CLASS" }, "XXXXX" },
    };
    for (const Sample &sample : samples) {
        for (const char *candidate : sample.codes) {
            if (candidate != nullptr && code == QString::fromUtf8(candidate))
                return QString::fromLatin1(sample.text);
        }
    }
    return std::nullopt;
}

int32_t DefaultResultsColumnWidth(const TextWidthFunction &textWidth, int32_t digits)
{
    // A negative digit count is taken as 0, leaving "0:00."; three digits give "0:00.000".
    const QString sample = QStringLiteral("0:00.") + QString(qMax(digits, 0), u'0');
    return textWidth(sample) + kPadding;
}

std::vector<int32_t> SizeResultsColumns(const QStringList &codes,
    const std::vector<int32_t> &widths, const TextWidthFunction &textWidth, int32_t digits,
    bool resetAll)
{
    std::vector<int32_t> result = widths;
    // Brings the list to one width per code: surplus widths are dropped and missing ones become 0,
    // which counts as hidden.
    result.resize(size_t(codes.size()), 0);
    if (resetAll) {
        const int32_t width = DefaultResultsColumnWidth(textWidth, digits);
        for (int32_t &w : result)
            w = width;
    }
    for (qsizetype c = 0; c < codes.size(); ++c) {
        // After a reset no column is skipped, so hidden ones become visible again.
        if (!resetAll && result[size_t(c)] == 0)
            continue;
        if (const std::optional<QString> sample = ResultsColumnSample(codes[c]))
            result[size_t(c)] = textWidth(*sample) + kPadding;
    }
    return result;
}

} // namespace vantrel
