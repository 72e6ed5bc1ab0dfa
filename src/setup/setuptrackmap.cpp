// The Track map and GPS Map tabs: a front panel for the primary map's option items, number
// settings, colour and font commands, and for its GPS reference.

#include "setup/tfrmsetup.h"

#include "analysis/setup/mapsetupfields.h"
#include "analysis/setup/setupfields.h"
#include "analysis/trackmap/mapcommandrules.h"
#include "common/timetext.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "trackmap/mapfont.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Ties one check box to one item of the map's menu. The box and item strings are object names used
// for lookup at run time; the caption is only shown.
struct TrackMapSetupCheck
{
    const char16_t *box;
    const char16_t *caption;
    const char16_t *item;
};

// The option boxes in the order they are copied into the map's items.
constexpr TrackMapSetupCheck TrackMapSetupChecks[] = {
    {u"ckFlashTeamCar", u"Highlight Team Car", u"mnuFlashTeamCar"},
    {u"ckHidePitCars", u"Hide Pit Cars", u"mnuHidePitCars"},
    {u"ckHideInactive", u"Hide Inactive", u"mnuHideInactive"},
    {u"ckHideSpeedTraps", u"Hide Speed Traps", u"mnuHideSpeedTraps"},
    {u"ckShowOverTake", u"Show OverTake", u"mnuShowOverTake"},
    {u"ckSideBySide", u"Side By Side", u"mnuSideBySide"},
    {u"ckFreeFlow", u"Free Flow", u"mnuFreeFlow"},
    {u"ckSpacing", u"Spacing", u"mnuSpacing"},
    {u"ckPostPitCar", u"Post Pit Car", u"mnuDisplayPostPitCar"},
    {u"ckPaceCars", u"Pace Cars", u"mnuShowPaceCars"},
    {u"ckTrackFlag", u"Track=Flag Color", u"mnuTrackFlag"},
    {u"ckTrackData", u"Track Data Points", u"mnuTrackDataPoints"},
    {u"ckFlashLeader", u"Flash Leader Under Caution", u"mnuFlashLeaderUnderCaution"},
    {u"ckSectionLabels", u"Section Labels", u"mnuSectionLabels"},
    {u"ckTimelineLabels", u"Timeline Labels", u"mnuTimeLineLabels"},
    {u"ckTrackTemperatures", u"Track Temperatures", u"mnuTrackTemperatures"},
    {u"ckHighlightSlowCars", u"Highlight Slow Cars", u"mnuHighlightSlowCars"},
    {u"ckHighlightSlowCarsInSection", u"Highlight Slow Cars in Section",
        u"mnuHighlightSlowCarsinSection"},
    {u"ckHighlightYellowPitStops", u"Highlight Yellow Pit Stops", u"mnuHighlightYellowPitStop"},
    {u"ckTelemetryLapDistance", u"Telemetry Lapdistance", u"mnuTelemetryLapDistance"},
    {u"ckTelemetrySpeed", u"Telemetry Speed", u"mnuTelemetryCarSpeed"},
    {u"ckLeaderOnTrack", u"Leader On Track", u"mnuLeaderOnTrack"},
};

// The boxes of options this build does not offer: shown, never enabled.
constexpr const char16_t *TrackMapSetupDisabled[]
    = {u"ckTelemetryLapDistance", u"ckTelemetrySpeed", u"ckTrackData"};

// The name becomes the edit's object name, and setMapNumber chooses the setting by comparing that
// name. A new row therefore needs a branch there and a line in refreshTrackMapTab.
struct TrackMapSetupNumber
{
    const char16_t *name;
    const char16_t *caption;
};

// The order here decides only the order of the rows on the form, because the code finds these
// edits by name and not by position.
constexpr TrackMapSetupNumber TrackMapSetupNumbers[] = {
    {u"edtMapRefreshInterval", u"Refresh Interval"},
    {u"edtCautionSpeed", u"Caution Speed"},
    {u"edtMapTransparency", u"Window Opacity"},
    {u"edtCarTransparency", u"Car Opacity"},
    {u"edtMinimumSpacing", u"Minimum Spacing"},
    {u"edtTrackWidth", u"Track Width"},
    {u"edtSlowThreshold", u"Slow Threshold"},
};

