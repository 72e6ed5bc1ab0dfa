/*
 * Maps session menu items to template file names and run types, and moves display settings between
 * an IniFile and the settings structures. ChooseLoadTemplate and PresetTemplateFile name a file,
 * and ExistingTemplateOr swaps it for the program settings file when it does not exist. The column
 * readers and writers share one key scheme, numbered from 0 without gaps, because reading stops at
 * the first missing width. Absent values fall back to the caller's current ones or to fixed
 * defaults. The functions keep no changing state, and file existence is asked through a callback.
 */
#include "shell/templaterules.h"

#include "platform/inifile.h"
#include "shell/settingsnames.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString Telemetry = u"Telemetry"_s;
const QString TrackMap = u"TrackMap"_s;

// Column counts the grids never go below after a template load.
constexpr size_t MinimumResultsColumns = 5;
constexpr size_t MinimumLiveSectionsColumns = 12;
// A template's columns are outside input: a count past this is not a layout.
constexpr int32_t MaximumTemplateColumns = 500;

// Removes the column keys from column count on; the section's other keys stay.
void dropColumnKeysFrom(IniFile &ini, const QString &section, size_t count)
{
    static const QRegularExpression columnKey(
        u"^Column(?:Width|Title)_(\\d+)$"_s, QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : ini.readSection(section)) {
        const QRegularExpressionMatch match = columnKey.match(name);
        bool ok = false;
        // A number too large for 64 bits fails the conversion and its key is deleted as well,
        // since it must lie past count.
        const qulonglong n = match.hasMatch() ? match.captured(1).toULongLong(&ok) : 0;
        if (match.hasMatch() && (!ok || n >= count))
            ini.deleteKey(section, name);
    }
}

// Column keys past the new count have to go: the readers run until the first missing
// ColumnWidth_n, so a layout cut from 9 columns to 7 would otherwise come back with the old
// columns 7 and 8. An empty list removes all column keys of the section.
void writeTemplateColumns(
    IniFile &ini, const QString &section, const std::vector<GridColumn> &columns)
{
    dropColumnKeysFrom(ini, section, columns.size());
    for (size_t n = 0; n < columns.size(); ++n) {
        const QString number = QString::number(n);
        ini.writeString(section, SettingsNames::ColumnTitle + number, columns[n].Title);
        ini.writeInteger(section, SettingsNames::ColumnWidth + number, columns[n].Width);
    }
}

// An index outside the current layout gives a default-constructed column, so a template wider than
// the present grid, or padding past its end, never reads out of range.
GridColumn currentColumn(const std::vector<GridColumn> &current, int32_t n)
{
    return n >= 0 && size_t(n) < current.size() ? current[size_t(n)] : GridColumn {};
}

} // namespace

// The order is a priority: PresetTemplateFile takes the first of these that is checked. The names
// must match those that TemplateRunType compares and TemplateFileSuffix shortens.
const QStringList &TemplateSessionItems()
{
    static const QStringList items {u"mnuRaceOval"_s, u"mnuPracticeOval"_s, u"mnuQualifyingOval"_s,
        u"mnuRaceRoad"_s, u"mnuPracticeRoad"_s, u"mnuQualifyingRoad"_s};
    return items;
}

// "mnuRaceOval" gives "_RaceOval.ini". A name without the "mnu" prefix, which is matched with
// regard to case, is used whole.
QString TemplateFileSuffix(const QString &itemName)
{
    QString name = itemName;
    if (name.startsWith(u"mnu"_s))
        name = name.mid(3);
    return u'_' + name + u".ini"_s;
}

// Puts the template beside the settings file: "club.INI" with "mnuRaceOval" gives
// "club_RaceOval.ini". A settings file without the extension just gets the suffix appended.
QString TemplateFileFor(const QString &settingsFile, const QString &itemName)
{
    QString base = settingsFile;
    if (base.endsWith(u".ini"_s, Qt::CaseInsensitive))
        base.chop(4);
    return base + TemplateFileSuffix(itemName);
}

