/*
 * Turns mouse and key input on the map picture into drags, menu actions and label edits, and
 * places the track status flag. A left press is offered to the flag, then to the section and
 * custom labels, and only then to the map; MouseMove and MouseUp test the same states in that
 * order. Idle is marked by values: FlagDragStart at (-1, -1), both LastMouse fields at -1, and an
 * empty SelectedLine.Name. Session model access happens under the services lock, and changes to
 * the map set TrackCacheInvalid.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/maphittest.h"
#include "model/sessionmodel.h"
#include "model/trackmapedits.h"
#include "platform/checked.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "trackmap/mapoptionmenu.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Room kept below the fitted track for the texts along the map's lower edge, as the window's
// own fit keeps it.

MapDragModifiers dragModifiers(Qt::KeyboardModifiers shift, bool autoResize)
{
    return {shift.testFlag(Qt::ControlModifier), shift.testFlag(Qt::ShiftModifier),
        shift.testFlag(Qt::AltModifier), autoResize};
}

// setChecked emits toggled but not triggered, so only handlers connected to toggled react. A null
// action, from a menu item that was not found, is ignored.
void toggle(QAction *action)
{
    if (action)
        action->setChecked(!action->isChecked());
}

} // namespace

void TfrmCarTracker::connectImageEvents(MapImageView *image)
{
    connect(image, &MapImageView::mousePressed, this,
        [this](const QPoint &at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
            imgTrackMouseDown(button, modifiers, at.x(), at.y());
        });
    // The move and release signals carry no modifiers: the keys held right now count.
    connect(image, &MapImageView::mouseMoved, this, [this](const QPoint &at, Qt::MouseButtons) {
        MouseMove(QGuiApplication::keyboardModifiers(), at.x(), at.y());
    });
    connect(image, &MapImageView::mouseReleased, this, [this](const QPoint &at, Qt::MouseButton) {
        MouseUp(QGuiApplication::keyboardModifiers(), at.x(), at.y());
    });
    connect(image, &MapImageView::keyPressed, this,
        [this](int key, Qt::KeyboardModifiers modifiers) { imgWTrackKeyDown(key, modifiers); });
    connect(image, &MapImageView::resized, this, [this] { imgWTrackResize(); });
    // Without click focus the picture would not get the key presses handled above after a click on
    // it.
    image->setFocusPolicy(Qt::ClickFocus);
}

// Returns the index of the topmost custom label under position, or -1 when there is none or the
// labels are switched off. The shorter of the two lists sets the bound, so the index is valid in
// both CustomLabelRects and CustomLabelList.
int32_t TfrmCarTracker::customLabelAt(const QPoint &position) const
{
    if (!ppmMenu->checked(u"mnuShowCustomLabels"_s))
        return -1;
    const size_t count = std::min(CustomLabelRects.size(), m_definition.CustomLabelList.size());
    // Later labels are drawn over earlier ones.
    for (size_t i = count; i-- > 0;) {
        if (CustomLabelRects[i].contains(position))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Besides being visible, a label must be a child of DisplayImage, because its geometry is compared
// with a position in that picture's coordinates. The state must be non-null as well, since
// pressOnPicture reads its tag without a further check.
int32_t TfrmCarTracker::sectionLabelAt(const QPoint &position) const
{
    for (size_t i = std::min(SectionLabels.size(), m_sectionLabelStates.size()); i-- > 0;) {
        const QLabel *label = SectionLabels[i];
        if (label && !label->isHidden() && label->parentWidget() == DisplayImage
            && m_sectionLabelStates[i] && label->geometry().contains(position))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Returns true when the flag or a label took the press, and the map must then not start its own
// drag. A label hit that does not start a label drag returns false, so the press goes on to the
// map.
bool TfrmCarTracker::pressOnPicture(Qt::KeyboardModifiers shift, const QPoint &position)
{
    if (imgFlag && !imgFlag->isHidden() && imgFlag->parentWidget() == DisplayImage
        && imgFlag->geometry().contains(position)) {
        // Keeps the grab point inside the flag: a flag at (100, 40) pressed at (110, 45) gives
        // (10, 5), and a move to (130, 60) then puts it at (120, 55). A hit never gives negative
        // values, so it cannot be mistaken for the idle (-1, -1).
        FlagDragStart = position - imgFlag->pos();
        return true;
    }
    // The labels lie over the map: a press on one is the label's, unless Ctrl hands it on.
    if (const int32_t section = sectionLabelAt(position); section >= 0) {
        SelectLabel(MapLabelKind::Section, m_sectionLabelStates[size_t(section)]->tag,
            SectionLabels[size_t(section)]->geometry(), position, shift);
        DragSectionLabel = draggingLabel() ? section : -1;
        return draggingLabel();
    }
    if (const int32_t custom = customLabelAt(position); custom >= 0) {
        SelectLabel(
            MapLabelKind::Custom, custom, CustomLabelRects[size_t(custom)], position, shift);
        // With a label drag running, -1 tells MouseMove that it is a custom label and not a
        // section label.
        DragSectionLabel = -1;
        return draggingLabel();
    }
    return false;
}

void TfrmCarTracker::popupMenuAt(const QPoint &position)
{
    if (!DisplayImage)
        return;
    // Menus open at screen coordinates, while the label test below needs the position within the
    // picture.
    const QPoint global = DisplayImage->mapToGlobal(position);
    if (const int32_t custom = customLabelAt(position); custom >= 0)
        popupCustomLabelMenu(custom, global);
    else
        ppmMenu->popup(global);
}

void TfrmCarTracker::imgTrackMouseDown(
    Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == Qt::LeftButton && pressOnPicture(shift, QPoint(x, y)))
        return;
    if (button == Qt::LeftButton && m_services.model) {
        const QMutexLocker lock(m_services.lock);
        SessionModel &model = *m_services.model;
        QStringList errors;
        const int32_t line = FindPoint(
            model, ScreenTrackPoints, m_transform, MapLengthOf(model), QPoint(x, y), &errors);
        if (!errors.isEmpty())
            setWindowTitle(errors.last());
        // Cleared before the lookup result is used, so a press that hits no time line leaves none
        // selected for MouseMove and MouseUp.
        SelectedLine = TTimeLine();
        if (line >= 0 && line < model.TrackData.TimeLines.length()) {
            try {
                SelectedLine = BeginLabelDrag(model, line);
            } catch (const std::exception &) {
                SelectedLine = TTimeLine(); // a line off the polyline cannot be dragged
            }
        }
    }
    // These are set only when neither the flag nor a label took the press, and they let MouseMove
    // treat the next moves as a map drag.
    LastMouseX = x;
    LastMouseY = y;
}

// Brings the screen lines in step with a changed view. With refitTrack the track is scaled again
// into the picture, less the room for the bottom texts; otherwise the current scale and offsets
// are kept and only the pixel points are recomputed.
void TfrmCarTracker::refitAfterDrag(bool refitTrack)
{
    if (refitTrack) {
        const QSize area = DisplayImage ? DisplayImage->size() : size();
        ScaleTrackAndLabels(area.width(), area.height() - BottomTextRoom);
    } else {
        rebuildScreenPolylines();
    }
    TrackCacheInvalid = true;
}

void TfrmCarTracker::rebuildScreenPolylines()
{
    if (!m_services.model)
        return;
    const QMutexLocker lock(m_services.lock);
    const SessionModel &model = *m_services.model;
    const bool circle = ppmMenu->checked(u"mnuCircleTrack"_s);
    const MapPolylines lines = SelectMapPolylines(
        model.TrackPoints, model.PitPoints, model.CircleTrackPoints, model.CirclePitPoints, circle);
    // The counterclockwise option counts only in the circle view.
    const bool reversed = circle && ppmMenu->checked(u"mnuCounterClockwise"_s);
    // The track is stored before the pit line is converted, so an overflow in the second step
    // would leave a new track beside an old pit line. Clearing both keeps them in step.
    try {
        ScreenTrackPoints = ScreenPolyline(m_transform, *lines.track, reversed);
        ScreenPitPoints = ScreenPolyline(m_transform, *lines.pit, reversed);
    } catch (const OverflowError &) {
        ScreenTrackPoints.clear(); // zoomed past the pixel range: nothing to draw
        ScreenPitPoints.clear();
    }
    releaseSectionLabels();
}

void TfrmCarTracker::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    if (FlagDragStart != QPoint(-1, -1)) {
        if (imgFlag)
            imgFlag->move(QPoint(x, y) - FlagDragStart);
        return;
    }
    if (draggingLabel()) {
        MoveLabel(QPoint(x, y));
        // A section label's control stands where it is dragged; the next passes draw its box
        // there.
        const auto index = static_cast<size_t>(DragSectionLabel);
        // For a custom label DragSectionLabel is -1 and the cast gives a huge index, so the sign
        // and size checks must come before the list is read.
        if (DragSectionLabel >= 0 && index < m_sectionLabelStates.size()
            && m_sectionLabelStates[index]) {
            m_sectionLabelStates[index]->place = dragLabelRect().topLeft();
            if (QLabel *label = sectionLabel(index))
                label->move(dragLabelRect().topLeft());
        } else if (DragSectionLabel < 0 && DisplayImage && !TrackCache.isNull()) {
            // A custom caption is part of the layer until the drop: a frame shows where it goes.
            DrawBitmap = TrackCache.copy();
            // Painting goes onto the copy, so TrackCache stays free of the frame and each move
            // starts from a clean picture.
            paintLiveLayer(DrawBitmap);
            QPainter painter(&DrawBitmap);
            painter.setPen(QPen(toQColor(m_settings.CustomFont.color), 1, Qt::DashLine));
            // A one-pixel outline covers one pixel more than the rectangle's width and height;
            // taking one off keeps an 80 by 20 frame within 80 by 20 pixels.
            painter.drawRect(dragLabelRect().adjusted(0, 0, -1, -1));
            // Painting must be finished before the bitmap is handed on, as the painter still holds
            // it until then.
            painter.end();
            DisplayImage->setImage(DrawBitmap);
        }
        return;
    }
    if (LastMouseX == -1 && LastMouseY == -1)
        return;
    // The step since the last handled event, not since the press. That is why the last position is
    // updated at the end of each move.
    const QPoint delta(x - LastMouseX, y - LastMouseY);
    const MapDragModifiers modifiers = dragModifiers(shift, ppmMenu->checked(u"mnuAutoresize"_s));
    MapView view {m_settings.Angle, m_transform.Scale, m_transform.OffsetX, m_transform.OffsetY};
    // view is a local copy, so the result must be written back before refitAfterDrag reads the
    // transform.
    if (ApplyMapDrag(view, delta, modifiers)) {
        m_settings.Angle = view.Angle;
        m_transform.Scale = view.Scale;
        m_transform.OffsetX = view.OffsetX;
        m_transform.OffsetY = view.OffsetY;
        // A turn fits the track again; a zoom or pan (only without "Auto resize") keeps the
        // scale and offsets the drag gave.
        refitAfterDrag(modifiers.ctrl);
    }
    if (modifiers.ctrl)
        DrawTrackMap();
    if (!SelectedLine.Name.isEmpty() && m_services.model) {
        const QMutexLocker lock(m_services.lock);
        try {
            DragLabel(*m_services.model, SelectedLine, m_transform, delta);
        } catch (const std::exception &) {
            // A place outside the map's range is not stored; the label stays where it was.
        }
    }
    LastMouseX = x;
    LastMouseY = y;
    TrackCacheInvalid = true;
}

void TfrmCarTracker::MouseUp(Qt::KeyboardModifiers shift, int x, int y)
{
    if (FlagDragStart != QPoint(-1, -1)) {
        FlagDragStart = QPoint(-1, -1);
        // The settings keep the flag where it was dropped.
        if (imgFlag)
            m_settings.Flag = imgFlag->pos();
        return;
    }
    if (draggingLabel()) {
        DragSectionLabel = -1;
        ReleaseLabel();
        return;
    }
    const MapDragModifiers modifiers = dragModifiers(shift, ppmMenu->checked(u"mnuAutoresize"_s));
    // Needs the last mouse position, so it must run before that is reset to -1 below.
    if (const std::optional<QPoint> pan
        = MouseUpPan(QPoint(LastMouseX, LastMouseY), QPoint(x, y), modifiers)) {
        MapView view {
            m_settings.Angle, m_transform.Scale, m_transform.OffsetX, m_transform.OffsetY};
        // The pan is applied as an Alt drag without auto resize, with y turned round: a pan of (5,
        // 8) goes in as (5, -8). Only the offsets are taken back; angle and scale stay.
        if (ApplyMapDrag(view, QPoint(pan->x(), -pan->y()), {false, false, true, false})) {
            m_transform.OffsetX = view.OffsetX;
            m_transform.OffsetY = view.OffsetY;
            refitAfterDrag(false);
        }
    }
    // From here until the next press MouseMove leaves the map alone.
    LastMouseX = LastMouseY = -1;

    const auto resizeHandling = [this] {
        if (DisplayImage)
            FormResize(DisplayImage);
    };
    if (!SelectedLine.Name.isEmpty() && m_services.model) {
        {
            // The inner block frees the lock before resizeHandling runs. The track definition is
            // saved only when SetTimeLineLabelPlace returns true.
            const QMutexLocker lock(m_services.lock);
            SessionModel &model = *m_services.model;
            if (SetTimeLineLabelPlace(model, SelectedLine.Name, SelectedLine.TempLocation_X,
                    SelectedLine.TempLocation_Y))
                vantrel::SaveTrackDefinition(model, m_definition);
        }
        TrackCacheInvalid = true;
        resizeHandling();
    }
    SelectedLine.Name.clear();

    // Ctrl is tested first, so label places are reset only for Shift without Ctrl. With both held,
    // the track is fitted again and the position readout follows below.
    if (modifiers.ctrl) {
        refitAfterDrag(true);
        resizeHandling();
    } else if (modifiers.shift) {
        if (m_services.model) {
            const QMutexLocker lock(m_services.lock);
            ResetLabelPlaces(*m_services.model);
        }
        releaseSectionLabels();
        TrackCacheInvalid = true;
        resizeHandling();
    }
    bringClocksToFront();

    // The readout takes the first track point as its reference, so an empty polyline has to be
    // ruled out. The drag state is already cleared when the message appears.
    if (modifiers.shift && modifiers.ctrl && !ScreenTrackPoints.empty()) {
        ShowUserMessage(UserMessageKind::Information,
            GpsReadout(QPoint(x, y), ScreenTrackPoints.front(), m_settings.Angle, m_transform.Scale,
                m_gps));
    }
}

void TfrmCarTracker::imgWTrackKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const auto item = [this](const QString &name) { return ppmMenu->item(name); };
    switch (MapKeyFor(key, shift.testFlag(Qt::ControlModifier), shift.testFlag(Qt::AltModifier))) {
    case MapKeyAction::ToggleGPSAllCars:
        toggle(item(u"mnuGPSAllCars"_s));
        break;
    case MapKeyAction::HideCar:
        if (QAction *action = item(u"mnuHideCar"_s))
            action->trigger();
        break;
    case MapKeyAction::SideBySide:
        if (QAction *action = item(u"mnuSideBySide"_s))
            action->trigger();
        break;
    case MapKeyAction::ToggleGPS:
        toggle(item(u"mnuGPS"_s));
        break;
    case MapKeyAction::ToggleHighlightTeamCars:
        toggle(item(u"mnuHighlightTeamCars"_s));
        break;
    case MapKeyAction::None:
        break;
    }
}

void TfrmCarTracker::imgWTrackResize()
{
    holdRefresh(true);
}

void TfrmCarTracker::UpdateFlagImage()
{
    if (!ppmMenu->checked(u"mnuEnableTrackStatusFlag"_s)) {
        if (imgFlag)
            imgFlag->hide();
        return;
    }
    QString path;
    if (m_services.model) {
        // The lock covers only the path lookup; the picture is loaded from disk after it is
        // released.
        const QMutexLocker lock(m_services.lock);
        path = FlagPicturePath(*m_services.model, m_services.dataFolder);
    }
    QPixmap picture;
    // False for an empty path, a missing file or a picture that cannot be loaded.
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile() && picture.load(path);
    if (exists && FlagAlpha < 255) {
        // "Tranparency" of the flag: the picture is blended over the map at that opacity.
        QPixmap blended(picture.size());
        // A new pixmap starts with undefined content, which would show through the
        // half-transparent flag.
        blended.fill(Qt::transparent);
        QPainter painter(&blended);
        // A FlagAlpha of 128 gives an opacity of about 0.5, and values below 0 count as 0.
        painter.setOpacity(std::clamp(FlagAlpha, 0, 255) / 255.0);
        painter.drawPixmap(0, 0, picture);
        painter.end();
        picture = blended;
    }
    QWidget *parent = DisplayImage ? static_cast<QWidget *>(DisplayImage) : this;
    if (!imgFlag) {
        imgFlag = new QLabel(parent);
        imgFlag->setObjectName(u"imgFlag"_s);
        // Mouse events pass through the flag to the widget beneath, where pressOnPicture tests for
        // a hit on it.
        imgFlag->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (imgFlag->parentWidget() != parent) {
        // setParent hides the widget, so the show() at the end is needed even if the flag was
        // visible before.
        imgFlag->setParent(parent);
    }
    const bool centre = ppmMenu->checked(u"mnuCenterTrackStatusFlag"_s);
    const FlagPlacement place = PlaceFlag(true, exists, centre, parent->size(), picture.size());
    if (!place.visible) {
        imgFlag->hide();
        return;
    }
    imgFlag->setPixmap(picture);
    // The label takes the picture's size here, and pressOnPicture uses that geometry for its hit
    // test.
    imgFlag->adjustSize();
    imgFlag->move(centre ? place.topLeft : m_settings.Flag);
    // Lifts the flag above the section labels, matching pressOnPicture, which tests it first.
    imgFlag->raise();
    imgFlag->show();
}

} // namespace vantrel
