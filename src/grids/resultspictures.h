#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace vantrel {

struct HybridGaugeLayout;

// The pictures of the results grid's image cells, by the keys the refresh puts
// in a cell's style (analysis/results/cellimages.h): make and engine logos
// from the data folder's "images" folder and the hybrid-energy gauge. Decoded
// logos are kept by file name until the data folder changes, a missing or
// unreadable file too, so painting reads each file once; drawn gauges are kept
// by key and cell size. Owned by the results grid's delegate; main thread.
class ResultsPictures
{
public:
    // `dataFolder` gives the data folder as it stands at each call.
    explicit ResultsPictures(std::function<QString()> dataFolder);

    // The picture for a key at a cell's size; a null image when there is none,
    // and the cell then shows its text. A logo larger than the cell is scaled
    // down to fit it.
    QImage picture(const QString &key, const QSize &cell);

    // Logo files larger than this are not read.
    static constexpr qint64 MaxLogoBytes = 4 * 1024 * 1024;

private:
    QImage logo(const QString &fileName, const QSize &cell);

    std::function<QString()> m_dataFolder;
    QString m_logoFolder; // the data folder the logos below came from
    QHash<QString, QImage> m_logos; // by file name, null when unreadable
    QHash<QString, QImage> m_fitted; // logos scaled to a cell, by name and size
    QHash<QString, QImage> m_gauges; // by key and size
};

// The gauge drawn into an image of the cell's size, as the layout places it.
QImage DrawHybridGauge(const HybridGaugeLayout &layout, const QSize &cell);

} // namespace vantrel
