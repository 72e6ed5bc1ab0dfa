/*
 * Converts between desktop and picture coordinates and works out where the arrange commands put
 * windows. DesktopRect gives the rectangle that the other functions take, and DesktopScale the
 * factor for PictureSpot, PictureRect and the way back in WindowSpotOfThumbnail. The functions
 * keep no state.
 */
#include "shell/windowmanagergeometry.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

int roundEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

QRect DesktopRect(const std::vector<QRect> &monitors)
{
    // A null rectangle united with another gives the other, so the first monitor needs no special
    // case.
    QRect desktop;
    for (const QRect &monitor : monitors)
        desktop = desktop.united(monitor);
    return desktop;
}

double DesktopScale(QSize picture, const QRect &desktop)
{
    if (desktop.width() <= 0 || desktop.height() <= 0)
        return 0.0;
    // A 635 x 337 picture of a 1920 x 1080 desktop has the ratios 0.331 and 0.312; the smaller
    // makes the height fit.
    return std::min(
        double(picture.width()) / desktop.width(), double(picture.height()) / desktop.height());
}

QPoint PictureSpot(QPoint desktopPoint, const QRect &desktop, double scale)
{
    return {roundEven((desktopPoint.x() - desktop.left()) * scale),
        roundEven((desktopPoint.y() - desktop.top()) * scale)};
}

QRect PictureRect(const QRect &desktopRect, const QRect &desktop, double scale)
{
    const QPoint topLeft = PictureSpot(desktopRect.topLeft(), desktop, scale);
    // Mapping both corners, instead of scaling the size, lets adjoining monitors share an edge
    // without a gap from rounding.
    const QPoint end = PictureSpot(
        desktopRect.topLeft() + QPoint(desktopRect.width(), desktopRect.height()), desktop, scale);
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

QPoint WindowSpotOfThumbnail(QPoint thumbnailTopLeft, const QRect &desktop, double scale)
{
    // An empty desktop has scale 0, which must not be divided by.
    if (scale <= 0.0)
        return desktop.topLeft();
    return {roundEven(thumbnailTopLeft.x() / scale) + desktop.left(),
        roundEven(thumbnailTopLeft.y() / scale) + desktop.top()};
}

QSize FittedPictureSize(QSize picture, const QRect &desktop)
{
    if (desktop.width() <= 0 || desktop.height() <= 0)
        return picture;
    if (desktop.height() > desktop.width())
        return {roundEven(double(picture.height()) * desktop.width() / desktop.height()),
            picture.height()};
    return {
        picture.width(), roundEven(double(picture.width()) * desktop.height() / desktop.width())};
}

QString WindowManagerCaption(const QRect &desktop)
{
    return u"Window Manager (Beta) Desktop:"_s + QString::number(desktop.width()) + u'x'
        + QString::number(desktop.height()) + u" ("_s + QString::number(desktop.left()) + u','
        + QString::number(desktop.top()) + u')';
}

QPoint CascadeSpot(int j, const QRect &desktop)
{
    return {desktop.left() + 50 * j, desktop.top() + 50 * j};
}

int StackTop(int j, int count, const QRect &desktop)
{
    if (count <= 0)
        return desktop.top();
    // The division comes first: 7 windows on a height of 1080 get 154 pixels each, and window 6
    // starts 924 below the top.
    return desktop.top() + desktop.height() / count * j;
}

QPoint CenterSpot(QSize window, const QRect &desktop)
{
    // A window larger than the desktop gets a negative offset and sticks out on both sides.
    return {desktop.left() + (desktop.width() - window.width()) / 2,
        desktop.top() + (desktop.height() - window.height()) / 2};
}

QString WindowListCaption(const QString &formName)
{
    return formName.startsWith(u"frm"_s) ? formName.mid(3) : formName;
}

bool SameMenuCaption(const QString &a, const QString &b)
{
    return WithoutAmpersands(a).compare(WithoutAmpersands(b), Qt::CaseInsensitive) == 0;
}

QString WithoutAmpersands(QString text)
{
    text.remove(u'&');
    return text;
}

} // namespace vantrel
