/*
 * Converts the setup window's edit texts to stored values and back, keeps the server address list
 * in memory and on disk, and selects the files a cleanup may remove. Readers return nullopt for
 * text they refuse, so a caller can tell that from a real 0. The address list goes from
 * ReadAddressListFile through UpdateAddressList to SaveAddressListFile, and nothing is kept
 * between calls.
 */
#include "analysis/setup/setupfields.h"

#include "common/colorutils.h"
#include "common/units.h"
#include "model/sessionparameters.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

std::optional<int32_t> ReadSetupInteger(const QString &text)
{
    return ReadWholeNumber(text);
}

std::optional<int32_t> ReadSetupSeconds(const QString &text, int32_t timeUnit)
{
    return SecondsTextToTimeUnits(text, timeUnit);
}

std::optional<int32_t> ReadSetupSecondsTruncated(const QString &text, int32_t timeUnit)
{
    bool ok = false;
    const double seconds = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    // A timeUnit below 1 counts as 1, here and in SetupSecondsText. With timeUnit 1, "1.2345"
    // seconds gives 1234 where rounding could give 1235.
    const double units = std::trunc(seconds * 1000.0 * double(timeUnit < 1 ? 1 : timeUnit));
    // The range is tested while the value is still a double, because casting one that does not fit
    // int32_t is undefined behaviour.
    if (units < double(std::numeric_limits<int32_t>::min())
        || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(units);
}

std::pair<QString, QString> CustomTrackRecordParts(const QString &record)
{
    constexpr qsizetype Part = 255;
    // A record of 300 characters gives parts of 255 and 45; a short one gives an empty second
    // part, and anything past 510 is dropped.
    return {record.left(Part), record.mid(Part, Part)};
}

QString CustomTrackRecordAnswer(const QString &answer)
{
    return answer.left(255);
}

QString SetupSecondsText(double units, int32_t timeUnit, int32_t decimals)
{
    // The reverse of reading: 90000 units with timeUnit 10 are 9 seconds.
    const double seconds = units / 1000.0 / double(timeUnit < 1 ? 1 : timeUnit);
    return QLocale().toString(seconds, 'f', std::clamp(decimals, 0, 7));
}

QString FuelFlowRateText(double gallonsPerSecond, bool metric)
{
    return QLocale().toString(metric ? gallonsPerSecond * LitresPerGallon : gallonsPerSecond, 'f', 3);
}

std::optional<double> ReadFuelFlowRate(const QString &text, bool metric)
{
    bool ok = false;
    const double rate = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(rate))
        return std::nullopt;
    return metric ? rate / LitresPerGallon : rate;
}

std::optional<int32_t> RowsToShadeFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"0"_s)
        return std::nullopt;
    const std::optional<int32_t> rows = ReadWholeNumber(trimmed);
    if (!rows)
        return std::nullopt;
    // A negative number that ReadWholeNumber accepts is raised to 1.
    return std::max(*rows, 1);
}

QStringList UpdateAddressList(const QStringList &list, const QString &address)
{
    const auto same = [&address](const QString &item) {
        return item.compare(address, Qt::CaseInsensitive) == 0;
    };
    if (!list.isEmpty() && same(list.first()))
        return list;
    if (std::none_of(list.begin(), list.end(), same)) {
        QStringList result = list;
        result.prepend(address);
        return result;
    }
    // Entering "b" on the list a, b, empty, B gives b, a. The entry takes the letter case just
    // typed, and the other addresses keep their order.
    QStringList result {address};
    for (const QString &item : list) {
        if (!item.isEmpty() && !same(item))
            result.append(item);
    }
    return result;
}

QStringList ReadAddressList(const QByteArray &bytes)
{
    // UTF-8 with or without a byte-order mark, or an older code-page 1252 file.
    QStringList lines = IniFile::decodeText(bytes).split(u'\n');
    // Splitting at LF leaves the CR of a CR LF pair at the end of the line, so one is cut here.
    // Empty lines inside the file are kept.
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The last line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray AddressListBytes(const QStringList &list)
{
    QByteArray bytes;
    for (const QString &line : list)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QStringList ReadAddressListFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadAddressList(file.readAll());
}

bool SaveAddressListFile(const QString &fileName, const QStringList &list)
{
    // QSaveFile writes to a temporary file until commit, so each early return below leaves the
    // existing file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = AddressListBytes(list);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

TColor SwatchTextColor(TColor label, TColor text)
{
    // For example, a label of lightness 30 with text of 70 differs by only 40, so the text turns
    // white.
    const double labelLightness = ColorLightness(label);
    if (std::abs(labelLightness - ColorLightness(text)) >= 51.0)
        return text;
    return labelLightness < 50.0 ? TColor(0xFFFFFF) : TColor(0);
}

QStringList FilesToClean(
    const QString &folder, const QStringList &suffixes, const QStringList &openFiles)
{
    QStringList open;
    for (const QString &file : openFiles) {
        if (file.isEmpty())
            continue;
        const QFileInfo info(file);
        // Canonical paths let an open file be recognised when it was named through a link or a
        // relative path. A file that does not exist has no canonical path, so its absolute one is
        // used.
        open.append(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    }
    QStringList result;
    const QDir dir(folder);
    // A blank folder must stop here: QDir takes an empty path as the current directory, whose
    // files would then be listed.
    if (folder.trimmed().isEmpty() || !dir.exists())
        return result;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        const QString name = entry.fileName();
        // An empty suffix list matches no file.
        const bool matches = std::any_of(suffixes.begin(), suffixes.end(),
            [&name](const QString &suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); });
        if (!matches || open.contains(entry.canonicalFilePath()))
            continue;
        result.append(entry.absoluteFilePath());
    }
    return result;
}

} // namespace vantrel
