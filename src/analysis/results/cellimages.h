#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel {

struct TCompetitorInfo;

// The pictures of the results grid's image columns: the make and engine logos
// and the hybrid-energy gauge. The refresh names the picture a cell wants in
// its style (CellStyle::Image) as a key made here; the window's picture source
// turns a key into pixels, and only there. A cell keeps its text (the trimmed
// name, the hybrid reading) for copies, exports and a missing picture. Pure
// functions; any thread.

enum class ResultsImageColumn : uint8_t { None, Make, Engine, HybridGauge };

// The image column a code stands for: "Make", "Engine", "HybridG".
ResultsImageColumn ResultsImageColumnOf(const QString &code);

// The picture key of a cell: empty when the column has none or the car's text
// makes no usable file name. `darkGrid`: the grid's colour is black, so the
// gauge is drawn on black.
QString ResultsCellImage(ResultsImageColumn column, const TCompetitorInfo &car, bool darkGrid);

// Logos. A make or engine text from the feed becomes one file name in the
// data folder's "images" folder: cleaned of path and reserved characters,
// capped in length; nothing is left for an empty name, "." or "..".
QString LogoFileName(const QString &text);
// The logo's path: "images/<file>" under the data folder, or empty when the
// folder is unknown or the name would leave "images".
QString LogoFilePath(const QString &dataFolder, const QString &fileName);

// Keys. A logo key carries the logo's file name; a gauge key the lit segment
// count, the colour scheme and the background.
enum class HybridGaugeScheme : uint8_t { Levels, Regen, Deploy };

struct HybridGaugeKey
{
    int32_t LitSegments = 0; // 0 to 10
    HybridGaugeScheme Scheme = HybridGaugeScheme::Levels;
    bool DarkGrid = false;

    friend bool operator==(const HybridGaugeKey &, const HybridGaugeKey &) = default;
};

QString LogoImageKey(const QString &fileName);
QString GaugeImageKey(const HybridGaugeKey &key);
// The file name of a logo key; nullopt for any other key.
std::optional<QString> LogoOfImageKey(QStringView key);
// The gauge of a gauge key; nullopt for any other key or a damaged one.
std::optional<HybridGaugeKey> GaugeOfImageKey(QStringView key);

// The gauge of a hybrid reading: segment s (0 to 9) is lit when the percentage
// rounded half to even exceeds 10 * s. Regeneration colours every segment,
// then deployment; otherwise each pair has its level colour.
HybridGaugeKey HybridGaugeOf(
    double percentRemaining, bool regenActive, bool deployActive, bool darkGrid);

// Where the gauge's parts lie in a cell of the given size, as half-open pixel
// spans (right and bottom excluded), and their 32-bit ARGB colours.
struct GaugeRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    friend bool operator==(const GaugeRect &, const GaugeRect &) = default;
};

struct HybridGaugeLayout
{
    uint32_t Background = 0xFFFFFFFF;
    // False when the cell is too small for a gauge: only the background shows.
    bool Drawn = false;
    GaugeRect Body; // framed in FrameColor
    GaugeRect Terminal; // framed in FrameColor
    uint32_t FrameColor = 0xFFC0C0C0;
    int32_t LitSegments = 0;
    std::array<GaugeRect, 10> Segments {}; // the first LitSegments are filled
    std::array<uint32_t, 10> SegmentColors {};
};

HybridGaugeLayout HybridGaugeLayoutOf(
    const HybridGaugeKey &key, int32_t cellWidth, int32_t cellHeight);

} // namespace vantrel
