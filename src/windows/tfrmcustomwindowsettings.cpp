/*
 * Moves a clock window's look, place, type and colour stages between its widgets and an ini file.
 * LoadSettings collects the values into locals and fields, then applies font, opacity and
 * background, docks or floats the window, and re-applies the clock type near the end. SaveSettings
 * writes the live state back, or just the Display key while saveWritesOnlyDisplay holds.
 * SetDefaultClock fills the template section that LoadSettings falls back to when a window has no
 * section of its own. m_creating stays true until a load has run to its end, which restricts the
 * saves before that.
 */
#include "windows/tfrmcustomwindow.h"

#include "platform/inifile.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <cmath>

// A clock window's settings: its own section, the template's and the default clock's.

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ClockTemplateSection = u"Clock"_s;

} // namespace

// Until LoadSettings has finished, the widgets do not yet hold the stored settings, and a full
// save would overwrite these with initial values. isActiveWindow also holds for a docked clock
// while the window around it is active.
bool TfrmCustomWindow::saveWritesOnlyDisplay() const
{
    return m_creating || isActiveWindow();
}

void TfrmCustomWindow::writeChecks(IniFile &ini, const QString &section) const
{
    // Items that cannot be checked are written too, as false; readChecks passes over them.
    forEachNamedAction(ppmMenu, [&](QAction *action) {
        ini.writeBool(section, action->objectName(), action->isChecked());
    });
}

void TfrmCustomWindow::readChecks(const IniFile &ini, const QString &section)
{
    // The present state is the default, so an item without a key in the section keeps its check.
    forEachNamedAction(ppmMenu, [&](QAction *action) {
        if (action->isCheckable())
            action->setChecked(ini.readBool(section, action->objectName(), action->isChecked()));
    });
}

void TfrmCustomWindow::writeTypes(IniFile &ini, const QString &section) const
{
    // Each type is written, true or false, so that the true of a former type does not stay behind
    // for readTypes to pick up.
    for (QAction *action : m_typeItems)
        ini.writeBool(section, action->objectName(), action->isChecked());
}

void TfrmCustomWindow::readTypes(const IniFile &ini, const QString &section)
{
    // Only a true key acts: a section that names no type leaves the type checked now.
    for (QAction *action : m_typeItems)
        if (ini.readBool(section, action->objectName(), false))
            action->setChecked(true);
}