// The run type depends on the session kind only, so oval and road variants share a letter; an
// unknown item gives an empty string.
QString TemplateRunType(const QString &itemName)
{
    if (itemName == u"mnuPracticeRoad"_s || itemName == u"mnuPracticeOval"_s)
        return u"P"_s;
    if (itemName == u"mnuQualifyingRoad"_s || itemName == u"mnuQualifyingOval"_s)
        return u"Q"_s;
    if (itemName == u"mnuRaceRoad"_s || itemName == u"mnuRaceOval"_s)
        return u"R"_s;
    return {};
}

// The sender decides both the file and whether the user is asked. Nothing is checked on disk here;
// ExistingTemplateOr does that for a chosen name.
TemplateLoadChoice ChooseLoadTemplate(TemplateSender sender, const QString &itemName,
    bool itemChecked, const QString &programSettingsFile, const QString &lastLoadedFile)
{
    TemplateLoadChoice choice;
    switch (sender) {
    case TemplateSender::MainWindow:
        choice.fileName = programSettingsFile;
        break;
    case TemplateSender::SessionItem:
        choice.fileName = TemplateFileFor(programSettingsFile, itemName);
        // Loading an unchecked item's template still names its file but sets no run type.
        if (itemChecked)
            choice.runType = TemplateRunType(itemName);
        break;
    case TemplateSender::LoadItem:
        // Only offered first in the dialog.
        choice.fileName = TemplateFileFor(programSettingsFile, itemName);
        choice.askUser = true;
        break;
    case TemplateSender::Other:
        choice.fileName = lastLoadedFile;
        // The last loaded file is reused silently; the user is asked only when there is none yet.
        choice.askUser = lastLoadedFile.isEmpty();
        break;
    }
    return choice;
}

// The fallback itself is not tested, so a caller can still receive the name of a file that does
// not exist.
QString ExistingTemplateOr(const QString &fileName, const QString &programSettingsFile,
    const std::function<bool(const QString &)> &exists)
{
    return exists(fileName) ? fileName : programSettingsFile;
}

// With both "mnuRaceRoad" and "mnuPracticeOval" checked, the practice template wins, because the
// fixed item order counts and not the order of checkedItems. With no known item checked the
// settings file itself is the preset.
QString PresetTemplateFile(const QStringList &checkedItems, const QString &settingsFile)
{
    for (const QString &item : TemplateSessionItems()) {
        if (checkedItems.contains(item))
            return TemplateFileFor(settingsFile, item);
    }
    return settingsFile;
}

// Builds the results columns from the numbered keys and tracks where the "Nr" column ends up.
// Without such a title the caller's number column is returned unchanged.
TemplateResultsColumns ReadTemplateResultsColumns(
    const IniFile &ini, const std::vector<GridColumn> &current, int32_t currentNumberColumn)
{
    TemplateResultsColumns result;
    result.numberColumn = currentNumberColumn;
    for (int32_t n = 0; n < MaximumTemplateColumns; ++n) {
        const QString number = QString::number(n);
        if (!ini.valueExists(SettingsNames::SessionResults, SettingsNames::ColumnWidth + number))
            break;
        // Defaults come from the current column with the same number as the key, not from the
        // position the column takes after earlier ones were dropped.
        const GridColumn old = currentColumn(current, n);
        QString title = ini.readString(
            SettingsNames::SessionResults, SettingsNames::ColumnTitle + number, old.Title);
        if (title.isEmpty())
            continue; // dropped: the later columns move up
        // LastTime is taken as another name for LapTime, even when it came from the current layout
        // as the default title.
        if (title == u"LastTime"_s)
            title = u"LapTime"_s;
        // The size before the push is the column's final index: for titles "Pos", "", "Nr" the
        // empty one is dropped and the number column becomes 1, not 2. If several columns are
        // titled "Nr", the last one counts.
        if (title == u"Nr"_s)
            result.numberColumn = int32_t(result.columns.size());
        result.columns.push_back({title,
            ini.readInteger(
                SettingsNames::SessionResults, SettingsNames::ColumnWidth + number, old.Width)});
    }
    // This must come before the padding, which would fill the empty list and hide that the
    // template gave no usable column.
    if (result.columns.empty()) {
        result.useDefault = true;
        result.numberColumn = currentNumberColumn;
        return result;
    }
    // Padding goes by final position: a template with 3 columns gets the current columns 3 and 4
    // added.
    for (size_t n = result.columns.size(); n < MinimumResultsColumns; ++n)
        result.columns.push_back(currentColumn(current, int32_t(n)));
    return result;
}

