#include "analysis/scoreboard/scoreboardfiles.h"

#include "analysis/runningorder/runningordertitles.h"
#include "analysis/scoreboard/scoreboardcolumns.h"
#include "common/textfilelines.h"
#include "common/textutils.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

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

std::optional<QString> existingBoardFieldsFile(
    const QString &dataFolder, const QString &sessionCode)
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
    return existingBoardFieldsFile(dataFolder, sessionCode)
        .value_or(boardFieldsCandidate(dataFolder, QString()));
}

bool ScoreboardFieldsFileExists(const QString &dataFolder, const QString &sessionCode)
{
    return existingBoardFieldsFile(dataFolder, sessionCode).has_value();
}

std::optional<QStringList> ReadScoreboardFields(const QString &fileName)
{
    std::optional<QStringList> codes
        = ReadBoundedTextLines(fileName, MaxFieldsFileBytes, MaxScoreboardColumns);
    if (!codes)
        return std::nullopt;
    for (QString &code : *codes) {
        if (code.isEmpty())
            code = u" "_s;
    }
    return codes;
}

bool WriteScoreboardFields(const QString &fileName, const QStringList &codes)
{
    return WriteRunningOrderFields(fileName, codes);
}

} // namespace vantrel