void TfrmCustomWindow::LoadSettings(const IniFile *given)
{
    // Declared at method level because ini refers into it for the rest of the call.
    std::optional<IniFile> own;
    if (!given)
        own.emplace(m_main.ProgramSettingsFileName());
    const IniFile &ini = given ? *given : *own;
    const QString s = sectionName();
    // The window's present place, font and opacity are the defaults for missing keys. An opacity
    // of 0.2 becomes 0.2 * 255 = 51 here, and 51 / 255.0 gives 0.2 again when it is applied.
    QRect place = geometry();
    QFont font = labClock->font();
    int alpha = int(std::lround(windowOpacity() * 255.0));
    const auto readPlace = [&](const QString &from) {
        place = QRect(ini.readInteger(from, u"Left"_s, place.left()),
            ini.readInteger(from, u"Top"_s, place.top()),
            ini.readInteger(from, u"Width"_s, place.width()),
            ini.readInteger(from, u"Height"_s, place.height()));
    };
    // A value outside the range throws before alpha changes, and this method does not catch it.
    // Place and colours have been read by then, but font, opacity and geometry are not yet applied
    // to the widget and m_creating keeps its value.
    const auto readAlpha = [&](const QString &from) {
        const int value = ini.readInteger(from, u"AlphaValue"_s, alpha);
        if (value < 0 || value > 255)
            throw std::out_of_range("AlphaValue outside 0..255");
        alpha = value;
    };
    bool docked = false;
    if (ini.sectionExists(s)) {
        docked = ini.readBool(s, u"Docked"_s, false);
        RelativeOffset = QPoint(
            ini.readInteger(s, u"RelativeX"_s, x()), ini.readInteger(s, u"RelativeY"_s, y()));
        readPlace(s);
        font.setFamily(ini.readString(s, u"Font"_s, font.family()));
        UserColor = ini.readInteger(s, u"Color"_s, m_look.Background);
        m_look.Background = UserColor;
        m_look.FontColor = ini.readInteger(s, u"FontColor"_s, m_look.FontColor);
        // Both colours default to Color as stored, so they are read before the contrast step below
        // can change UserColor.
        WFNTBColor = ini.readInteger(s, u"WFNTB"_s, UserColor);
        CFNTBColor = ini.readInteger(s, u"CFNTB"_s, UserColor);
        m_look.Background = ContrastingTextColor(m_look.FontColor, m_look.Background);
        UserColor = m_look.Background;
        readAlpha(s);
        m_look.Caption = ini.readString(s, u"Title"_s, windowTitle());
        readTypes(ini, s);
        // Set before readChecks, so that this value is the default if the section has no key under
        // the item's own name.
        menuItem(u"mnuHideBorders"_s)->setChecked(ini.readBool(s, u"HideBorder"_s, false));
        readChecks(ini, s);
    } else {
        const QString t = ClockTemplateSection;
        readPlace(t);
        font.setFamily(ini.readString(t, u"Font"_s, font.family()));
        UserColor = ini.readInteger(t, u"Color"_s, m_look.Background);
        m_look.Background = UserColor;
        WFNTBColor = ini.readInteger(t, u"WFNTB"_s, UserColor);
        CFNTBColor = ini.readInteger(t, u"CFNTB"_s, UserColor);
        m_look.FontColor = ini.readInteger(t, u"FontColor"_s, m_look.FontColor);
        readAlpha(t);
        m_look.Caption = ini.readString(t, u"Title"_s, windowTitle());
        // Equal colours would make the text invisible, so the pair becomes black on white.
        // UserColor changes along with the background, since it is the value SaveSettings writes.
        if (m_look.Background == m_look.FontColor) {
            m_look.Background = UserColor = Colors::White;
            m_look.FontColor = Colors::Black;
        }
        readTypes(ini, t);
        // Only the template path runs these setters. SaveSettings erases the stored look and type
        // of these three types, so they normally reach a load through the template.
        if (typeItem(ClockType::CountdownTo)->isChecked())
            SetCountdownToClock();
        else if (typeItem(ClockType::CountDownFrom)->isChecked())
            SetCountDownFromClock();
        else if (typeItem(ClockType::PenaltyClock)->isChecked())
            SetPenaltyClock();
        menuItem(u"mnuHideBorders"_s)->setChecked(ini.readBool(t, u"HideBorder"_s, false));
        readChecks(ini, s);
    }
    labClock->setFont(font);
    setWindowOpacity(alpha / 255.0);
    QPalette own_palette = palette();
    own_palette.setColor(QPalette::Window, toQColor(m_look.Background));
    setPalette(own_palette);
    // Stages come from the window's own section on both paths; SetDefaultClock writes none. A
    // count of 2 reads Stage_0_Time, Stage_0_Color, Stage_1_Time and Stage_1_Color. A count
    // outside 0..100 leaves ColorStages as it was.
    const int stages = ini.readInteger(s, u"Stages"_s, 0);
    if (stages >= 0 && stages <= 100) {
        ColorStages.resize(stages);
        for (int i = 0; i < stages; ++i) {
            const QString key = u"Stage_"_s + QString::number(i);
            ColorStages[i].StageTime = ini.readFloat(s, key + u"_Time"_s, ColorStages[i].StageTime);
            ColorStages[i].StageColor
                = ini.readInteger(s, key + u"_Color"_s, ColorStages[i].StageColor);
        }
    }
    const bool hidden = menuItem(u"mnuHideBorders"_s)->isChecked();
    if (docked) {
        // A visible primary map is preferred, then the main window's map panel. With neither, a
        // floating clock stays a window and is placed by the isWindow branch below.
        QWidget *target = nullptr;
        TfrmCarTracker *map = PrimaryTrackMap(&m_main);
        if (map && map->isVisible())
            target = map;
        else if (m_main.ui().pnlTrackMap)
            target = m_main.ui().pnlTrackMap;
        if (target) {
            // The new parent comes before the geometry, because a child's place is counted from
            // its parent. setParent also hides the widget, hence the show.
            setParent(target, Qt::Widget);
            setGeometry(place);
            show();
            FormEndDock(target);
        }
    }
    if (isWindow()) {
        // Changing the flags hides a window in Qt, so show has to follow, and the place is set
        // after the flags.
        setWindowFlags(clockFlags(hidden));
        setGeometry(place);
        show();
    }
    applyLook();
    SetClockType(nullptr);
    // From here on saves may write the whole section.
    m_creating = false;
}

