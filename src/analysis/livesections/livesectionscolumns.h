#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class IniFile;
class SessionModel;

// The column layout shared by the live-sections and fastest-splits grids: which columns exist,
// their titles and widths. Every fill and painter finds a column by its title (first match), so
// the titles are the layout's keys; a column is hidden by width 0, never removed (except by the
// sizing of untitled columns). Pure functions over plain column lists; any thread. The window
// applies the lists to its views and measures text with its font through the callback.

struct LiveColumn
{
    QString Title;
    int32_t Width = 0;

    friend bool operator==(const LiveColumn &, const LiveColumn &) = default;
};

using LiveColumns = std::vector<LiveColumn>;
using LiveTextWidth = std::function<int32_t(const QString &)>;

// What the layout knows of one track section.
struct LiveTrackSection
{
    QString Name;
    QString Alias;
    QString Type; // kind letters; "T" marks a speed trap
};

// Index of the section a title names: the title upper-cased against the names, then the title
// against the aliases; -1 when none.
int32_t FindLiveTrackSection(const std::vector<LiveTrackSection> &sections, const QString &title);

// The track and session facts the layout reads, copied under InputLock.
struct LiveLayoutTrack
{
    std::vector<LiveTrackSection> Sections;
    QString Venue;
    bool OvalLayout = false;
    QString RunType;
};

LiveLayoutTrack LiveLayoutTrackOf(const SessionModel &model);

// The checks of the live-sections popup and the Layout menu the layout reads.
struct LiveLayoutOptions
{
    bool ShowAsSpeed = false; // mnuAllAsSpeed
    bool QualifyingOval = false; // mnuQualifyingOval
    bool ResetOnNewSession = true; // mnuResetonNewSession
    bool BasicFieldsOnly = true; // mnuBasicFieldsOnly
    bool OnlyDeltas = false; // mnuOnlyDeltas
    bool ShowLoss = false; // mnuShowLoss
    // The width a column takes when the rebuild adds it (the grid's default column width).
    int32_t DefaultWidth = 45;
};

// Who asked for a set-up or a sizing; two commands have rules of their own.
enum class LiveLayoutSender : uint8_t {
    Other, // an option item, a font or template change, or none
    Application, // the start-up and a new track definition: titles are rebuilt
    ResetColumns, // mnuResetLiveSectionColumns: titles rebuilt, every column resized
    BasicFieldsOnly, // mnuBasicFieldsOnly: time columns come back at the sample width
};

// The twelve titles every layout starts with.
const QStringList &LiveSectionsFixedTitleList();

// Index of the first column with exactly that title, -1 when none.
int32_t FindLiveColumn(const LiveColumns &columns, const QString &title);

// The sample time a time column is sized to at that many decimals (0 to 4, anything else as 4).
QString LiveSampleTimeText(int32_t digits);

// Rebuilds the titles (Application and ResetColumns senders only), then turns titles into speed
// or time titles by Show as Speed. Added columns take the default width.
void SetupLiveSectionsColumns(LiveColumns &columns, const LiveLayoutTrack &track,
    const LiveLayoutOptions &options, LiveLayoutSender sender);

// Drops untitled columns and applies the width rules by title. The section pairs are then
// re-laid by the frame's section-column reset, which the caller runs next with the same sender.
void SizeLiveSectionsColumns(LiveColumns &columns, const LiveLayoutTrack &track,
    const LiveLayoutOptions &options, LiveLayoutSender sender, const LiveTextWidth &textWidth,
    int32_t digits);

// The row height: the height of "X0g" with no margin.
inline int32_t LiveSectionsRowHeight(int32_t textHeight)
{
    return textHeight;
}

// The layout's oval flag: the kind of the checked display template of the Layout menu
// (templateItem, its object name, e.g. "mnuRaceOval"), or the venue ("O" or "I") without one.
bool LiveLayoutOval(const QString &templateItem, const QString &venue);

// The saved digits and columns of [LiveSections]: every existing column takes its saved width
// and title when the file holds them; the column count is not read.
struct LiveSavedLayout
{
    std::optional<int32_t> LiveSectionDigits;
    std::optional<int32_t> ReportDigits;
};
LiveSavedLayout LoadLiveSectionsColumns(LiveColumns &columns, const IniFile &ini);

// The fastest-splits grid's layout, taken over from the live-sections grid: its columns and the
// fixed texts of its "P" and "Name" columns (the "Name" title becomes "FASTEST").
struct FastestSplitsColumnsLayout
{
    LiveColumns Columns;
    struct FixedText
    {
        int32_t Row = 1; // grid rows: 1 is the first under the titles
        int32_t Column = 0;
        QString Text;
    };
    std::vector<FixedText> Texts;
};

struct FastestSplitsFacts
{
    QString TeamCarDriver;
    double DiffThreshold = 1.05;
};

FastestSplitsColumnsLayout SyncFastestSplitsColumns(const LiveColumns &live,
    const std::vector<LiveTrackSection> &sections, const LiveLayoutOptions &options,
    const FastestSplitsFacts &facts);

} // namespace vantrel
