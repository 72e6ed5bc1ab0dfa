/*
 * Moves the program's settings between an ini file and a ProgramSettings object, and builds menu
 * captions and working folders. For most keys a read uses the value already in the object as the
 * default, so a missing key changes nothing, and it then replaces some values that later code
 * could not use. Window counts, the client socket and the session filter are not part of the main
 * save. Grid columns are stored as numbered keys, and a save that has columns deletes the old keys
 * before it writes new ones.
 */
#include "shell/programsettings.h"

#include "feed/relayserver.h"
#include "feed/timegearsettings.h"
#include "model/sessionparameters.h"
#include "model/teamcar.h"
#include "platform/inifile.h"
#include "shell/settingsnames.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Sections.
const QString Playback = u"Playback"_s;
const QString ClientSocket = u"ClientSocket"_s;
const QString Log = u"Log"_s;
const QString Database = u"Database"_s;
const QString Team = u"Team"_s;
const QString Options = u"Options"_s;
const QString Announcements = u"Announcements"_s;
const QString RelayServerSection = u"RelayServer"_s;
const QString AllowedClients = u"AllowedClients"_s;
const QString MaxUnsentBytes = u"MaxUnsentBytes"_s;

// Keys used in more than one section.
const QString Path = u"Path"_s;
const QString Port = u"Port"_s;
const QString FontName = u"FontName"_s;
const QString FontSize = u"FontSize"_s;
const QString FontStyle = u"FontStyle"_s;
const QString FontColor = u"FontColor"_s;

// A settings file is outside input: no grid grows past this many columns from it.
constexpr int32_t MaxGridColumns = 256;
// Width of a grid column the file adds.
constexpr int32_t DefaultColumnWidth = 64;

// Folder names below the data folder, for when the configured log or database folder cannot be
// used.
const QString LogFallback = u"Logfiles"_s;
const QString DatabaseFallback = u"Databases"_s;

// Pairs an ini key with the ProgramColors member it fills. Reading and saving walk the same
// tables, so a new colour needs one new row and no further code.
struct ColorKey
{
    const char16_t *key;
    TColor ProgramColors::*member;
};

// In the order a save writes them; [PitStops] thresholds come between Shaded... and Warn.
constexpr ColorKey LeadingColorKeys[] = {
    {u"Application", &ProgramColors::Application},
    {u"SessionBest", &ProgramColors::SessionBest},
    {u"PersonalBest", &ProgramColors::PersonalBest},
    {u"TeamCar", &ProgramColors::TeamCar},
    {u"Highlight", &ProgramColors::Highlight},
    {u"Announcement", &ProgramColors::Announcement},
    {u"Title", &ProgramColors::Title},
    {u"Flash", &ProgramColors::Flash},
    {u"LappedCar", &ProgramColors::LappedCar},
    {u"Shaded", &ProgramColors::Shaded},
    {u"DeltaR1", &ProgramColors::DeltaR1},
    {u"DeltaR2", &ProgramColors::DeltaR2},
    {u"DeltaR3", &ProgramColors::DeltaR3},
    {u"DeltaR", &ProgramColors::DeltaR},
    {u"DeltaG", &ProgramColors::DeltaG},
};
constexpr ColorKey TrailingColorKeys[] = {
    {u"Warn", &ProgramColors::Warn},
    {u"Alert", &ProgramColors::Alert},
};