// What a colour label shows and which map command it runs.
enum class TrackMapSetupCommand : uint8_t { Color, Delta, PostPit, DefaultCar };

// A colour label with the map command its double click runs. The item string is handed on for
// Color and Delta; DefaultCar leaves it empty because setDefaultColor picks between two items
// itself.
struct TrackMapSetupColor
{
    const char16_t *label;
    const char16_t *caption;
    const char16_t *item; // the map item the command runs as
    TrackMapSetupCommand command;
};

// The order fills the colour grid from left to right, following the font labels.
constexpr TrackMapSetupColor TrackMapSetupColors[] = {
    {u"labDefaultColor", u"Default Car Color", u"", TrackMapSetupCommand::DefaultCar},
    {u"labLeaderColor", u"Leader Color", u"mnuSetLeader", TrackMapSetupCommand::Color},
    {u"labSlowColor", u"Lapped Car Color", u"mnuSetSlowCar", TrackMapSetupCommand::Color},
    {u"labTeamCarColor", u"Team Car Color", u"mnuSetTeam", TrackMapSetupCommand::Color},
    {u"labBackgroundColor", u"Track Background", u"mnuSetBackgroundColor",
        TrackMapSetupCommand::Color},
    {u"labLabelColor", u"Label Color", u"mnuSetLabelColor", TrackMapSetupCommand::Color},
    {u"labSetTrackColor", u"Track Color", u"mnuSetTrackColor", TrackMapSetupCommand::Color},
    {u"labPitColor", u"Pit Color", u"mnuPitColor", TrackMapSetupCommand::Color},
    {u"labDeltaR1Color", u"Delta R1 Color", u"mnuDeltaR1", TrackMapSetupCommand::Delta},
    {u"labDeltaR2Color", u"Delta R2 Color", u"mnuDeltaR2", TrackMapSetupCommand::Delta},
    {u"labDeltaR3Color", u"Delta R3 Color", u"mnuDeltaR3", TrackMapSetupCommand::Delta},
    {u"labDeltaRColor", u"Delta R Color", u"mnuDeltaR", TrackMapSetupCommand::Delta},
    {u"labDeltaGColor", u"Delta G Color", u"mnuDeltaG", TrackMapSetupCommand::Delta},
    {u"labPPSCarColor", u"Post Pit Color", u"mnuSetPPS", TrackMapSetupCommand::PostPit},
};

// The command is a pointer to a member function, so a new font needs only a row here and a sample
// in refreshTrackMapTab, with no switch to extend.
struct TrackMapSetupFont
{
    const char16_t *label;
    const char16_t *caption;
    void (TfrmCarTracker::*command)();
};

const TrackMapSetupFont TrackMapSetupFonts[] = {
    {u"labMapFont", u"Map Font", &TfrmCarTracker::SetMapFont},
    {u"labCarFont", u"Car Font", &TfrmCarTracker::SetCarFont},
    {u"labCustomFont", u"Custom Label Font", &TfrmCarTracker::SetCustomFont},
    {u"labTrackTemperature", u"Track Temperature Font", &TfrmCarTracker::setTrackTemperatureFont},
};

// The edit value tells StepGpsReference which part of the reference a key press steps.
struct TrackMapSetupGps
{
    const char16_t *name;
    const char16_t *caption;
    GpsEdit edit;
};

// The first four rows must keep this order: UpdateGPSSettings pairs row i with its i-th target.
// Swapping two of them would store a latitude as a longitude.
constexpr TrackMapSetupGps TrackMapSetupGpsEdits[] = {
    {u"edtSFLongitude", u"SF Longitude", GpsEdit::SFLongitude},
    {u"edtSFLatitude", u"SF Latitude", GpsEdit::SFLatitude},
    {u"edtLongitudeScale", u"Longitude Scale", GpsEdit::LongitudeScale},
    {u"edtLatitudeScale", u"Latitude Scale", GpsEdit::LatitudeScale},
    {u"edtGPSRotationAdjustment", u"Rotation Adjustment", GpsEdit::RotationAdjustment},
    {u"edtMapRotation", u"Map Rotation", GpsEdit::MapRotation},
};

