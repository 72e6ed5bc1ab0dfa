#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The column set the telemetry table starts from when the settings hold no titles of their own.
QString DefaultTelemetryTitles();
// The short set a column reset brings back.
QString ShortTelemetryTitles();
// The most columns the table takes from the settings' "Titles".
constexpr int32_t MaxTelemetryColumns = 50;

// The text width of a string in the table's font, in pixels.
using TelemetryTextWidth = std::function<int32_t(const QString &text)>;

// The width a title gets when the short set is rebuilt; the tyre columns are 0 (hidden) without
// tyre data.
int32_t TelemetryColumnWidth(
    const QString &title, bool showTireData, const TelemetryTextWidth &textWidth);

struct TelemetryColumn
{
    QString title;
    int32_t width = 0;
};

// What the column rule needs from the table and its settings.
struct TelemetryColumnInput
{
    int32_t columnCount = 0; // the table's column count now
    std::vector<int32_t> currentWidths; // by column; missing columns count as defaultWidth
    int32_t defaultWidth = 64;
    bool showTireData = false;
    // The saved "ColWidth_" + index, when the settings hold one.
    std::function<std::optional<int32_t>(int32_t column)> savedWidth;
    int32_t screenWidth = 1920; // saved widths are bounded to it
};

// Rebuilds the title row. A table of fewer than 5 columns drops fieldTitles (the titles taken
// from the settings); while fieldTitles holds titles they make the columns (at most
// MaxTelemetryColumns, each trimmed) with their saved widths, else the short set with the
// widths by title.
std::vector<TelemetryColumn> TelemetryTitleColumns(
    QString &fieldTitles, const TelemetryColumnInput &input, const TelemetryTextWidth &textWidth);

// The timer interval for a refresh-rate answer in Hz; none for an unreadable, zero or negative
// rate.
std::optional<int32_t> TelemetryRefreshInterval(const QString &answer);
// The rate offered for an interval, 1000 / interval (integer).
int32_t TelemetryRefreshRate(int32_t intervalMs);

// "Minimum Tire Pressure (1.000/1.000/1.000/1.000)" and the like.
QString TirePressureCaption(const QString &caption, const std::array<double, 4> &limits);
// The four prompts of the minimum (or maximum) limits, front left to rear right.
QStringList TirePressurePrompts(bool minimum);

// The order the table's rows follow ("Sort Order").
enum class TelemetryRowOrder { CarNumber, Rank, TrackPosition };

// The competitor index of a table row, -1 for no car. In car-number order no row names a car.
int32_t TelemetryRowCar(const SessionModel &model, int32_t row, TelemetryRowOrder order);

// The audit's message per live car, in field order; lines end with CR LF.
QStringList TelemetryAuditTexts(const SessionModel &model);

// The message after a coordinate went to the clipboard ("Copied Latitude: ...").
QString TelemetryCopiedText(bool latitude, double value);

} // namespace vantrel
