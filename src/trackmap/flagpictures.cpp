/*
 * Draws small flag images in code from one table of file names and colours, and writes them as PNG
 * files below a data folder. FlagPicture looks a name up in the table and paints its image.
 * InstallFlagPictures walks the same table and calls FlagPicture for the files that are not on
 * disk yet, so a new table entry is both drawn and installed.
 */
#include "trackmap/flagpictures.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <array>

namespace vantrel {

namespace {

constexpr int FlagWidth = 48;
constexpr int FlagHeight = 32;
// Divides both sides without a rest: 48 / 8 = 6 columns and 32 / 8 = 4 rows.
constexpr int CheckerSquare = 8;

struct FlagKind
{
    const char *file;
    QRgb colour; // 0 for the checkered flag
};

constexpr std::array<FlagKind, 6> Flags {{
    {"flag_green.png", qRgb(0, 160, 0)},
    {"flag_yellow.png", qRgb(255, 215, 0)},
    {"flag_red.png", qRgb(220, 0, 0)},
    {"flag_white.png", qRgb(255, 255, 255)},
    {"flag_checker.png", 0},
    {"flag_unflagged.png", qRgb(128, 128, 128)},
}};

} // namespace

QImage FlagPicture(const QString &fileName)
{
    for (const FlagKind &kind : Flags) {
        if (fileName != QLatin1StringView(kind.file))
            continue;
        QImage image(FlagWidth, FlagHeight, QImage::Format_ARGB32);
        QPainter painter(&image);
        // qRgb sets the alpha to 255, so even black made with it differs from the 0 that selects
        // the checkered pattern.
        if (kind.colour != 0) {
            painter.fillRect(image.rect(), QColor(kind.colour));
        } else {
            for (int y = 0; y < FlagHeight; y += CheckerSquare) {
                for (int x = 0; x < FlagWidth; x += CheckerSquare) {
                    // The square at (8, 0) gives 1 and is dark; the one at (8, 8) gives 2 and is
                    // white.
                    const bool dark = ((x + y) / CheckerSquare) % 2 == 1;
                    painter.fillRect(
                        x, y, CheckerSquare, CheckerSquare, dark ? Qt::black : Qt::white);
                }
            }
        }
        // A dark edge keeps the white and yellow flags visible on a light map.
        painter.setPen(QColor(Qt::black));
        // A one-pixel outline reaches one pixel beyond the rectangle's size, so without the
        // adjustment the right and bottom edges would fall outside the image.
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
        return image;
    }
    return {};
}

QStringList InstallFlagPictures(const QString &dataFolder)
{
    QStringList failed;
    if (dataFolder.isEmpty())
        return failed;
    const QDir images(QDir(dataFolder).filePath(QStringLiteral("images")));
    if (!images.exists() && !QDir().mkpath(images.path()))
        return {images.path()};
    for (const FlagKind &kind : Flags) {
        const QString name = QString::fromLatin1(kind.file);
        const QString path = images.filePath(name);
        if (QFileInfo::exists(path))
            continue;
        // The file appears under its name only at commit. A failed write therefore leaves no
        // partial picture that the exists check would take for the user's own on the next run.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !FlagPicture(name).save(&file, "PNG")
            || !file.commit())
            failed << path;
    }
    return failed;
}

} // namespace vantrel
