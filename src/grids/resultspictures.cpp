/*
 * Turns an image key and a cell size into a picture for painting. A key is tried as a logo first
 * and then as a gauge, and one that is neither gives a null image. Logos pass through two stages,
 * decoded once by file name and then scaled per cell size, while gauges are drawn straight at the
 * cell's size. Each stage has its own table, filled through the same lookup-or-make helper.
 */
#include "grids/resultspictures.h"

#include "analysis/results/cellimages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Enough for every distinct cell size and gauge state a session shows; past
// it the kept pictures start over rather than grow.
constexpr qsizetype MaxKeptPictures = 512;
// A logo's decoded size is bounded before it is decoded.
constexpr int MaxLogoSide = 2048;

// The same key in an 80 by 20 cell ends in "@80x20", so each size has its own entry.
QString sizedKey(const QString &key, const QSize &cell)
{
    return key + u'@' + QString::number(cell.width()) + u'x' + QString::number(cell.height());
}

// `make` runs only on a miss. A null result is stored like any other, which keeps a failed read
// from being repeated at each paint.
template<typename Make> QImage kept(QHash<QString, QImage> &pictures, const QString &key, Make make)
{
    if (const auto found = pictures.constFind(key); found != pictures.cend())
        return *found;
    // At 512 entries the whole table is emptied before the new picture goes in. Images handed out
    // earlier stay valid, since QImage shares its data by reference count.
    if (pictures.size() >= MaxKeptPictures)
        pictures.clear();
    const QImage image = make();
    pictures.insert(key, image);
    return image;
}

QImage readLogo(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > ResultsPictures::MaxLogoBytes)
        return {};
    QImageReader reader(path);
    // Asks for the size without decoding the picture. A format that cannot tell its size this way
    // gives an invalid one and is turned down.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxLogoSide || size.height() > MaxLogoSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Right and Bottom lie just outside the rectangle: Left 10 and Right 14 cover the 4 pixels 10 to
// 13.
QRect pixels(const GaugeRect &r)
{
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

// A one-pixel outline on the inside of a half-open rectangle.
void frame(QPainter &painter, const GaugeRect &r, const QColor &colour)
{
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, 1), colour);
    painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Right - r.Left, 1), colour);
    painter.fillRect(QRect(r.Left, r.Top, 1, r.Bottom - r.Top), colour);
    painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Bottom - r.Top), colour);
}

} // namespace

ResultsPictures::ResultsPictures(std::function<QString()> dataFolder)
    : m_dataFolder(std::move(dataFolder))
{ }

QImage ResultsPictures::picture(const QString &key, const QSize &cell)
{
    // A column sized to 0 has nothing to paint.
    if (cell.width() <= 0 || cell.height() <= 0)
        return {};
    if (const std::optional<QString> file = LogoOfImageKey(key))
        return logo(*file, cell);
    if (const std::optional<HybridGaugeKey> gauge = GaugeOfImageKey(key)) {
        // The layout is worked out inside the callback, so a kept gauge costs only the lookup.
        return kept(m_gauges, sizedKey(key, cell), [&] {
            return DrawHybridGauge(HybridGaugeLayoutOf(*gauge, cell.width(), cell.height()), cell);
        });
    }
    return {};
}

QImage ResultsPictures::logo(const QString &fileName, const QSize &cell)
{
    const QString folder = m_dataFolder ? m_dataFolder() : QString();
    if (folder != m_logoFolder) {
        // Another data folder holds other logos.
        m_logoFolder = folder;
        m_logos.clear();
        m_fitted.clear();
    }
    const QImage decoded
        = kept(m_logos, fileName, [&] { return readLogo(LogoFilePath(folder, fileName)); });
    // A null image or one that already fits is returned as it is; logos are never enlarged.
    if (decoded.isNull() || (decoded.width() <= cell.width() && decoded.height() <= cell.height()))
        return decoded;
    // Fits both sides and keeps the proportions: a 200 by 100 logo in an 80 by 30 cell becomes 60
    // by 30.
    return kept(m_fitted, sizedKey(fileName, cell),
        [&] { return decoded.scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation); });
}

QImage DrawHybridGauge(const HybridGaugeLayout &layout, const QSize &cell)
{
    QImage image(cell, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(QColor::fromRgba(layout.Background));
    if (!layout.Drawn)
        return image;
    QPainter painter(&image);
    // LitSegments must not exceed the size of Segments and SegmentColors, as the index is not
    // checked here. Segments without any area are passed over.
    for (int32_t s = 0; s < layout.LitSegments; ++s) {
        const GaugeRect &segment = layout.Segments[size_t(s)];
        if (segment.Right > segment.Left && segment.Bottom > segment.Top)
            painter.fillRect(pixels(segment), QColor::fromRgba(layout.SegmentColors[size_t(s)]));
    }
    const QColor frameColour = QColor::fromRgba(layout.FrameColor);
    // The outlines come after the segments so that they stay visible where the two overlap.
    frame(painter, layout.Body, frameColour);
    frame(painter, layout.Terminal, frameColour);
    return image;
}

} // namespace vantrel
