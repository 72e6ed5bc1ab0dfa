#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

// The running-order grid's column set: the 20 titles, their file "RunningOrder.fields" in the
// data folder (one title a line, CR LF, Windows-1252 as installed copies are written) and the
// widths the options give them. Plain functions; main thread (the file is the window's).

inline constexpr int32_t RunningOrderColumnCount = 20;
QString RunningOrderFieldsFile(const QString &dataFolder);

// The largest ".fields" file read (the running order's, the scoreboards' and the pit lane
// monitor's): a few titles or codes of a few characters; anything much larger is no such file.
inline constexpr qint64 MaxFieldsFileBytes = 16 * 1024;

// The titles of the file, padded with empty titles (or cut) to 20; none when the file cannot be
// read (missing, unopenable, larger than a titles file can be, or holding binary bytes). Read as
// UTF-8 when valid, else as Windows-1252.
std::optional<QStringList> ReadRunningOrderFields(const QString &fileName);
// Writes the titles one a line, CR LF, Windows-1252, replacing the file only when complete.
bool WriteRunningOrderFields(const QString &fileName, const QStringList &titles);

struct RunningOrderTitlesRead
{
    QStringList titles; // always 20
    // A file that could not be read stayed where it was (its dated name was taken): it must
    // not be written over.
    bool keepFile = false;
};

// The title step of a rebuild: the file's titles when it exists and reset is off; the defaults
// when there is no file or on reset; when the file cannot be read it is renamed to
// "RunningOrder_<yyyy-mm-dd>.fields" beside it (unless that name is taken) and current stays.
RunningOrderTitlesRead RunningOrderTitlesFromFile(
    const QString &dataFolder, const QStringList &current, bool reset, const QDate &today);

struct RunningOrderTitleOptions
{
    bool FrozenOrder = false; // the frozen order has rows
    bool ShowDetails = true;
    bool Gap2Us = false;
    bool TeamCarSet = false;
    bool DriverName = false;
};

// The width of a sample text in the grid's font plus 5 pixels.
using SampleWidth = std::function<int32_t(const QString &sample)>;

// The widths the options give each known title (0 hides); a column with another title keeps
// its width. Without a frozen order and with Show Details, "Gap2Us", "BehindUs" and "LastLap"
// each take the first empty title when no column has them. titles and widths have 20 entries.
void RunningOrderTitleWidths(QStringList &titles, std::vector<int32_t> &widths,
    const RunningOrderTitleOptions &options, const SampleWidth &width);

} // namespace vantrel