// A number in general format, as short as reads back the same.
QString trackMapSetupNumber(double value)
{
    // Uses the default locale, so the decimal sign is the user's own. trackMapSetupRead parses
    // with the same locale; changing one without the other would make shown numbers unreadable.
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// Reads a typed number and gives no value for empty text or text that is not a number, so that
// callers can leave the old setting alone.
std::optional<double> trackMapSetupRead(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // The parser's own success flag is not enough: text that parses to infinity or NaN is refused
    // too, as neither can serve as a scale, speed or angle.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Paints a label as a colour sample. Without a text colour, the label keeps the one it has.
void trackMapSetupSwatch(QLabel *label, TColor background, std::optional<TColor> text)
{
    // A label does not paint its Window colour by itself, so without this the background set below
    // would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, toQColor(background));
    if (text)
        palette.setColor(QPalette::WindowText, toQColor(*text));
    label->setPalette(palette);
}

} // namespace

// Asked anew on each call and may be null, so callers test the result before using it and do not
// keep it between events.
TfrmCarTracker *TfrmSetup::trackMap() const
{
    return PrimaryTrackMap(&m_main);
}

// Builds the widgets and gives them the object names by which the refresh and apply methods find
// them again. No values are filled in here; refreshTrackMapTab does that.
void TfrmSetup::buildTrackMapTab()
{
    // The page must already exist and carry a QFormLayout, because both pointers are used without
    // a test.
    QWidget *page = m_pgMain->findChild<QWidget *>(u"tabTrackmap"_s);
    auto *form = qobject_cast<QFormLayout *>(page->layout());

    auto *file = new QHBoxLayout;
    QLineEdit *mapFile = setupLineEdit(u"edtTrackMap"_s);
    // The file is chosen through LoadTrackMap, by button or double click, and is not typed in.
    mapFile->setReadOnly(true);
    // Returning true for the double click stops the edit from also selecting a word; other events
    // go through to it untouched.
    mapFile->installEventFilter(new SetupEventFilter(this, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        LoadTrackMap();
        return true;
    }));
    file->addWidget(mapFile, 1);
    QPushButton *browse = setupButton(u"btnLoadTrackMap"_s, u"Browse"_s);
    connect(browse, &QPushButton::clicked, this, &TfrmSetup::LoadTrackMap);
    file->addWidget(browse);
    QPushButton *labels = setupButton(u"btnTrackMapAddLabels"_s, u"Add Labels"_s);
    connect(labels, &QPushButton::clicked, this, &TfrmSetup::TrackMapAddLabels);
    file->addWidget(labels);
    QPushButton *unstick = setupButton(u"btnUnstickCars"_s, u"Unstick Cars"_s);
    connect(unstick, &QPushButton::clicked, this, &TfrmSetup::btnUnstickCarsClick);
    file->addWidget(unstick);
    // This row and the two below are inserted at positions 0, 1 and 2, which puts them ahead of
    // rows the form already holds.
    form->insertRow(0, u"Track Map"_s, file);

    auto *options = new QGroupBox(u"Options"_s);
    options->setObjectName(u"grpTrackMapOptions"_s);
    auto *checks = new QGridLayout(options);
    // The mirror gets a function and not a QAction pointer, so the item is looked up in whichever
    // map is primary at that moment, and null stands for no map.
    const SetupMirror::Lookup lookup = [this](const QString &name) -> QAction * {
        TfrmCarTracker *map = trackMap();
        return map ? map->menu()->item(name) : nullptr;
    };
    int index = 0;
    for (const TrackMapSetupCheck &check : TrackMapSetupChecks) {
        QCheckBox *box
            = setupCheckBox(QString::fromUtf16(check.box), QString::fromUtf16(check.caption));
        // Fills column by column with eight boxes in each: the 22 boxes make columns of 8, 8 and
        // 6. Section Labels has index 13 and so lands in row 5 of column 1.
        checks->addWidget(box, index % 8, index / 8);
        ++index;
        // The box is passed along so that ApplyMapOptions can tell whether this change needs a
        // redraw.
        m_mirror.addCheck(box, lookup, QString::fromUtf16(check.item), MirrorForm::SetAndApply,
            [this, box](QAction *) { ApplyMapOptions(box); });
    }
    form->insertRow(1, options);

    auto *numbers = new QGroupBox(u"Settings"_s);
    numbers->setObjectName(u"grpTrackMapSettings"_s);
    auto *numberForm = new QFormLayout(numbers);
    for (const TrackMapSetupNumber &number : TrackMapSetupNumbers) {
        QLineEdit *edit = numericEdit(QString::fromUtf16(number.name));
        numberForm->addRow(QString::fromUtf16(number.caption), edit);
        // editingFinished comes on Enter or when focus leaves, so a half-typed number is not
        // applied at each key stroke.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { setMapNumber(edit); });
    }
    auto *colours = new QGroupBox(u"Colors"_s);
    colours->setObjectName(u"grpColorSettings"_s);
    // refreshTrackMapTab gives this group the map's background colour, which shows only if the
    // group fills itself.
    colours->setAutoFillBackground(true);
    auto *colourGrid = new QGridLayout(colours);
    // The count starts again here and runs on through both loops. The four fonts take 0 to 3, so
    // the first colour has index 4 and sits in row 1, column 1; the 18 labels fill six rows of
    // three.
    index = 0;
    for (const TrackMapSetupFont &font : TrackMapSetupFonts) {
        auto *label = new SwatchLabel(QString::fromUtf16(font.caption));
        label->setObjectName(QString::fromUtf16(font.label));
        label->setToolTip(u"Double click to change"_s);
        const auto command = font.command;
        // Going through trackMapCommand makes the panel reread its samples after the font command
        // has run.
        label->onDoubleClick = [this, command] { trackMapCommand([command](TfrmCarTracker &map) {
            (map.*command)();
        }); };
        colourGrid->addWidget(label, index / 3, index % 3);
        ++index;
    }
    for (const TrackMapSetupColor &colour : TrackMapSetupColors) {
        auto *label = new SwatchLabel(QString::fromUtf16(colour.caption));
        label->setObjectName(QString::fromUtf16(colour.label));
        label->setToolTip(u"Double click to change"_s);
        // Captured by value below, because the closures run long after this loop has ended.
        const QString item = QString::fromUtf16(colour.item);
        switch (colour.command) {
        case TrackMapSetupCommand::Color:
            label->onDoubleClick = [this, item] {
                trackMapCommand([item](TfrmCarTracker &map) { map.SetMapColor(item); });
            };
            break;
        case TrackMapSetupCommand::Delta:
            label->onDoubleClick = [this, item] {
                trackMapCommand([item](TfrmCarTracker &map) { map.setDeltaColors(item); });
            };
            break;
        case TrackMapSetupCommand::PostPit:
            label->onDoubleClick
                = [this] { trackMapCommand([](TfrmCarTracker &map) { map.SetPPSColor(); }); };
            break;
        case TrackMapSetupCommand::DefaultCar:
            // This case does not go straight to trackMapCommand, because setDefaultColor has a
            // question to ask first.
            label->onDoubleClick = [this] { setDefaultColor(); };
            break;
        }
        colourGrid->addWidget(label, index / 3, index % 3);
        ++index;
    }
    auto *lower = new QHBoxLayout;
    lower->addWidget(numbers);
    lower->addWidget(colours, 1);
    form->insertRow(2, lower);
}