void TfrmCustomWindow::SaveSettings(IniFile *given)
{
    std::optional<IniFile> own;
    if (!given)
        own.emplace(m_main.ProgramSettingsFileName());
    IniFile &ini = given ? *given : *own;
    const QString s = sectionName();
    try {
        if (saveWritesOnlyDisplay()) {
            ini.writeBool(s, u"Display"_s, isVisible());
        } else {
            // These types do not keep their look and place: the section is erased instead of
            // updated, so that an earlier save of this window does not come back.
            const bool erased = typeItem(ClockType::CountdownTo)->isChecked()
                || typeItem(ClockType::CountDownFrom)->isChecked()
                || typeItem(ClockType::PenaltyClock)->isChecked();
            if (erased) {
                ini.eraseSection(s);
            } else {
                ini.writeBool(s, u"Docked"_s, !isWindow());
                ini.writeBool(s, u"HideBorder"_s, menuItem(u"mnuHideBorders"_s)->isChecked());
                ini.writeString(s, u"Font"_s, labClock->font().family());
                ini.writeInteger(s, u"Color"_s, UserColor);
                ini.writeInteger(s, u"FontColor"_s, m_look.FontColor);
                // The placement is that of the bordered window: the client area's place.
                const QRect place = geometry();
                ini.writeInteger(s, u"Top"_s, place.top());
                ini.writeInteger(s, u"Left"_s, place.left());
                ini.writeInteger(s, u"Width"_s, place.width());
                ini.writeInteger(s, u"Height"_s, place.height());
                ini.writeInteger(s, u"AlphaValue"_s, int(std::lround(windowOpacity() * 255.0)));
                ini.writeString(s, u"Title"_s, windowTitle());
                recordOffset();
                ini.writeInteger(s, u"RelativeX"_s, RelativeOffset.x());
                ini.writeInteger(s, u"RelativeY"_s, RelativeOffset.y());
                // LoadSettings takes UserColor for a missing key, so an equal colour needs none.
                // The delete matters: an old key would otherwise win over the new common colour.
                if (WFNTBColor == UserColor)
                    ini.deleteKey(s, u"WFNTB"_s);
                else
                    ini.writeInteger(s, u"WFNTB"_s, WFNTBColor);
                if (CFNTBColor == UserColor)
                    ini.deleteKey(s, u"CFNTB"_s);
                else
                    ini.writeInteger(s, u"CFNTB"_s, CFNTBColor);
                writeChecks(ini, s);
                writeTypes(ini, s);
            }
            if (ColorStages.isEmpty()) {
                ini.deleteKey(s, u"Stages"_s);
            } else {
                // Going from 3 stages to 2 leaves the Stage_2 keys in the section, but a load
                // stops at the count and does not read them.
                ini.writeInteger(s, u"Stages"_s, int32_t(ColorStages.size()));
                for (qsizetype i = 0; i < ColorStages.size(); ++i) {
                    const QString key = u"Stage_"_s + QString::number(i);
                    ini.writeFloat(s, key + u"_Time"_s, ColorStages[i].StageTime);
                    ini.writeInteger(s, key + u"_Color"_s, ColorStages[i].StageColor);
                }
            }
        }
    } catch (const std::exception &) {
        // A failed save leaves the file as far as it got.
    }
    // Only a file opened here is written out here; a caller that passed its own ini must update it
    // itself. This also runs after a caught failure.
    if (own)
        own->updateFile();
}

void TfrmCustomWindow::SetDefaultClock()
{
    // Writes at once and in full, without asking saveWritesOnlyDisplay. Docking, offsets, stages
    // and the WFNTB and CFNTB colours are not put into the template.
    IniFile ini(m_main.ProgramSettingsFileName());
    const QString t = ClockTemplateSection;
    const QRect place = geometry();
    ini.writeString(t, u"Font"_s, labClock->font().family());
    ini.writeInteger(t, u"Color"_s, UserColor);
    ini.writeInteger(t, u"FontColor"_s, m_look.FontColor);
    ini.writeInteger(t, u"Top"_s, place.top());
    ini.writeInteger(t, u"Left"_s, place.left());
    ini.writeInteger(t, u"Width"_s, place.width());
    ini.writeInteger(t, u"Height"_s, place.height());
    ini.writeInteger(t, u"AlphaValue"_s, int(std::lround(windowOpacity() * 255.0)));
    ini.writeString(t, u"Title"_s, windowTitle());
    writeChecks(ini, t);
    writeTypes(ini, t);
    ini.writeBool(t, u"HideBorder"_s, menuItem(u"mnuHideBorders"_s)->isChecked());
    ini.updateFile();
}

} // namespace vantrel
