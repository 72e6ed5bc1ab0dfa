#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace vantrel {

// The arithmetic of the window manager's picture of the screens and of its arrange commands:
// desktop rectangles in, picture or window coordinates out. No widgets; any thread.

// The bounding rectangle of all monitors (empty when there are none).
QRect DesktopRect(const std::vector<QRect> &monitors);

// Picture pixels per desktop pixel: the smaller of the two ratios, so the whole desktop fits.
// 0 for an empty desktop.
double DesktopScale(QSize picture, const QRect &desktop);

// A desktop point in the picture, relative to the desktop's top-left corner, each coordinate
// rounded to the nearest integer with halves to the even one.
QPoint PictureSpot(QPoint desktopPoint, const QRect &desktop, double scale);
// A desktop rectangle in the picture, mapped by its corners (left, top) and
// (left + width, top + height).
QRect PictureRect(const QRect &desktopRect, const QRect &desktop, double scale);
// Where a window goes when its thumbnail's top-left corner stands at thumbnailTopLeft.
QPoint WindowSpotOfThumbnail(QPoint thumbnailTopLeft, const QRect &desktop, double scale);

// The picture size that shows the desktop without a black band: the picture keeps its width and
// takes the desktop's proportions; for a desktop taller than wide it keeps its height instead.
// The picture as it is for an empty desktop.
QSize FittedPictureSize(QSize picture, const QRect &desktop);

// "Window Manager (Beta) Desktop:" with the desktop's size and top-left corner.
QString WindowManagerCaption(const QRect &desktop);

// Cascade: window j's top-left corner, 50 pixels down and right per window.
QPoint CascadeSpot(int j, const QRect &desktop);
// Stack: window j's top when count windows share the desktop's height (whole pixels per
// window); the desktop's top when count is 0 or less.
int StackTop(int j, int count, const QRect &desktop);
// Center: the top-left corner that centres a window of that size on the desktop.
QPoint CenterSpot(QSize window, const QRect &desktop);

// The caption under which the main window's Windows menu lists a form: its name without a
// leading "frm".
QString WindowListCaption(const QString &formName);
// Menu captions compared as the menus show them: without regard to case and to "&".
bool SameMenuCaption(const QString &a, const QString &b);

// A caption without its accelerator marks.
QString WithoutAmpersands(QString text);

} // namespace vantrel