// Lays out the six GPS edits. Unlike the Track map tab, this page gets its form layout here.
void TfrmSetup::buildGpsMapTab()
{
    QWidget *page = m_pgMain->findChild<QWidget *>(u"tabGPSMap"_s);
    auto *form = new QFormLayout(page);
    // One filter serves all the edits; the watched object tells AdjustGPSSettings which of them
    // has the key press.
    auto *keys = new SetupEventFilter(this, [this](QObject *watched, QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // True only when a value was stepped, and the key then stops here. Otherwise the edit
        // handles it as ordinary typing.
        return AdjustGPSSettings(qobject_cast<QLineEdit *>(watched), key->key(), key->modifiers());
    });
    for (const TrackMapSetupGps &gps : TrackMapSetupGpsEdits) {
        QLineEdit *edit = numericEdit(QString::fromUtf16(gps.name));
        edit->installEventFilter(keys);
        // Finishing any one edit rereads all six, so the handler needs no sender.
        connect(edit, &QLineEdit::editingFinished, this, &TfrmSetup::UpdateGPSSettings);
        form->addRow(QString::fromUtf16(gps.caption), edit);
    }
    // Starting text for the two scales until tabGPSMapShow fills in the map's values. setText does
    // not emit editingFinished, so nothing is written to the map here.
    findChild<QLineEdit *>(u"edtLongitudeScale"_s)->setText(u"86300"_s);
    findChild<QLineEdit *>(u"edtLatitudeScale"_s)->setText(u"112300"_s);
}

