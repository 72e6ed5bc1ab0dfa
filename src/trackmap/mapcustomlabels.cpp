/*
 * Edits and stores the text labels on the track map: a context menu adds handlers for text, font,
 * deletion and GPS position, and a mouse drag moves custom or section labels. Labels live in
 * m_definition in map coordinates, while CustomLabelRects holds their screen rectangles under the
 * same indexes and is refilled by the drawing pass. Menu handlers act on SelectedLabelIndex, so
 * that has to be set before one runs. A drag runs SelectLabel, MoveLabel, ReleaseLabel, and the
 * last of these converts the screen position back to map coordinates, redraws and saves.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/customlabels.h"
#include "analysis/trackmap/mapcommandrules.h"
#include "model/sectionplaces.h"
#include "model/sessionmodel.h"
#include "model/trackmodel.h"
#include "platform/checked.h"
#include "platform/modellock.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "trackmap/mapoptionmenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMutexLocker>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

LabelFontDefaults labelFont(const MapFontSetting &font)
{
    return {font.name, font.size, font.color, font.style};
}

} // namespace

void TfrmCarTracker::redrawLabels()
{
    // The layer draws the custom labels, so a label change builds it again even when the
    // resize keeps the fit.
    TrackCacheInvalid = true;
    FormResize(this);
}

// Has to run before popupCustomLabelMenu, which uses the menu without a null check. The object
// names set here are the keys customLabelItem searches by.
void TfrmCarTracker::createCustomLabelMenu()
{
    mnuCustomLabel = new QMenu(this);
    mnuCustomLabel->setObjectName(u"mnuCustomLabel"_s);
    const auto add = [this](const QString &name, const QString &caption, auto handler) {
        QAction *action = mnuCustomLabel->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    add(u"mnuEditLabel"_s, u"Edit"_s, [this] { EditCustomLabel(); });
    add(u"mnuCustomFont"_s, u"Font"_s, [this] { SetIndividualCustomFont(); });
    add(u"mnuDeleteLabel"_s, u"Delete"_s, [this] { DeleteCustomLabel(); });
    add(u"mnuGPSLocation"_s, u"GPS Location"_s, [this] { mnuGPSLocationClick(); });
}

// Finds the action among the menu's children, as addAction makes the menu its parent. Returns null
// before the menu is created or for an unknown name.
QAction *TfrmCarTracker::customLabelItem(const QString &name) const
{
    return mnuCustomLabel ? mnuCustomLabel->findChild<QAction *>(name) : nullptr;
}

void TfrmCarTracker::popupCustomLabelMenu(int32_t index, const QPoint &globalPosition)
{
    // popup returns at once and the handlers run later, so the index is stored for them first.
    SelectedLabelIndex = index;
    mnuCustomLabel->popup(globalPosition);
}

void TfrmCarTracker::SetIndividualCustomFont()
{
    const int32_t index = SelectedLabelIndex;
    if (index < 0 || size_t(index) >= m_definition.CustomLabelList.size())
        return;
    const TLabelLocations &label = m_definition.CustomLabelList[size_t(index)];
    // The dialog starts from the label's own font if it has one, otherwise from the font the map
    // uses for its custom labels.
    MapFontSetting current = m_settings.CustomFont;
    if (label.HasFont)
        current = {label.FontName, label.FontSize, label.FontColor, label.FontStyle};
    const auto chosen = askLabelFont(current);
    if (!chosen)
        return;
    // The namespace is spelled out because the member of the same name would hide the free
    // function here.
    vantrel::SetIndividualCustomFont(m_definition.CustomLabelList, index,
        {chosen->name, chosen->size, chosen->color, chosen->style});
    redrawAfter();
}

// Copies the current map transform into the definition before writing, so the file records the
// scale and offsets in use at that moment. It takes the model lock itself, so a caller must
// release its own lock first unless that lock is recursive. An error text goes to the diagnostic
// log; the result tells whether the file was written.
bool TfrmCarTracker::SaveTrackDefinition()
{
    if (!m_services.model)
        return false;
    m_definition.MapScale = m_transform.Scale;
    m_definition.MapOffsetX = m_transform.OffsetX;
    m_definition.MapOffsetY = m_transform.OffsetY;
    const QMutexLocker lock(m_services.lock);
    const TrackDefinitionSave saved = vantrel::SaveTrackDefinition(*m_services.model, m_definition);
    if (!saved.error.isEmpty())
        m_services.model->DiagnosticLog.writeLine(saved.error);
    return saved.written;
}

void TfrmCarTracker::addCustomLabel()
{
    const LabelTextPrompt ask = [this](const QString &title, const QString &prompt,
                                    const QString &value) { return askText(title, prompt, value); };
    if (AddCustomLabels(m_definition.CustomLabelList, labelFont(m_settings.CustomFont), ask) > 0)
        redrawLabels();
}

void TfrmCarTracker::ClearCustomLabels()
{
    CustomLabelPrompts prompts;
    prompts.confirmClearAll = [](const QString &question) {
        return AskQuestion({question, QuestionButtons::YesNo, QuestionAnswer::Yes})
            == QuestionAnswer::Yes;
    };
    // A cancelled prompt counts as accepting the offered text, since this callback has to return a
    // string.
    prompts.askText = [this](const QString &title, const QString &prompt, const QString &value) {
        return askText(title, prompt, value).value_or(value);
    };
    // The controls follow the list (each drawing pass sizes them to it), so the list's length
    // is the number offered.
    const auto current = static_cast<int32_t>(m_definition.CustomLabelList.size());
    const int32_t count = vantrel::ClearCustomLabels(
        m_definition.CustomLabelList, current, labelFont(m_settings.CustomFont), prompts);
    // Only shrinks the rectangles; added labels get theirs when the map is next drawn.
    if (CustomLabelRects.size() > size_t(count))
        CustomLabelRects.resize(size_t(count));
    // Drops a selection past the new end: with 2 labels left, index 2 becomes -1 while index 1
    // stays.
    if (SelectedLabelIndex >= count)
        SelectedLabelIndex = -1;
    SaveTrackDefinition();
    redrawLabels();
}

void TfrmCarTracker::EditCustomLabel()
{
    const LabelTextPrompt ask = [this](const QString &title, const QString &prompt,
                                    const QString &value) { return askText(title, prompt, value); };
    if (vantrel::EditCustomLabel(m_definition.CustomLabelList, SelectedLabelIndex, ask))
        redrawLabels();
}

void TfrmCarTracker::DeleteCustomLabel()
{
    if (!vantrel::DeleteCustomLabel(m_definition.CustomLabelList, SelectedLabelIndex))
        return;
    // Removes the rectangle at the same index to keep both lists in step: after deleting label 1
    // of 0 to 2, the former rectangle 2 becomes 1.
    if (size_t(SelectedLabelIndex) < CustomLabelRects.size())
        CustomLabelRects.erase(CustomLabelRects.begin() + SelectedLabelIndex);
    redrawLabels();
}

// Grows the list on demand: index 4 on a list of 2 makes 5 entries, with null rectangles at 2 and
// 3. Out-of-range indexes are ignored, which also bounds the growth.
void TfrmCarTracker::setCustomLabelRect(int32_t index, const QRect &rect)
{
    if (index < 0 || index >= MaxDefinitionListLength)
        return;
    if (CustomLabelRects.size() <= size_t(index))
        CustomLabelRects.resize(size_t(index) + 1);
    CustomLabelRects[size_t(index)] = rect;
}

void TfrmCarTracker::mnuGPSLocationClick()
{
    const int32_t index = SelectedLabelIndex;
    if (index < 0 || size_t(index) >= m_definition.CustomLabelList.size())
        return;
    // The first screen point of the track ties the GPS reference to the screen, so an empty track
    // leaves nothing to convert from.
    LabelGpsFrame frame {
        m_gps, ScreenTrackPoints.empty() ? QPoint() : ScreenTrackPoints.front(), m_transform.Scale};
    if (ScreenTrackPoints.empty() || !GpsFrameUsable(frame)) {
        ShowUserMessage(UserMessageKind::Error,
            u"The map has no GPS reference: set the GPS values of the map first."_s);
        return;
    }
    QRect label
        = size_t(index) < CustomLabelRects.size() ? CustomLabelRects[size_t(index)] : QRect();
    // A label that was not drawn, such as a hidden one, has a null rectangle, so its stored map
    // place is converted to the screen instead.
    if (label.isNull()) {
        const TLabelLocations &entry = m_definition.CustomLabelList[size_t(index)];
        label = QRect(MapPointToScreen(m_transform, QPoint(entry.X, entry.Y)), QSize());
    }
    // If the position can't be converted, the prompts offer 0 for both values.
    const QPointF offered = ScreenToGps(frame, LabelCentre(label)).value_or(QPointF());
    const auto longitude
        = askText(u"Label GPS Location"_s, u"Enter GPS Longitude"_s, DecimalText(offered.x()));
    if (!longitude)
        return;
    const auto latitude
        = askText(u"Label GPS Location"_s, u"Enter GPS Latitude"_s, DecimalText(offered.y()));
    if (!latitude)
        return;
    const auto lon = DecimalAnswer(*longitude);
    const auto lat = DecimalAnswer(*latitude);
    // Converts only when both answers parsed as numbers. The message below quotes the longitude if
    // that failed to parse, otherwise the latitude.
    const auto screen = lon && lat ? GpsToScreen(frame, *lon, *lat) : std::nullopt;
    if (!screen) {
        ShowUserMessage(UserMessageKind::Error,
            u"'"_s + (lon ? *latitude : *longitude) + u"' is not a valid GPS position"_s);
        return;
    }
    QPoint mapPoint;
    // Converted before anything is stored, so an overflow leaves the label's place and rectangle
    // unchanged.
    try {
        mapPoint = ScreenToMap(m_transform, *screen);
    } catch (const OverflowError &) {
        return;
    }
    TLabelLocations &entry = m_definition.CustomLabelList[size_t(index)];
    entry.X = mapPoint.x();
    entry.Y = mapPoint.y();
    if (size_t(index) < CustomLabelRects.size())
        CustomLabelRects[size_t(index)].moveCenter(*screen);
    redrawLabels();
    SaveTrackDefinition();
}

// Reads the track definition file again into m_definition. A failed load is logged, and the labels
// are still redrawn from what m_definition then holds.
void TfrmCarTracker::LoadLabelsClick()
{
    if (!m_services.model)
        return;
    // Declared outside the locked block because it is still needed once the lock is released.
    TrackDefinitionLoad result;
    {
        const QMutexLocker lock(m_services.lock);
        SessionModel &model = *m_services.model;
        TrackDefinitionLoadOptions options;
        options.primaryMap = isPrimary();
        options.autoResize = ppmMenu->checked(u"mnuAutoresize"_s);
        options.newFont = labelFont(m_settings.CustomFont);
        // The feed may send its track record once only: a file of another track must not
        // replace it, here as in a map load.
        options.keepTrack = DefinitionOfAnotherTrack(model, model.TrackMapFile);
        TrackModelContext context;
        context.trackIniFile = trackDefinitionReadFile(model.TrackMapFile);
        context.dataFolder = m_services.dataFolder;
        result = LoadTrackDefinition(model, m_definition, options, {}, context);
        if (result.failed && !result.message.isEmpty())
            model.DiagnosticLog.writeLine(result.message);
    }
    // These rectangles belong to the previous list; the next drawing pass fills them for the
    // loaded one.
    CustomLabelRects.clear();
    redrawLabels();
    offerSuppliedDefinition(result);
}

void TfrmCarTracker::SelectLabel(MapLabelKind kind, int32_t tag, const QRect &label,
    const QPoint &position, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        // Ctrl hands the gesture to the map itself.
        LastMousePosition = position;
        return;
    }
    DragLabelKind = kind;
    DragLabelTag = tag;
    DragLabelRect = label;
    SelectedLabelIndex = tag;
    // Keeps the grip point within the label: a press at (105, 52) on a label at (100, 50) stores
    // (5, 2), so moving to (205, 152) puts its corner at (200, 150).
    DragStart = position - label.topLeft();
}

// Moves only the drag rectangle; the stored place changes on release. A negative tag means no drag
// is running.
void TfrmCarTracker::MoveLabel(const QPoint &position)
{
    if (DragLabelTag < 0)
        return;
    DragLabelRect.moveTopLeft(position - DragStart);
}

void TfrmCarTracker::ReleaseLabel()
{
    if (DragLabelTag < 0)
        return;
    // Ends the drag before anything can return early, so a failed drop can't leave the label
    // following the mouse.
    const int32_t tag = std::exchange(DragLabelTag, -1);
    // A custom label is drawn centred on its place; a section label's control stands with its
    // top-left corner on its place (as the analysis pass first stores it), so it stays where
    // it was dropped when the map is laid out again.
    const QPoint anchor = DragLabelKind == MapLabelKind::Custom ? LabelCentre(DragLabelRect)
                                                                : DragLabelRect.topLeft();
    QPoint mapPoint;
    try {
        mapPoint = ScreenToMap(m_transform, anchor);
    } catch (const OverflowError &) {
        return; // dropped outside anything the map can hold: the label stays where it was
    }
    if (DragLabelKind == MapLabelKind::Custom) {
        // The index dates from the press, so it is checked against the list as it is now.
        if (tag >= 0 && size_t(tag) < m_definition.CustomLabelList.size()) {
            m_definition.CustomLabelList[size_t(tag)].X = mapPoint.x();
            m_definition.CustomLabelList[size_t(tag)].Y = mapPoint.y();
            setCustomLabelRect(tag, DragLabelRect);
        }
    } else if (m_services.model) {
        // Section places live in the shared model, unlike custom labels, so they are stored under
        // its lock. The lock ends with this branch, before the save below takes it again.
        const QMutexLocker lock(m_services.lock);
        StoreSectionLabelPlace(*m_services.model, tag, mapPoint);
    }
    redrawLabels();
    SaveTrackDefinition();
}

} // namespace vantrel