// Unlike the results reader this keeps columns with an empty title, so key number and column
// position stay equal. There is no default flag either: a template without column keys yields the
// first 12 current columns.
std::vector<GridColumn> ReadTemplateLiveSectionsColumns(
    const IniFile &ini, const std::vector<GridColumn> &current)
{
    std::vector<GridColumn> columns;
    for (int32_t n = 0; n < MaximumTemplateColumns; ++n) {
        const QString number = QString::number(n);
        if (!ini.valueExists(SettingsNames::LiveSections, SettingsNames::ColumnWidth + number))
            break;
        const GridColumn old = currentColumn(current, n);
        GridColumn column;
        column.Width = ini.readInteger(
            SettingsNames::LiveSections, SettingsNames::ColumnWidth + number, old.Width);
        column.Title = ini.readString(
            SettingsNames::LiveSections, SettingsNames::ColumnTitle + number, old.Title);
        if (column.Title == u"Laps"_s)
            column.Title = u"Lap"_s;
        columns.push_back(column);
    }
    for (size_t n = columns.size(); n < MinimumLiveSectionsColumns; ++n)
        columns.push_back(currentColumn(current, int32_t(n)));
    return columns;
}

// Fonts, colours, pit-stop warning limits, row shading and the lap and track time limits are read
// only at startup; a later template load leaves them as they are. The values below the startup
// block are read on each call.
void ReadTemplateValues(
    const IniFile &ini, bool startup, int32_t timeUnit, ProgramSettings &s, TemplateExtras &x)
{
    if (startup) {
        ReadSettingsFont(ini, SettingsNames::Application, s.ResultsFont, true);
        SettingsFont live = s.ResultsFont; // the live sections default to the results font
        ReadSettingsFont(ini, SettingsNames::LiveSections, live, true);
        s.LiveSectionsFont = live;
        s.Colors.TeamCar
            = ini.readInteger(SettingsNames::ColorsSection, u"TeamCar"_s, s.Colors.TeamCar);
        // Where a number stands as the default, a missing key resets the value to it; where the
        // present setting is passed, as for TeamCar and Warn, a missing key changes nothing.
        s.Colors.Highlight = ini.readInteger(SettingsNames::ColorsSection, u"Highlight"_s, 42495);
        s.Colors.Title = ini.readInteger(SettingsNames::ColorsSection, u"Title"_s, 12632256);
        s.Colors.Flash = ini.readInteger(SettingsNames::ColorsSection, u"Flash"_s, 255);
        s.Colors.LappedCar
            = ini.readInteger(SettingsNames::ColorsSection, u"LappedCar"_s, 12632256);
        s.Colors.Shaded = ini.readInteger(SettingsNames::ColorsSection, u"Shaded"_s, 12632256);
        s.Colors.Warn = ini.readInteger(SettingsNames::ColorsSection, u"Warn"_s, s.Colors.Warn);
        s.Colors.Alert = ini.readInteger(SettingsNames::ColorsSection, u"Alert"_s, s.Colors.Alert);
        s.WarningTheshold = ini.readInteger(SettingsNames::PitStops, u"WarningTheshold"_s, 32);
        s.AlertTheshold = ini.readInteger(SettingsNames::PitStops, u"AlertTheshold"_s, 34);
        // A stored 0 or negative number becomes 1.
        s.RowsToShade = std::max(1, ini.readInteger(SettingsNames::Layout, u"RowsToShade"_s, 1));
        // The default scales with the caller's time unit: with timeUnit 10 it is 1200000. A stored
        // value is taken as it stands, without scaling.
        s.MaxLapTime
            = ini.readInteger(SettingsNames::SessionResults, u"MaxLapTime"_s, 120000 * timeUnit);
        s.MaxTrackTime
            = ini.readInteger(SettingsNames::SessionResults, u"MaxTrackTime"_s, 180000 * timeUnit);
    }
    // From here on the same split holds at each load: RowSpace, LTRThreshold and DiffThreshold
    // return to fixed defaults when their key is absent, while the others keep their present
    // value.
    x.RowSpace = ini.readInteger(SettingsNames::Application, u"RowSpace"_s, -2);
    s.HoldTime = ini.readFloat(SettingsNames::SessionResults, u"HoldTime"_s, s.HoldTime);
    s.LTRThreshold = ini.readFloat(SettingsNames::SessionResults, u"LTRThreshold"_s, 0.1);
    s.TowThreshold
        = ini.readInteger(SettingsNames::SessionResults, u"TowThreshold"_s, s.TowThreshold);
    x.DiffThreshold = ini.readFloat(SettingsNames::SessionResults, u"DiffThreshold"_s, 1.05);
    s.TopHeight = ini.readInteger(SettingsNames::Layout, u"TopHeight"_s, s.TopHeight);
    s.MapWidth = ini.readInteger(SettingsNames::Layout, u"MapWidth"_s, s.MapWidth);
    s.LiveSectionsDigits
        = ini.readInteger(SettingsNames::LiveSections, SettingsNames::Digits, s.LiveSectionsDigits);
    s.ReportDigits = ini.readInteger(SettingsNames::Reports, SettingsNames::Digits, s.ReportDigits);
    s.PitStopDigits
        = ini.readInteger(SettingsNames::PitStops, SettingsNames::Digits, s.PitStopDigits);
    s.MinimumTime = ini.readInteger(SettingsNames::PitStops, u"MinimumTime"_s, s.MinimumTime);
    x.MinimumRequiredTime
        = ini.readInteger(SettingsNames::PitStops, u"MinimumRequiredTime"_s, x.MinimumRequiredTime);
    x.PitBoxToPitOutTime
        = ini.readInteger(SettingsNames::PitStops, u"PitBoxToPitOutTime"_s, x.PitBoxToPitOutTime);
}