QString key(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A relative path is refused because it would depend on the current directory. mkpath() also
// succeeds for a folder that already exists, so true means the folder is there, not that it is
// new.
bool makeFolder(const QString &folder)
{
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QDir().mkpath(folder);
}

// Replay and load folders only fall back: they are offered in dialogs, never written to.
QString existingFolderOr(const QString &folder, const QString &dataFolder)
{
    // isDir() is false for a missing path as well as for a plain file, so a folder that has since
    // been removed falls back too.
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir()
        ? folder
        : dataFolder;
}

// Column keys of any number, so a grid that lost columns leaves none of its old ones behind.
void deleteColumnKeys(IniFile &ini, const QString &section)
{
    // Matches "ColumnWidth_3" and "columntitle_12", but not "ColumnWidth_x" or a key with no
    // number. It is static so that the pattern is built once.
    static const QRegularExpression columnKey(
        u"^Column(Width|Title)_\\d+$"_s, QRegularExpression::CaseInsensitiveOption);
    // Other keys of the section, such as its digits and font, do not match and stay.
    for (const QString &name : ini.readSection(section)) {
        if (columnKey.match(name).hasMatch())
            ini.deleteKey(section, name);
    }
}

// titleFirst only sets the order of the two keys within a column. Numbering starts at 0 without
// gaps, which ReadResultsColumns relies on, as it stops at the first missing width.
void writeColumns(
    IniFile &ini, const QString &section, const std::vector<GridColumn> &columns, bool titleFirst)
{
    for (size_t n = 0; n < columns.size(); ++n) {
        const QString number = QString::number(n);
        if (titleFirst)
            ini.writeString(section, SettingsNames::ColumnTitle + number, columns[n].Title);
        ini.writeInteger(section, SettingsNames::ColumnWidth + number, columns[n].Width);
        if (!titleFirst)
            ini.writeString(section, SettingsNames::ColumnTitle + number, columns[n].Title);
    }
}

// The present colour is the default, so a key missing from the file leaves that colour unchanged.
void readColors(const IniFile &ini, ProgramColors &colors)
{
    for (const ColorKey &entry : LeadingColorKeys)
        colors.*entry.member
            = ini.readInteger(SettingsNames::ColorsSection, key(entry.key), colors.*entry.member);
    for (const ColorKey &entry : TrailingColorKeys)
        colors.*entry.member
            = ini.readInteger(SettingsNames::ColorsSection, key(entry.key), colors.*entry.member);
}

} // namespace

// The font passed in supplies the defaults, so an incomplete entry changes only the parts the file
// names. With withColor false, font.Color is left alone whatever the file holds.
void ReadSettingsFont(
    const IniFile &ini, const QString &section, SettingsFont &font, bool withColor)
{
    font.Name = ini.readString(section, FontName, font.Name);
    font.Size = ini.readInteger(section, FontSize, font.Size);
    font.Style = ini.readInteger(section, FontStyle, font.Style);
    if (withColor)
        font.Color = ini.readInteger(section, FontColor, font.Color);
}

void WriteSettingsFont(IniFile &ini, const QString &section, const SettingsFont &font)
{
    ini.writeString(section, FontName, font.Name);
    ini.writeInteger(section, FontSize, font.Size);
    ini.writeInteger(section, FontStyle, font.Style);
    ini.writeInteger(section, FontColor, font.Color);
}

QString ProgramSettingsFile(const QString &settingsBasePath, const QString &programFile)
{
    // One rule for the decoder and the shell: both write their sections into the same file.
    return TimeGearSettings::settingsFileForLoad(settingsBasePath, programFile);
}

QString ProgramSettingsSaveFile(const QString &settingsBasePath)
{
    return TimeGearSettings::settingsFileForSave(settingsBasePath);
}

// The locale sets the decimal sign, and the 'g' format drops trailing zeros: in an English locale
// 1.5 gives "Speed [1.5x]" and 2.0 gives "Speed [2x]".
QString PlaybackSpeedCaption(double speed)
{
    return u"Speed ["_s + QLocale().toString(speed, 'g', 15) + u"x]"_s;
}

QString FilterSessionCaption(const QString &filter)
{
    return filter.isEmpty() ? u"Filter Session (disabled)"_s
                            : u"Filter Session ("_s + filter + u")"_s;
}

QString TeamCarCaption(const QString &teamCars)
{
    return u"Set Team Car ["_s + teamCars + u"]"_s;
}

QString RelayServerCaption(const QString &port)
{
    return u"Relay Server ("_s + port + u")"_s;
}

