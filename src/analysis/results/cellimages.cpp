/*
 * Turns a results-grid cell into the key of its picture and a key back into what has to be drawn.
 * ResultsCellImage picks the route by column: make and engine texts become a file name and then a
 * logo key, the hybrid reading a HybridGaugeKey written out as a gauge key. LogoOfImageKey and
 * GaugeOfImageKey undo the two forms, and LogoFilePath or HybridGaugeLayoutOf then gives the path
 * or the geometry. Nothing is stored between calls, so a key must carry all that its picture
 * depends on.
 */
#include "analysis/results/cellimages.h"

#include "common/hybridcolors.h"
#include "common/textutils.h"
#include "model/competitor.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Long enough for any make or engine name; a longer text is not a name.
constexpr qsizetype MaxLogoNameLength = 100;

constexpr QStringView LogoPrefix = u"logo:";
constexpr QStringView GaugePrefix = u"gauge:";

// The level colours of the gauge, one per pair of segments: low energy red,
// then yellow, orange, green and cyan when full.
constexpr std::array<uint32_t, 5> LevelColors
    = {0xFFFF0000, 0xFFFFFF00, 0xFFFFA500, 0xFF00FF00, 0xFF00FFFF};

} // namespace

ResultsImageColumn ResultsImageColumnOf(const QString &code)
{
    if (code == u"Make")
        return ResultsImageColumn::Make;
    if (code == u"Engine")
        return ResultsImageColumn::Engine;
    if (code == u"HybridG")
        return ResultsImageColumn::HybridGauge;
    return ResultsImageColumn::None;
}

QString ResultsCellImage(ResultsImageColumn column, const TCompetitorInfo &car, bool darkGrid)
{
    switch (column) {
    case ResultsImageColumn::None:
        return {};
    case ResultsImageColumn::Make:
    case ResultsImageColumn::Engine: {
        const QString file
            = LogoFileName(column == ResultsImageColumn::Make ? car.Make : car.Engine);
        return file.isEmpty() ? QString() : LogoImageKey(file);
    }
    case ResultsImageColumn::HybridGauge:
        return GaugeImageKey(HybridGaugeOf(car.Telemetry.PctRemain, car.Telemetry.RegenActive,
            car.Telemetry.DeployActive, darkGrid));
    }
    return {};
}

QString LogoFileName(const QString &text)
{
    // The length limit applies to the cleaned name before ".png" is added, so the longest file
    // name has 104 characters.
    const QString name = SanitizeName(text);
    if (name.isEmpty() || name.size() > MaxLogoNameLength || name == u"." || name == u"..")
        return {};
    return name + u".png"_s;
}

QString LogoFilePath(const QString &dataFolder, const QString &fileName)
{
    if (dataFolder.isEmpty() || fileName.isEmpty())
        return {};
    const QDir images(QDir(dataFolder).filePath(u"images"_s));
    // The file is not looked up, so a path comes back whether or not the logo exists. For
    // "sub/a.png" the parent would be "images/sub" and the result is empty.
    const QString path = images.filePath(fileName);
    // The cleaned name holds no separator; this also refuses what a future
    // change of the cleaner might let through.
    if (QFileInfo(path).absolutePath() != images.absolutePath())
        return {};
    return path;
}

QString LogoImageKey(const QString &fileName)
{
    return LogoPrefix.toString() + fileName;
}

QString GaugeImageKey(const HybridGaugeKey &key)
{
    // Five lit segments, regeneration and a light grid give "gauge:5:1:0". The middle number is
    // the enumerator's value, so reordering HybridGaugeScheme changes the keys.
    return GaugePrefix.toString() + QString::number(key.LitSegments) + u':'
        + QString::number(int(key.Scheme)) + u':' + (key.DarkGrid ? u'1' : u'0');
}

std::optional<QString> LogoOfImageKey(QStringView key)
{
    if (!key.startsWith(LogoPrefix) || key.size() == LogoPrefix.size())
        return std::nullopt;
    return key.mid(LogoPrefix.size()).toString();
}

std::optional<HybridGaugeKey> GaugeOfImageKey(QStringView key)
{
    if (!key.startsWith(GaugePrefix))
        return std::nullopt;
    const QList<QStringView> parts = key.mid(GaugePrefix.size()).split(u':');
    if (parts.size() != 3)
        return std::nullopt;
    bool litOk = false, schemeOk = false;
    const int lit = parts[0].toInt(&litOk);
    const int scheme = parts[1].toInt(&schemeOk);
    // The limits repeat the segment count and the last HybridGaugeScheme value; keys of an added
    // scheme are refused until the limit here is raised.
    if (!litOk || !schemeOk || lit < 0 || lit > 10 || scheme < 0 || scheme > 2
        || (parts[2] != u"0" && parts[2] != u"1"))
        return std::nullopt;
    return HybridGaugeKey {lit, HybridGaugeScheme(scheme), parts[2] == u"1"};
}

HybridGaugeKey HybridGaugeOf(
    double percentRemaining, bool regenActive, bool deployActive, bool darkGrid)
{
    HybridGaugeKey key;
    const double g = std::nearbyint(percentRemaining);
    // The last s that passes sets the count: 50.4 rounds to 50 and lights five, since 50 is not
    // above 50, while 50.6 rounds to 51 and lights six. Zero or less lights none.
    for (int32_t s = 0; s < 10; ++s) {
        if (g > 10.0 * s)
            key.LitSegments = s + 1;
    }
    key.Scheme = regenActive ? HybridGaugeScheme::Regen
        : deployActive       ? HybridGaugeScheme::Deploy
                             : HybridGaugeScheme::Levels;
    key.DarkGrid = darkGrid;
    return key;
}

HybridGaugeLayout HybridGaugeLayoutOf(
    const HybridGaugeKey &key, int32_t cellWidth, int32_t cellHeight)
{
    HybridGaugeLayout layout;
    layout.Background = key.DarkGrid ? 0xFF000000 : 0xFFFFFFFF;
    // Five pixels of the width are kept back from the ten segments for the margin and the
    // terminal. A 105-pixel cell gives w = 10; below 15 pixels w is 0 and only the background is
    // returned.
    const int32_t w = (cellWidth - 5) / 10;
    // A body needs room for its frame and the segments between.
    if (w < 1 || cellHeight < 4)
        return layout;
    layout.Drawn = true;
    layout.Body = {1, 1, 10 * w, cellHeight - 2};
    const int32_t h = layout.Body.Bottom - layout.Body.Top;
    layout.Terminal = {layout.Body.Right, layout.Body.Top + h / 4, layout.Body.Right + 3,
        layout.Body.Bottom - h / 4};
    layout.LitSegments = std::clamp(key.LitSegments, 0, 10);
    for (int32_t s = 0; s < 10; ++s) {
        // Each slot is w wide and gives up a pixel on either side: with w = 10, segment 0 covers
        // columns 2 to 9 and segment 1 starts at 12.
        layout.Segments[size_t(s)] = {layout.Body.Left + s * w + 1, layout.Body.Top,
            layout.Body.Left + (s + 1) * w - 1, layout.Body.Bottom};
        switch (key.Scheme) {
        case HybridGaugeScheme::Regen:
            layout.SegmentColors[size_t(s)] = HybridRegenColor;
            break;
        case HybridGaugeScheme::Deploy:
            layout.SegmentColors[size_t(s)] = HybridDeployColor;
            break;
        case HybridGaugeScheme::Levels:
            layout.SegmentColors[size_t(s)] = LevelColors[size_t(s / 2)];
            break;
        }
    }
    return layout;
}

} // namespace vantrel