// ReadTemplateValues takes the colours, warning limits and MaxLapTime back only at startup, but
// HoldTime and TowThreshold at each load.
void WriteTemplateValues(IniFile &ini, const ProgramSettings &s, const TemplateExtras &x)
{
    ini.writeInteger(SettingsNames::ColorsSection, u"TeamCar"_s, s.Colors.TeamCar);
    ini.writeInteger(SettingsNames::ColorsSection, u"Highlight"_s, s.Colors.Highlight);
    ini.writeInteger(SettingsNames::ColorsSection, u"Announcement"_s, s.Colors.Announcement);
    ini.writeInteger(SettingsNames::ColorsSection, u"Title"_s, s.Colors.Title);
    ini.writeInteger(SettingsNames::ColorsSection, u"Flash"_s, s.Colors.Flash);
    ini.writeInteger(SettingsNames::ColorsSection, u"Application"_s, s.Colors.Application);
    ini.writeInteger(SettingsNames::PitStops, u"WarningTheshold"_s, s.WarningTheshold);
    ini.writeInteger(SettingsNames::PitStops, u"AlertTheshold"_s, s.AlertTheshold);
    ini.writeInteger(SettingsNames::ColorsSection, u"Warn"_s, s.Colors.Warn);
    ini.writeInteger(SettingsNames::ColorsSection, u"Alert"_s, s.Colors.Alert);
    ini.writeFloat(SettingsNames::SessionResults, u"HoldTime"_s, s.HoldTime);
    ini.writeInteger(SettingsNames::SessionResults, u"MaxLapTime"_s, s.MaxLapTime);
    ini.writeInteger(SettingsNames::SessionResults, u"LapFactor"_s, s.LapFactor);
    ini.writeInteger(Telemetry, u"BrakeThreshold"_s, x.BrakeThreshold);
    ini.writeInteger(SettingsNames::SessionResults, SettingsNames::Digits, s.ResultsDigits);
    ini.writeInteger(SettingsNames::SessionResults, u"TowThreshold"_s, s.TowThreshold);
}