// Tries the configured folder, then fallbackName below the data folder, then the data folder
// itself. The first two count only if they exist or can be created; the last is returned without a
// check, so the caller gets a path in any case. The result ends in a slash: an empty value with
// data folder /data and the name Logfiles gives /data/Logfiles/ when that can be made.
QString ResolveWorkFolder(
    const QString &value, const QString &dataFolder, const QString &fallbackName)
{
    if (!value.isEmpty()) {
        const QString folder = withSlash(value);
        if (makeFolder(folder))
            return folder;
    }
    const QString fallback = withSlash(QDir(dataFolder).filePath(fallbackName));
    if (makeFolder(fallback))
        return fallback;
    return withSlash(dataFolder);
}

// Deleting first keeps a grid that shrank from 12 columns to 9 from leaving keys 9 to 11 behind.
// An empty list deletes and writes nothing, so the stored columns stay.
void WriteResultsColumns(IniFile &ini, const std::vector<GridColumn> &columns)
{
    if (!columns.empty())
        deleteColumnKeys(ini, SettingsNames::SessionResults);
    writeColumns(ini, SettingsNames::SessionResults, columns, true);
}

// Merges the stored columns into the given ones by position; false means column 0 has no stored
// width and nothing was changed. The width key decides whether a column exists, while a missing
// title keeps the one the grid has. numberColumn moves to the column titled "Nr" and keeps its old
// value when there is none.
bool ReadResultsColumns(const IniFile &ini, std::vector<GridColumn> &columns, int32_t &numberColumn,
    int32_t defaultWidth)
{
    if (!ini.valueExists(SettingsNames::SessionResults, SettingsNames::ColumnWidth + u'0'))
        return false;
    for (int32_t n = 0; n < MaxGridColumns; ++n) {
        const QString number = QString::number(n);
        // With widths stored for columns 0, 1 and 3, reading ends at 2 and column 3 is ignored.
        if (!ini.valueExists(SettingsNames::SessionResults, SettingsNames::ColumnWidth + number))
            break;
        const QString current = size_t(n) < columns.size() ? columns[size_t(n)].Title : QString();
        QString title = ini.readString(
            SettingsNames::SessionResults, SettingsNames::ColumnTitle + number, current);
        // A column with no title in either the file or the grid is passed over, but the search
        // goes on to the next number.
        if (title.isEmpty())
            continue;
        // Columns passed over before this one are created here as well: in a grid of 4, an
        // untitled column 4 and a titled column 5 resize it to 6, and column 4 gets an empty title
        // and the default width.
        if (size_t(n) >= columns.size())
            columns.resize(size_t(n) + 1, GridColumn {QString(), defaultWidth});
        GridColumn &column = columns[size_t(n)];
        column.Width = ini.readInteger(
            SettingsNames::SessionResults, SettingsNames::ColumnWidth + number, column.Width);
        // The title is changed before it is stored, so the grid holds "LapTime" and a later save
        // writes that name.
        if (title == u"LastTime"_s)
            title = u"LapTime"_s;
        column.Title = title;
        if (title == u"Nr"_s)
            numberColumn = n;
    }
    return true;
}

