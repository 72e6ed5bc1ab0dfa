#include "analysis/setup/setupdatabase.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace vantrel {

bool CustomQueryReadsRows(const QString &text)
{
    static const QRegularExpression firstWord(u"^[\\s(]*([A-Za-z]+)"_s);
    const QRegularExpressionMatch match = firstWord.match(text);
    if (!match.hasMatch())
        return false;
    const QString word = match.captured(1);
    for (const QString &query : {u"SELECT"_s, u"WITH"_s, u"VALUES"_s}) {
        if (word.compare(query, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString CustomQueryMessage(CustomQueryOutcome outcome)
{
    switch (outcome) {
    case CustomQueryOutcome::OpenFailed:
        return u"Error opening SQL Query. Please confirm Query."_s;
    case CustomQueryOutcome::ExecuteFailed:
        return u"Error executing SQL Query. Please confirm Query."_s;
    case CustomQueryOutcome::Rows:
    case CustomQueryOutcome::Executed:
        break;
    }
    return {};
}

QString CustomStatementChangedText(int64_t rows)
{
    return rows == 1 ? u"1 row changed."_s : QString::number(rows) + u" rows changed."_s;
}

QString CustomQueryReadOnlyText(const QString &reason)
{
    return u"Read only: "_s + reason + u'.';
}

QString RestoreStatusText(const QString &progressText)
{
    return QString(progressText).replace(u"\r\n"_s, u" - "_s);
}

} // namespace vantrel
