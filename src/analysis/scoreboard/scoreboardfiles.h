#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// The scoreboard's column files (".fields"): one column code per line, CR LF, Windows-1252,
// named after the live session code or its longest prefix that has a file. Any thread; the
// caller owns the folder.

// The column file of the session code in dataFolder: the code (made safe as a file name) and
// then ever shorter prefixes of it, the first with an existing file; the bare ".fields" when
// none exists. The name always stays inside dataFolder.
QString ScoreboardFieldsFile(const QString &dataFolder, const QString &sessionCode);

// Whether the naming rule finds an existing file for the code.
bool ScoreboardFieldsFileExists(const QString &dataFolder, const QString &sessionCode);

// The file's lines, at most MaxScoreboardColumns; an empty line reads as one blank. Read as
// UTF-8 when valid, else as Windows-1252. None when the file cannot be read or is no text file.
std::optional<QStringList> ReadScoreboardFields(const QString &fileName);

// Writes the codes one a line, replacing the file only when complete.
bool WriteScoreboardFields(const QString &fileName, const QStringList &codes);

} // namespace vantrel
