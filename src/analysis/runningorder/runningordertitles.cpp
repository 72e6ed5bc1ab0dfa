/*
 * Turns the stored column titles of the running-order grid into a list of fixed length and gives
 * each known title its width. RunningOrderTitlesFromFile chooses the titles from defaults, file or
 * current list; RunningOrderTitleWidths then edits that list and the width list in place, matching
 * columns by title and not by position. Both lists are brought to RunningOrderColumnCount entries
 * first, so one index serves titles and widths alike.
 */
#include "analysis/runningorder/runningordertitles.h"

#include "analysis/runningorder/runningorderrows.h"
#include "common/textfilelines.h"
#include "platform/win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Pads before cutting, so short, long and empty lists all come out with exactly
// RunningOrderColumnCount entries.
QStringList sized(QStringList titles)
{
    while (titles.size() < RunningOrderColumnCount)
        titles.append(QString());
    return titles.mid(0, RunningOrderColumnCount);
}

} // namespace

QString RunningOrderFieldsFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(u"RunningOrder.fields"_s);
}

std::optional<QStringList> ReadRunningOrderFields(const QString &fileName)
{
    std::optional<QStringList> titles
        = ReadBoundedTextLines(fileName, MaxFieldsFileBytes, RunningOrderColumnCount);
    if (!titles)
        return std::nullopt;
    return sized(*titles);
}

bool WriteRunningOrderFields(const QString &fileName, const QStringList &titles)
{
    QByteArray bytes;
    for (const QString &title : titles)
        bytes += encodeWindows1252(title) + "\r\n";
    // QSaveFile writes to a temporary file; a failed open, or a failed write that commit reports,
    // leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

RunningOrderTitlesRead RunningOrderTitlesFromFile(
    const QString &dataFolder, const QStringList &current, bool reset, const QDate &today)
{
    const QString fileName = RunningOrderFieldsFile(dataFolder);
    // Reset is tested first, so an existing file is then neither read nor renamed, and keepFile
    // stays false.
    if (reset || !QFileInfo::exists(fileName))
        return {DefaultRunningOrderTitles(), false};
    if (std::optional<QStringList> titles = ReadRunningOrderFields(fileName))
        return {*titles, false};
    const QString aside
        = QDir(dataFolder)
              .filePath(u"RunningOrder_"_s + today.toString(u"yyyy-MM-dd"_s) + u".fields"_s);
    // QFile::rename never replaces an existing file.
    const bool moved = QFile::rename(fileName, aside);
    return {sized(current), !moved};
}

void RunningOrderTitleWidths(QStringList &titles, std::vector<int32_t> &widths,
    const RunningOrderTitleOptions &o, const SampleWidth &width)
{
    titles = sized(titles);
    // Entries already present keep their value; added ones start at 0, which is hidden.
    widths.resize(size_t(RunningOrderColumnCount), 0);
    const auto set = [&](const QString &title, int32_t value) {
        // Finds the first column with the title, so a duplicate further right keeps its old width.
        const qsizetype c = titles.indexOf(title);
        if (c >= 0)
            widths[size_t(c)] = value;
    };
    const auto w = [&width](const QString &sample) { return width(sample); };
    const bool frozen = o.FrozenOrder;
    const bool details = o.ShowDetails;

    set(u"#"_s, w(u"00"_s));
    set(u"P-"_s, frozen ? w(u"00"_s) : 0);
    set(u"Nr-"_s, frozen ? w(u"000"_s) : 0);
    set(u"Nr"_s, w(u"000"_s));
    set(u"\u00b1"_s, frozen ? w(u"000"_s) : 0);
    set(u"Gap"_s, w(u"00.0000"_s));
    set(u"Lap"_s, w(u"000"_s));
    set(u"P"_s, w(u"00"_s));

    // Runs before the widths of these three titles are set below; set looks titles up, so a title
    // placed later would get no width.
    if (details && !frozen) {
        // Titles a file left empty take the team and last-lap columns.
        for (const QString &title : {u"Gap2Us"_s, u"BehindUs"_s, u"LastLap"_s}) {
            if (titles.contains(title))
                continue;
            const qsizetype empty = titles.indexOf(QString());
            if (empty >= 0)
                titles[empty] = title;
        }
    }
    // One width serves both team columns, 0 unless the option is on and a team car is set.
    const int32_t teamWidth = o.Gap2Us && o.TeamCarSet ? w(u"000.0000"_s) : 0;
    if (details) {
        set(u"Lap-"_s, frozen ? w(u"000"_s) : 0);
        set(u"Line-"_s, frozen ? w(u"XXXX"_s) : 0);
        set(u"Elapsed-"_s, frozen ? w(u"00:00:00.0000"_s) : 0);
        set(u"Gap-"_s, frozen ? w(u"00.0000"_s) : 0);
        set(u"Line"_s, w(u"XXXX"_s));
        set(u"Elapsed"_s, w(u"0:00:00.0000"_s));
        set(u"LSP"_s, w(u"000"_s));
        set(u"LD"_s, frozen ? w(u"-00"_s) : w(u"00"_s));
        set(u"Gap2Us"_s, teamWidth);
        set(u"BehindUs"_s, teamWidth);
        set(u"LastLap"_s, w(u"0:00.0000"_s));
    } else {
        // Hidden explicitly, because widths from an earlier call with details on would otherwise
        // remain.
        for (const QString &title : {u"Lap-"_s, u"Line-"_s, u"Elapsed-"_s, u"Gap-"_s, u"Line"_s,
                 u"Elapsed"_s, u"LSP"_s, u"LD"_s, u"Gap2Us"_s, u"BehindUs"_s, u"LastLap"_s})
            set(title, 0);
    }
    set(u"Driver"_s, o.DriverName ? w(u"XXXXXXXXXXXXXXX"_s) : 0);
}

} // namespace vantrel