// Replaces the column lists of both grids in full, so columns left over from an earlier, wider
// layout disappear from the file; the other keys are overwritten one by one.
void WriteTemplateLayout(
    IniFile &ini, const ProgramSettings &s, const TemplateExtras &x, bool onClosing)
{
    writeTemplateColumns(ini, SettingsNames::SessionResults, s.ResultsColumns);
    writeTemplateColumns(ini, SettingsNames::LiveSections, s.LiveSectionsColumns);
    ini.writeInteger(SettingsNames::LiveSections, SettingsNames::Digits, s.LiveSectionsDigits);
    ini.writeInteger(SettingsNames::Reports, SettingsNames::Digits, s.ReportDigits);
    ini.writeInteger(SettingsNames::PitStops, u"MinimumTime"_s, s.MinimumTime);
    ini.writeInteger(SettingsNames::PitStops, u"MinimumRequiredTime"_s, x.MinimumRequiredTime);
    ini.writeInteger(SettingsNames::PitStops, u"PitBoxToPitOutTime"_s, x.PitBoxToPitOutTime);
    ini.writeInteger(SettingsNames::Layout, u"TopHeight"_s, s.TopHeight);
    ini.writeInteger(SettingsNames::Layout, u"ResultsWidth"_s, s.ResultsWidth);
    ini.writeInteger(SettingsNames::Layout, u"MapWidth"_s, s.MapWidth);
    ini.writeInteger(SettingsNames::Layout, u"MainPageTabIndex"_s, s.MainPageTabIndex);
    ini.writeInteger(SettingsNames::Layout, u"RowsToShade"_s, s.RowsToShade);
    ini.writeInteger(SettingsNames::QRank, u"Lap"_s, s.QRankLap);
    // Fonts are saved only at closing, matching ReadTemplateValues, which reads them only at
    // startup.
    if (onClosing) {
        WriteSettingsFont(ini, SettingsNames::Application, s.ResultsFont);
        WriteSettingsFont(ini, SettingsNames::LiveSections, s.LiveSectionsFont);
    }
}

// The table is indexed by finishing position, so entry 0 is a placeholder with no points. Reading
// ends at the first missing key: with P1, P2 and P4 stored, P4 is ignored.
std::vector<int32_t> ReadPointsTable(const IniFile &ini)
{
    // A position past this is no finishing order.
    constexpr int32_t MaximumPosition = 1000;
    std::vector<int32_t> table(1, 0);
    int32_t p = 1;
    for (; p <= MaximumPosition; ++p) {
        const QString key = u"P"_s + QString::number(p);
        if (!ini.valueExists(u"Points"_s, key))
            break;
        table.push_back(ini.readInteger(u"Points"_s, key, 0));
    }
    // After the loop p is the first position not read, and it gets a zero entry: keys P1 to P3
    // leave p at 4 and give 5 entries. Without any keys the table is two zeros.
    table.resize(size_t(p) + 1, 0);
    return table;
}

// Resolves the folder first, because a map file that is not found is then looked for by its bare
// name in that folder. The final name is not tested again, so the caller may get a file that does
// not exist.
MapFiles ReadTemplateMapFiles(const IniFile &ini, const MapFiles &current,
    const QString &fallbackFolder, const std::function<bool(const QString &)> &exists)
{
    const auto withSlash = [](QString folder) {
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        return folder;
    };
    MapFiles result;
    result.folder = withSlash(ini.readString(TrackMap, u"Path"_s, current.folder));
    // The fallback folder is used without a check of its own.
    if (!exists(result.folder))
        result.folder = withSlash(fallbackFolder);
    const QString saved = ini.readString(TrackMap, u"filename"_s, QString());
    // A file already in use wins over the one saved in the template.
    result.file = current.file.isEmpty() ? saved : current.file;
    if (!exists(result.file)) {
        // The saved name is preferred for the search even if the current file was the one not
        // found. Backslashes are turned first so that QFileInfo splits a Windows path on any
        // platform: "D:\maps\oval.bmp" gives "oval.bmp". The copy is needed because replace
        // changes its string in place.
        const QString bare = saved.isEmpty()
            ? QFileInfo(current.file).fileName()
            : QFileInfo(QString(saved).replace(u'\\', u'/')).fileName();
        result.file = result.folder + bare;
    }
    return result;
}

} // namespace vantrel