// Copies the current settings into the tab. Setting the texts does not emit editingFinished, so
// the refresh does not feed back into setMapNumber.
void TfrmSetup::refreshTrackMapTab()
{
    const auto edit = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    {
        // The file name belongs to the session model and is read under InputLock. The block
        // releases the lock before the longer work on the map's settings begins.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        edit(u"edtTrackMap"_s)->setText(m_main.session().model().TrackMapFile);
    }
    // Done before the test for a map, so these boxes are disabled even when no map is open.
    for (const char16_t *name : TrackMapSetupDisabled)
        findChild<QCheckBox *>(QString::fromUtf16(name))->setEnabled(false);
    TfrmCarTracker *map = trackMap();
    if (!map)
        return;
    const MapSettings &s = map->settings();
    edit(u"edtMapRefreshInterval"_s)->setText(QString::number(s.RefreshInterval));
    edit(u"edtCautionSpeed"_s)->setText(FixedSecondsText(s.CautionSpeed, 4, 1));
    // The window opacity comes from the map window and not from MapSettings. It and the car
    // opacity are held as alpha but shown as a percentage; setMapNumber converts the other way.
    edit(u"edtMapTransparency"_s)
        ->setText(QString::number(WindowTransparencyPercent(int32_t(map->windowTransparencyAlpha()))));
    edit(u"edtCarTransparency"_s)->setText(QString::number(CarTransparencyPercent(s.CarAlpha)));
    edit(u"edtMinimumSpacing"_s)->setText(FixedSecondsText(s.MinSpacing, 6, 2));
    edit(u"edtTrackWidth"_s)->setText(QString::number(s.TrackWidth));
    edit(u"edtSlowThreshold"_s)->setText(trackMapSetupNumber(s.SlowTheshold));

    const ProgramColors &program = m_main.settings().Colors;
    const auto label = [this](const QString &name) { return findChild<QLabel *>(name); };
    // Passes the label's present text colour along with the new background. That colour stays in
    // the palette, so the result of one refresh is the input of the next.
    const auto contrasting = [](QLabel *l, TColor background) {
        return SwatchTextColor(background, fromQColor(l->palette().color(QPalette::WindowText)));
    };
    // Shows a font on its own label. Given a background, it passes that colour as the text colour
    // too, so the label's earlier text colour has no influence; given none, only the font changes.
    const auto fontSample = [&](const QString &name, const MapFontSetting &font,
                                std::optional<TColor> background) {
        QLabel *l = label(name);
        l->setFont(MapSettingFont(font));
        if (background)
            trackMapSetupSwatch(l, *background, SwatchTextColor(*background, *background));
    };
    fontSample(u"labMapFont"_s, s.MapFont, s.LabelColor);
    fontSample(u"labCarFont"_s, s.CarFont, s.CarColor);
    fontSample(u"labCustomFont"_s, s.CustomFont, std::nullopt);
    trackMapSetupSwatch(label(u"labCustomFont"_s), s.BGColor, std::nullopt);
    fontSample(u"labTrackTemperature"_s, s.TemperatureFont, std::nullopt);
    auto *group = findChild<QGroupBox *>(u"grpColorSettings"_s);
    {
        // Must come before the background swatch below, which takes its text colour from this
        // palette.
        QPalette palette = group->palette();
        palette.setColor(QPalette::Window, toQColor(s.BGColor));
        palette.setColor(QPalette::WindowText,
            toQColor(SwatchTextColor(s.BGColor, fromQColor(palette.color(QPalette::WindowText)))));
        group->setPalette(palette);
    }
    // Most of these colours belong to the map, but the delta colours come from the program's
    // settings. Labels not listed here follow their own rules below.
    const std::pair<const char16_t *, TColor> contrasted[] = {
        {u"labDefaultColor", s.CarColor},
        {u"labLeaderColor", s.LeaderColor},
        {u"labSlowColor", s.SlowColor},
        {u"labTeamCarColor", s.TeamCarColor},
        {u"labLabelColor", s.LabelColor},
        {u"labPitColor", s.PitColor},
        {u"labDeltaR1Color", program.DeltaR1},
        {u"labDeltaR2Color", program.DeltaR2},
        {u"labDeltaR3Color", program.DeltaR3},
        {u"labDeltaRColor", program.DeltaR},
        {u"labDeltaGColor", program.DeltaG},
    };
    for (const auto &[name, colour] : contrasted) {
        QLabel *l = label(QString::fromUtf16(name));
        trackMapSetupSwatch(l, colour, contrasting(l, colour));
    }
    // This swatch stands on the same colour as the group, so it reuses the text colour just worked
    // out for the group.
    trackMapSetupSwatch(label(u"labBackgroundColor"_s), s.BGColor,
        fromQColor(group->palette().color(QPalette::WindowText)));
    QLabel *track = label(u"labSetTrackColor"_s);
    // The track colour is shown as the colour of the text. With its own fill off, the group's map
    // background shows behind it, as the two appear together.
    track->setAutoFillBackground(false);
    QPalette trackPalette = track->palette();
    trackPalette.setColor(QPalette::WindowText, toQColor(s.TrackColor));
    track->setPalette(trackPalette);
    trackMapSetupSwatch(label(u"labPPSCarColor"_s), s.PostPitCarColor, std::nullopt);
}

