#pragma once

#include "analysis/linearmap/linearmap.h"

#include <QFont>
#include <QImage>

class QPainter;

namespace vantrel {

// Paints a linear map picture: the background, then its items in order (lines, bands, texts and
// markers with their numbers). Reads only what it is handed, so it needs no lock. Main thread.
void PaintLinearMap(QPainter &painter, const LinearMapPicture &picture, const QFont &font,
    int32_t edgeWidth, int32_t carAlpha, int64_t wallMs);

// The picture on an image of size, ready to show.
QImage RenderLinearMap(const LinearMapPicture &picture, QSize size, const QFont &font,
    int32_t edgeWidth, int32_t carAlpha, int64_t wallMs);

} // namespace vantrel
