#pragma once

#include "analysis/trackmap/maplayer.h"

#include <QFont>

#include <vector>

class QPainter;

namespace vantrel {

// Paints a built map layer with QPainter: the bands as filled, anti-aliased
// outlines, then the tags, the analysis labels and tables, the marks, texts
// and the start/finish mark. Runs on the
// main thread after InputLock was released; it reads only the layer.

// The fonts of a map window, by MapFontRole; customLabels holds the own font
// of each custom label that has one (by label index).
struct MapLayerFonts
{
    QFont map;
    QFont temperature;
    QFont custom;
    std::vector<QFont> customLabels;

    const QFont &font(MapFontRole role, int32_t customLabel) const;
};

// Text extents measured in fonts, for building a layer.
MapTextExtent FontTextExtent(const MapLayerFonts &fonts);

// Paints layer over what the painter's device holds, clearing it first to the
// layer's background when the layer says so.
void PaintMapLayer(QPainter &painter, const MapLayer &layer, const MapLayerFonts &fonts);

} // namespace vantrel
