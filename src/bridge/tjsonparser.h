#pragma once

#include "bridge/tjson.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

// Turns JSON text into a TJson tree that the caller owns. One parser per thread; it may parse
// any number of texts one after another, each afresh. Every error is an EJsonError "Error at
// <row>, <column>: <text>", and a failed parse leaves nothing allocated. Beyond JSON it accepts
// control characters inside strings and keeps repeated member names; it refuses comments,
// trailing commas, NaN and the like. Numbers are read correctly rounded; a value beyond the
// double range becomes an infinity, one below it zero.

namespace vantrel {

class TJsonParser
{
public:
    // Deeper arrays and objects fail with "Nesting too deep" at the bracket that exceeds it.
    static constexpr int MaxDepth = 512;

    TJsonParser();

    // Positions, rows and columns count UTF-16 code units.
    TJsonPtr Parse(const QString &Text);
    // Skips a UTF-8 byte-order mark; malformed sequences become U+FFFD.
    TJsonPtr ParseUtf8(const QByteArray &Utf8);
    // From the stream's position to its end.
    TJsonPtr ParseUtf8(QIODevice &Stream);
    TJsonPtr ParseUtf8File(const QString &FileName);
    // 8-bit text in Windows-1252, the feed's code page; no byte-order mark is looked for.
    TJsonPtr ParseAnsi(const QByteArray &Ansi);
    TJsonPtr ParseAnsi(QIODevice &Stream);
    TJsonPtr ParseAnsiFile(const QString &FileName);

private:
    [[noreturn]] void raiseAt(qsizetype position, const QString &text);
    void rowAndColumn(qsizetype position);
    bool atEnd() const { return m_position >= m_text.size(); }
    QChar current() const { return m_text.at(m_position); }
    void skipWhitespace();
    TJsonPtr parseValue();
    TJsonPtr parseWord();
    TJsonPtr parseNumber();
    void parseString();
    TJsonPtr parseArray();
    TJsonPtr parseObject();
    void expect(char16_t c);
    void enter();

    QString m_text;
    // The position (from 0) whose row and column are cached, -1 when none is.
    qsizetype m_lastPosition = -1;
    int32_t m_lastRow = 1;
    int32_t m_lastColumn = 1;
    qsizetype m_position = 0; // of the current character, from 0
    int m_depth = 0;
    QString m_stringBuilder; // the characters of the string being read
};

} // namespace vantrel