// Copies every box to its menu item, not just the one that changed, so the items match the whole
// panel afterwards. The sender only decides about the redraw.
void TfrmSetup::ApplyMapOptions(QCheckBox *sender)
{
    TfrmCarTracker *map = trackMap();
    if (!map)
        return;
    for (const TrackMapSetupCheck &check : TrackMapSetupChecks) {
        auto *box = findChild<QCheckBox *>(QString::fromUtf16(check.box));
        // A missing box or item is skipped and the rest are still copied. setChecked emits toggled
        // but not triggered, so it does not count as a click on the item.
        if (QAction *item = map->menu()->item(QString::fromUtf16(check.item)); box && item)
            item->setChecked(box->isChecked());
    }
    // Labels are built with the layer: only a full redraw shows the change. The other
    // options take effect at the map's next timed refresh.
    if (sender && (sender->objectName() == u"ckSectionLabels"_s
            || sender->objectName() == u"ckTimelineLabels"_s)) {
        // The mark is set before the call so that DrawTrackMap finds it; setMapNumber keeps the
        // same order for the track width.
        map->setRedrawPending();
        map->DrawTrackMap();
    }
}

// Applies one edit, chosen by its object name. Text that cannot be read leaves the setting as it
// was, and stays in the edit until a refresh rewrites it.
void TfrmSetup::setMapNumber(QLineEdit *sender)
{
    TfrmCarTracker *map = trackMap();
    if (!map || !sender)
        return;
    // A reference, so the assignments below change the map's own settings at once.
    MapSettings &s = map->settings();
    const QString name = sender->objectName();
    const QString text = sender->text();
    if (name == u"edtMapRefreshInterval"_s) {
        if (const std::optional<int32_t> interval = MapRefreshIntervalFromText(text)) {
            // Stored before the handler is called, because the handler receives only a null sender
            // and no interval.
            s.RefreshInterval = *interval;
            map->mnuRefreshIntervalClick(nullptr);
        }
        return;
    }
    if (name == u"edtMapTransparency"_s) {
        // The number is read first and turned back into text, since WindowOpacityForAnswer takes
        // text. Either step may refuse the entry, and the window is then left alone.
        const std::optional<int32_t> percent = ReadSetupInteger(text);
        if (const std::optional<WindowOpacity> opacity
            = percent ? WindowOpacityForAnswer(QString::number(*percent)) : std::nullopt)
            map->applyWindowOpacity(*opacity);
        return;
    }
    if (name == u"edtTrackWidth"_s) {
        if (const std::optional<int32_t> width = ReadSetupInteger(text)) {
            s.TrackWidth = *width;
            map->setRedrawPending();
            map->DrawTrackMap();
        }
        return;
    }
    // The remaining four settings share this reading as real numbers. None of them asks for a
    // redraw here.
    const std::optional<double> value = trackMapSetupRead(text);
    if (!value)
        return;
    if (name == u"edtCautionSpeed"_s)
        s.CautionSpeed = *value;
    else if (name == u"edtCarTransparency"_s)
        s.CarAlpha = CarAlphaForPercent(*value);
    else if (name == u"edtMinimumSpacing"_s)
        s.MinSpacing = *value;
    else if (name == u"edtSlowThreshold"_s)
        s.SlowTheshold = *value;
}

