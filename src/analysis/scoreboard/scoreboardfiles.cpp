#include "analysis/scoreboard/scoreboardfiles.h"

#include "analysis/runningorder/runningordertitles.h"
#include "analysis/scoreboard/scoreboardcolumns.h"
#include "common/textutils.h"
#include "platform/win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Fifty short codes: anything much larger is not a column file.
constexpr qint64 MaxBoardFieldsFileBytes = 16 * 1024;
// A session code is a few characters; a longer one is cut before it names files.
constexpr qsizetype MaxBoardCodeLength = 40;

QString boardFieldsCandidate(const QString &dataFolder, const QString &code)
{
    return QDir(dataFolder).filePath(code + u".fields"_s);
}

// The code as a file name part: no separators or reserved characters, and never a name
// that climbs out of the folder.
QString boardSafeCode(const QString &sessionCode)
{
    return SanitizeName(sessionCode.left(MaxBoardCodeLength));
}

std::optional<QString> existingBoardFieldsFile(const QString &dataFolder, const QString &sessionCode)
{
    QString code = boardSafeCode(sessionCode);
    while (!code.isEmpty()) {
        const QString name = boardFieldsCandidate(dataFolder, code);
        if (QFileInfo(name).isFile())
            return name;
        code.chop(1);
    }
    const QString bare = boardFieldsCandidate(dataFolder, QString());
    if (QFileInfo(bare).isFile())
        return bare;
    return std::nullopt;
}

} // namespace

QString ScoreboardFieldsFile(const QString &dataFolder, const QString &sessionCode)
{
    return existingBoardFieldsFile(dataFolder, sessionCode).value_or(boardFieldsCandidate(dataFolder, QString()));
}

bool ScoreboardFieldsFileExists(const QString &dataFolder, const QString &sessionCode)
{
    return existingBoardFieldsFile(dataFolder, sessionCode).has_value();
}

std::optional<QStringList> ReadScoreboardFields(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxBoardFieldsFileBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(MaxBoardFieldsFileBytes + 1);
    if (bytes.size() > MaxBoardFieldsFileBytes || bytes.contains('\0'))
        return std::nullopt;
    const QString text = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the break that ends the last line starts no new one
    QStringList codes;
    for (qsizetype i = 0; i < lines.size() && codes.size() < MaxScoreboardColumns; ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        codes.append(line.isEmpty() ? u" "_s : line);
    }
    return codes;
}

bool WriteScoreboardFields(const QString &fileName, const QStringList &codes)
{
    return WriteRunningOrderFields(fileName, codes);
}

} // namespace vantrel
