/*
 * Classes and words the outcome of a custom SQL statement, and turns text typed into a grid cell
 * into the value its column stores. The functions share no state and need no order of calls.
 * UserCellValue tests the declared type in a fixed order and has three kinds of result: a value, a
 * null QVariant for "no value", or nullopt with error filled in.
 */
#include "analysis/setup/setupdatabase.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>

using namespace Qt::StringLiterals;

namespace vantrel {

bool CustomQueryReadsRows(const QString &text)
{
    // Leading spaces and opening parentheses are skipped, so "(select 1)" still yields "select".
    // Text that then starts with no letter, such as a SQL comment, has no match and counts as not
    // reading rows.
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

std::optional<QVariant> UserCellValue(
    const QString &column, const QString &declaredType, const QVariant &typed, QString &error)
{
    if (typed.isNull() || typed.typeId() != QMetaType::QString)
        return typed;
    const QString type = declaredType.toUpper();
    const QString text = typed.toString();
    // The width step below relies on ok still being false when the type names no width; the text
    // then passes uncut.
    bool ok = false;
    // MEMO is the program's own long text, whatever SQLite makes of the name.
    const bool textual = type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s)
        || type.contains(u"TEXT"_s) || type.contains(u"MEMO"_s) || type.isEmpty()
        || type.contains(u"BLOB"_s);
    if (!textual && text.trimmed().isEmpty())
        return QVariant(); // no number typed: no value
    // SQLite's affinity rules, in their order.
    if (type.contains(u"INT"_s)) {
        // INT is tested before the text and real names, so FLOATING POINT, which contains INT,
        // takes whole numbers only.
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (ok)
            return number;
        error = u"%1 takes whole numbers only: \"%2\" is not one."_s.arg(column, text.left(40));
        return std::nullopt;
    }
    if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s)
        || type.contains(u"MEMO"_s)) {
        static const QRegularExpression width(u"\\(\\s*(\\d+)\\s*\\)"_s);
        const QRegularExpressionMatch found = width.match(type);
        // VARCHAR(5) cuts "abcdefg" to "abcde". A width too large for int fails toInt and cuts
        // nothing.
        const int size = found.hasMatch() ? found.captured(1).toInt(&ok) : 0;
        return ok && size > 0 && text.size() > size ? QVariant(text.left(size)) : typed;
    }
    if (textual)
        return typed;
    const bool real
        = type.contains(u"REAL"_s) || type.contains(u"FLOA"_s) || type.contains(u"DOUB"_s);
    if (!real) {
        // NUMERIC keeps "12" as the integer 12 and "12.5" as a double; REAL skips this step and
        // stores 12.0.
        const qlonglong whole = text.trimmed().toLongLong(&ok);
        if (ok)
            return whole; // a numeric column keeps a whole number as one
    }
    const double number = text.trimmed().toDouble(&ok);
    if (ok)
        return number;
    error = u"%1 takes numbers only: \"%2\" is not one."_s.arg(column, text.left(40));
    return std::nullopt;
}

QString RestoreStatusText(const QString &progressText)
{
    return QString(progressText).replace(u"\r\n"_s, u" - "_s);
}

} // namespace vantrel