// Runs a command on the primary map and then refreshes the panel, so that samples show what the
// command changed. Without a map the command is skipped but the refresh still happens.
void TfrmSetup::trackMapCommand(const std::function<void(TfrmCarTracker &)> &command)
{
    if (TfrmCarTracker *map = trackMap())
        command(*map);
    RefreshSettings();
}

// The question comes before the map is looked up. Yes runs mnuResetCarColors; any other answer
// runs mnuSetDefaultCar.
void TfrmSetup::setDefaultColor()
{
    const bool all = AskQuestion({u"Reset All Car Colors?"_s, QuestionButtons::YesNo,
                         QuestionAnswer::Yes})
        == QuestionAnswer::Yes;
    trackMapCommand([all](TfrmCarTracker &map) {
        map.SetMapColor(all ? u"mnuResetCarColors"_s : u"mnuSetDefaultCar"_s);
    });
}

void TfrmSetup::LoadTrackMap()
{
    // The refresh that follows the command puts the new file name into the read-only edit.
    trackMapCommand([](TfrmCarTracker &map) { map.LoadMap(); });
}

void TfrmSetup::TrackMapAddLabels()
{
    if (TfrmCarTracker *map = trackMap()) {
        // Triggering the menu item takes the same path as choosing it from the menu, and does
        // nothing while the item is disabled.
        if (QAction *item = map->menu()->item(u"mnuAddCustom"_s))
            item->trigger();
    }
}

void TfrmSetup::btnUnstickCarsClick()
{
    if (TfrmCarTracker *map = trackMap())
        map->UnstickCars();
}

// Fills the GPS edits from the map. Without a map it shows a default GpsReference and a map
// rotation of 0.
void TfrmSetup::tabGPSMapShow()
{
    const auto edit = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    TfrmCarTracker *map = trackMap();
    const GpsReference gps = map ? map->gpsReference() : GpsReference();
    edit(u"edtSFLongitude"_s)->setText(trackMapSetupNumber(gps.SFLongitude));
    edit(u"edtSFLatitude"_s)->setText(trackMapSetupNumber(gps.SFLatitude));
    edit(u"edtLongitudeScale"_s)->setText(trackMapSetupNumber(gps.LongitudeScale));
    edit(u"edtLatitudeScale"_s)->setText(trackMapSetupNumber(gps.LatitudeScale));
    // The reference keeps this rotation in radians and the edit shows degrees: pi / 2 appears as
    // 90. The map rotation below is shown just as it is stored.
    edit(u"edtGPSRotationAdjustment"_s)->setText(trackMapSetupNumber(gps.GPSRotation * 180 / M_PI));
    edit(u"edtMapRotation"_s)->setText(trackMapSetupNumber(map ? map->settings().Angle : 0));
}