// Pass an object that already holds the program's defaults, since most keys fall back on its
// present values. The exceptions are the lap and track time limits, LTRThreshold and the relay
// server's client list and byte limit, whose defaults are fixed here. dataFolder stands in for
// folders that cannot be used.
void ReadProgramSettings(
    const IniFile &ini, ProgramSettings &s, const QString &dataFolder, int32_t timeUnit)
{
    s.QRankLap = ini.readInteger(SettingsNames::QRank, u"Lap"_s, s.QRankLap);
    s.Doublebuffered
        = ini.readBool(SettingsNames::Application, u"Doublebuffered"_s, s.Doublebuffered);

    s.Print = LoadPrintMargins(ini);
    s.PlaybackPath = existingFolderOr(ini.readString(Playback, Path, s.PlaybackPath), dataFolder);
    s.ClientSocketAddr = ini.readString(ClientSocket, u"Addr"_s, s.ClientSocketAddr);
    s.ClientSocketPort = ini.readString(ClientSocket, Port, s.ClientSocketPort);
    // Unlike the playback path, the log and database folders are created when missing, so reading
    // the settings can change the disk.
    s.LogFolder
        = ResolveWorkFolder(ini.readString(Log, Path, s.LogFolder), dataFolder, LogFallback);
    s.DatabaseFolder = ResolveWorkFolder(
        ini.readString(Database, Path, s.DatabaseFolder), dataFolder, DatabaseFallback);
    s.DatabaseLoadPath
        = existingFolderOr(ini.readString(Database, u"LoadPath"_s, s.DatabaseLoadPath), dataFolder);
    s.PlaybackSpeed = ini.readFloat(Playback, u"Speed"_s, s.PlaybackSpeed);
    // A speed of zero or less becomes 1.0, while a slow one such as 0.25 is kept.
    if (s.PlaybackSpeed <= 0.0)
        s.PlaybackSpeed = 1.0;
    s.PitStopTime = ini.readInteger(SettingsNames::PitStops, u"time"_s, s.PitStopTime);
    s.SessionFilter = ini.readString(QString::fromUtf16(SessionFilterSection),
        QString::fromUtf16(SessionFilterKey), s.SessionFilter);
    s.PitStopRange = ini.readInteger(SettingsNames::PitStops, u"PitStopRange"_s, s.PitStopRange);
    s.FuelFlowRate = ini.readFloat(SettingsNames::PitStops, u"FuelFlowRate"_s, s.FuelFlowRate);
    s.WarningTheshold
        = ini.readInteger(SettingsNames::PitStops, u"WarningTheshold"_s, s.WarningTheshold);
    s.AlertTheshold = ini.readInteger(SettingsNames::PitStops, u"AlertTheshold"_s, s.AlertTheshold);
    readColors(ini, s.Colors);
    // A stored 0 or -3 reads as 1.
    s.RowsToShade
        = std::max(ini.readInteger(SettingsNames::Layout, u"RowsToShade"_s, s.RowsToShade), 1);
    s.GrowFont = ini.readInteger(Team, u"GrowFont"_s, s.GrowFont);
    s.BoldFont = ini.readBool(Team, u"BoldFont"_s, s.BoldFont);
    s.UseSectionTime
        = ini.readBool(SettingsNames::Application, u"UseSectionTime"_s, s.UseSectionTime);
    s.FastLapMargin = ini.readInteger(Options, u"FastLapMargin"_s, s.FastLapMargin);
    s.TeamCars = NormalizeTeamCarList(ini.readString(Team, u"TeamCars"_s, s.TeamCars));
    s.TopHeight = ini.readInteger(SettingsNames::Layout, u"TopHeight"_s, s.TopHeight);
    s.MapWidth = ini.readInteger(SettingsNames::Layout, u"MapWidth"_s, s.MapWidth);
    s.MainPageTabIndex
        = ini.readInteger(SettingsNames::Layout, u"MainPageTabIndex"_s, s.MainPageTabIndex);
    s.FuelCapacity = ini.readFloat(SettingsNames::PitStops, u"FuelCapacity"_s, s.FuelCapacity);
    // The limit itself is replaced as well: 2.0 becomes 18.5, while 2.1 is kept.
    if (s.FuelCapacity <= 2.0)
        s.FuelCapacity = 18.5;

    ReadSettingsFont(ini, Announcements, s.AnnouncementsFont, false);
    s.AnnouncementsHeight
        = ini.readInteger(Announcements, u"WindowHeight"_s, s.AnnouncementsHeight);
    // Digits of the live sections and reports, read with the live-sections columns.
    s.LiveSectionsDigits
        = ini.readInteger(SettingsNames::LiveSections, SettingsNames::Digits, s.LiveSectionsDigits);
    s.ReportDigits = ini.readInteger(SettingsNames::Reports, SettingsNames::Digits, s.ReportDigits);

    // The result can be ignored: without stored columns the ones already in ResultsColumns stand.
    ReadResultsColumns(ini, s.ResultsColumns, s.ResultsNumberColumn, DefaultColumnWidth);
    s.PrintOrientation
        = ini.readInteger(SettingsNames::Application, u"PrintOrientation"_s, s.PrintOrientation);
    // The defaults scale with the time unit: a timeUnit of 10 gives 1200000 here. The products are
    // 32-bit, so timeUnit must not exceed 11930, where the larger default below still fits.
    s.MaxLapTime
        = ini.readInteger(SettingsNames::SessionResults, u"MaxLapTime"_s, 120000 * timeUnit);
    s.MaxTrackTime
        = ini.readInteger(SettingsNames::SessionResults, u"MaxTrackTime"_s, 180000 * timeUnit);
    // Laps per "Outing Laps" bar; fewer than one would divide by zero there.
    s.LapFactor
        = std::max(ini.readInteger(SettingsNames::SessionResults, u"LapFactor"_s, s.LapFactor), 1);
    s.ResultsDigits
        = ini.readInteger(SettingsNames::SessionResults, SettingsNames::Digits, s.ResultsDigits);
    s.LTRThreshold = ini.readFloat(SettingsNames::SessionResults, u"LTRThreshold"_s, 0.1);
    s.RelayServerAddress = ini.readString(RelayServerSection, u"Address"_s, s.RelayServerAddress);
    s.RelayServerPort = ini.readString(RelayServerSection, Port, s.RelayServerPort);
    s.RelayServerAllowedClients = ini.readString(
        RelayServerSection, AllowedClients, RelayAllowList::DefaultText.toString());
    s.RelayServerMaxUnsentBytes
        = ini.readInt64(RelayServerSection, MaxUnsentBytes, RelayServer::DefaultMaxUnsentBytes);

    // Kept by the display templates, which read them from this file when no session type is
    // chosen; read here too so that a save writes back what the file held.
    s.MinimumTime = ini.readInteger(SettingsNames::PitStops, u"MinimumTime"_s, s.MinimumTime);
    s.PitStopDigits
        = ini.readInteger(SettingsNames::PitStops, SettingsNames::Digits, s.PitStopDigits);
    s.TowThreshold
        = ini.readInteger(SettingsNames::SessionResults, u"TowThreshold"_s, s.TowThreshold);
    ReadSettingsFont(ini, SettingsNames::Application, s.ResultsFont, true);
    ReadSettingsFont(ini, SettingsNames::LiveSections, s.LiveSectionsFont, true);
}