// Changes a copy of the reference and hands it back once. If SF Latitude holds "abc", the new SF
// Longitude is still taken, while the latitude, both scales and both rotations keep the map's
// values.
void TfrmSetup::UpdateGPSSettings()
{
    TfrmCarTracker *map = trackMap();
    if (!map)
        return;
    GpsReference gps = map->gpsReference();
    const auto edit = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    // In this order; the first edit that is no number keeps it and the ones after it.
    [&] {
        double *const targets[]
            = {&gps.SFLongitude, &gps.SFLatitude, &gps.LongitudeScale, &gps.LatitudeScale};
        // The bound is the four targets, not the six table rows. The two rotations are read
        // separately, as one needs converting and the other is not stored in the reference.
        for (size_t i = 0; i < std::size(targets); ++i) {
            const std::optional<double> value
                = trackMapSetupRead(edit(QString::fromUtf16(TrackMapSetupGpsEdits[i].name))->text());
            if (!value)
                return;
            *targets[i] = *value;
        }
        // Zero or a negative scale is replaced by the default, and the edit is rewritten so that
        // it shows the value in use.
        if (gps.LatitudeScale <= 0) {
            gps.LatitudeScale = DefaultLatitudeScale;
            edit(u"edtLatitudeScale"_s)->setText(QString::number(gps.LatitudeScale, 'f', 0));
        }
        const std::optional<double> rotation
            = trackMapSetupRead(edit(u"edtGPSRotationAdjustment"_s)->text());
        if (!rotation)
            return;
        // Back from degrees to radians: 90 becomes 90 / 180 * pi, about 1.5708.
        gps.GPSRotation = *rotation / 180 * M_PI;
        // The angle goes directly into the map's settings, not into the copy; text that is no
        // number leaves it unchanged.
        if (const std::optional<double> angle = trackMapSetupRead(edit(u"edtMapRotation"_s)->text()))
            map->settings().Angle = *angle;
    }();
    // An early return above leaves only the lambda, so these two calls run in either case.
    // SaveTrackDefinition takes no argument, so the map must have the new reference first.
    map->setGpsReference(gps);
    map->SaveTrackDefinition();
}

// Steps a GPS value by keyboard while Ctrl is held; Shift is passed on to StepGpsReference as a
// flag. The result tells the event filter whether the key was used up.
bool TfrmSetup::AdjustGPSSettings(QLineEdit *sender, int key, Qt::KeyboardModifiers modifiers)
{
    TfrmCarTracker *map = trackMap();
    if (!sender || !map || !modifiers.testFlag(Qt::ControlModifier))
        return false;
    for (const TrackMapSetupGps &entry : TrackMapSetupGpsEdits) {
        if (sender->objectName() != QString::fromUtf16(entry.name))
            continue;
        // The step starts from the map's value and not from the edit's text, so an unfinished
        // entry is overwritten by the stepped value.
        GpsReference gps = map->gpsReference();
        // A key that does not step the value changes only this local copy at most, and false lets
        // the edit have the key.
        if (!StepGpsReference(gps, entry.edit, key, modifiers.testFlag(Qt::ShiftModifier)))
            return false;
        // The map gets the new reference at once, but the track definition is not saved here;
        // UpdateGPSSettings does that.
        map->setGpsReference(gps);
        const auto showValue = [this](const char16_t *name, double value) {
            findChild<QLineEdit *>(QString::fromUtf16(name))->setText(trackMapSetupNumber(value));
        };
        showValue(u"edtSFLongitude", gps.SFLongitude);
        showValue(u"edtSFLatitude", gps.SFLatitude);
        showValue(u"edtLongitudeScale", gps.LongitudeScale);
        showValue(u"edtLatitudeScale", gps.LatitudeScale);
        showValue(u"edtGPSRotationAdjustment", gps.GPSRotation * 180 / M_PI);
        return true;
    }
    // Reached only when the sender's name is not in the table, and the key then goes on to the
    // edit.
    return false;
}

} // namespace vantrel