// Only fills the IniFile object; the caller still has to call updateFile(). The session filter is
// left out because its own command decides whether the key is kept.
void WriteProgramSettings(IniFile &ini, const ProgramSettings &s)
{
    ini.writeString(SettingsNames::Application, u"Version"_s, s.Version);
    ini.writeString(Team, u"TeamCars"_s, s.TeamCars);
    ini.writeInteger(SettingsNames::Layout, u"TopHeight"_s, s.TopHeight);
    ini.writeInteger(SettingsNames::Layout, u"ResultsWidth"_s, s.ResultsWidth);
    ini.writeInteger(SettingsNames::Layout, u"MapWidth"_s, s.MapWidth);
    ini.writeInteger(SettingsNames::Layout, u"MainPageTabIndex"_s, s.MainPageTabIndex);
    ini.writeInteger(SettingsNames::Layout, u"RowsToShade"_s, s.RowsToShade);
    ini.writeFloat(SettingsNames::PitStops, u"FuelCapacity"_s, s.FuelCapacity);
    ini.writeInteger(SettingsNames::PitStops, u"Time"_s, s.PitStopTime);
    ini.writeInteger(SettingsNames::PitStops, u"PitStopRange"_s, s.PitStopRange);
    ini.writeInteger(SettingsNames::PitStops, u"MinimumTime"_s, s.MinimumTime);
    ini.writeFloat(SettingsNames::PitStops, u"FuelFlowRate"_s, s.FuelFlowRate);
    ini.writeInteger(SettingsNames::Application, u"WindowState"_s, s.WindowState);
    WriteSettingsFont(ini, SettingsNames::Application, s.ResultsFont);
    ini.writeInteger(SettingsNames::PitStops, SettingsNames::Digits, s.PitStopDigits);
    // Until the live-sections grid has columns of its own, the saved ones stay as they are.
    if (!s.LiveSectionsColumns.empty())
        deleteColumnKeys(ini, SettingsNames::LiveSections);
    ini.writeInteger(SettingsNames::LiveSections, SettingsNames::Digits, s.LiveSectionsDigits);
    WriteSettingsFont(ini, SettingsNames::LiveSections, s.LiveSectionsFont);
    ini.writeInteger(SettingsNames::QRank, u"Lap"_s, s.QRankLap);
    ini.writeInteger(SettingsNames::Reports, SettingsNames::Digits, s.ReportDigits);
    ini.writeString(RelayServerSection, u"Address"_s, s.RelayServerAddress);
    ini.writeString(RelayServerSection, Port, s.RelayServerPort);
    // An empty client list is saved as the relay's default text, the same text a read uses when
    // the key is missing.
    ini.writeString(RelayServerSection, AllowedClients,
        s.RelayServerAllowedClients.isEmpty() ? RelayAllowList::DefaultText.toString()
                                              : s.RelayServerAllowedClients);
    // A limit of 0 or less is saved as the relay server's default instead.
    ini.writeInt64(RelayServerSection, MaxUnsentBytes,
        s.RelayServerMaxUnsentBytes > 0 ? s.RelayServerMaxUnsentBytes
                                        : RelayServer::DefaultMaxUnsentBytes);
    // The old column keys were deleted further up under the same condition, so with an empty list
    // neither step touches the stored columns.
    writeColumns(ini, SettingsNames::LiveSections, s.LiveSectionsColumns, false);
    WriteResultsColumns(ini, s.ResultsColumns);
    ini.writeFloat(SettingsNames::SessionResults, u"HoldTime"_s, s.HoldTime);
    ini.writeInteger(SettingsNames::SessionResults, u"MaxLapTime"_s, s.MaxLapTime);
    ini.writeInteger(SettingsNames::SessionResults, u"LapFactor"_s, s.LapFactor);
    ini.writeInteger(SettingsNames::SessionResults, SettingsNames::Digits, s.ResultsDigits);
    ini.writeInteger(SettingsNames::SessionResults, u"TowThreshold"_s, s.TowThreshold);

    ini.writeFloat(Playback, u"Speed"_s, s.PlaybackSpeed);
    SavePrintMargins(ini, s.Print);
    ini.writeString(Playback, Path, s.PlaybackPath);
    ini.writeString(Log, Path, s.LogFolder);
    ini.writeString(Database, Path, s.DatabaseFolder);
    ini.writeString(Database, u"LoadPath"_s, s.DatabaseLoadPath);
    WriteSettingsFont(ini, Announcements, s.AnnouncementsFont);
    ini.writeInteger(Announcements, u"WindowHeight"_s, s.AnnouncementsHeight);
    ini.writeInteger(SettingsNames::Application, u"PrintOrientation"_s, s.PrintOrientation);
    for (const ColorKey &entry : LeadingColorKeys)
        ini.writeInteger(SettingsNames::ColorsSection, key(entry.key), s.Colors.*entry.member);
    ini.writeInteger(SettingsNames::PitStops, u"WarningTheshold"_s, s.WarningTheshold);
    ini.writeInteger(SettingsNames::PitStops, u"AlertTheshold"_s, s.AlertTheshold);
    // This second colour loop is separate so that the two threshold keys above fall between the
    // tables.
    for (const ColorKey &entry : TrailingColorKeys)
        ini.writeInteger(SettingsNames::ColorsSection, key(entry.key), s.Colors.*entry.member);
}

// WriteProgramSettings does not write these three keys, so a general save leaves the stored counts
// as they are.
void WriteWindowCounts(IniFile &ini, const ProgramSettings &s)
{
    ini.writeInteger(SettingsNames::Application, u"TimingWindows"_s, s.TimingWindows);
    ini.writeInteger(SettingsNames::Application, u"Maps"_s, s.Maps);
    ini.writeInteger(SettingsNames::Application, u"Graphs"_s, s.Graphs);
}

// ReadProgramSettings reads both keys, but the general save skips them, so a changed address or
// port needs this call to be stored.
void WriteClientSocket(IniFile &ini, const ProgramSettings &s)
{
    ini.writeString(ClientSocket, u"Addr"_s, s.ClientSocketAddr);
    ini.writeString(ClientSocket, Port, s.ClientSocketPort);
}

} // namespace vantrel
