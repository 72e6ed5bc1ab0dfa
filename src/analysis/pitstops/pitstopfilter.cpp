/*
 * Reads a filter expression into a small tree and tests pit stop rows against it. The nested
 * parser descends recursively, one method per precedence level, and appends nodes to the filter it
 * was given; nodes refer to each other by index into that one vector. A failure travels up as
 * index -1 while the first message stays in the filter. Once parsed, the filter is just read:
 * matches starts at the root and evaluate follows the indices down. Without a root every row
 * passes.
 */
#include "analysis/pitstops/pitstopfilter.h"

using namespace Qt::StringLiterals;

namespace vantrel {

// Works for a single run over one text. It holds references to the text, the columns and the
// filter, so it must not outlive the call that made it. m_at is the shared cursor: each method
// starts reading there and leaves it behind what it consumed.
class PitStopFilter::Parser
{
public:
    Parser(const QString &text, const PitStopColumns &columns, PitStopFilter &filter)
        : m_text(text)
        , m_columns(columns)
        , m_filter(filter)
    {
    }

    void run()
    {
        skipBlanks();
        if (m_at >= m_text.size())
            return; // no condition: every row
        // OR binds loosest, then AND, then NOT, so "A = 1 OR B = 2 AND NOT C = 3" reads as A or (B
        // and (not C)).
        const int32_t root = orExpression();
        skipBlanks();
        // An expression can end early, as "Lap = 5 6" does after the 5; the rest must be an error,
        // not silently dropped. Positions in messages count from 1.
        if (root >= 0 && m_at < m_text.size())
            fail(u"unexpected text at %1"_s.arg(m_at + 1));
        if (m_filter.m_error.isEmpty())
            m_filter.m_root = root;
    }

private:
    // Hands out an index, not a pointer, because the vector may move its nodes as it grows.
    // Operands are added before the node that joins them.
    int32_t add(Node node)
    {
        m_filter.m_nodes.push_back(std::move(node));
        return int32_t(m_filter.m_nodes.size()) - 1;
    }

    // Keeps the first message, which is nearest to the cause. The -1 lets a caller fail and return
    // in one statement.
    int32_t fail(const QString &why)
    {
        if (m_filter.m_error.isEmpty())
            m_filter.m_error = why;
        return -1;
    }

    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at).isSpace())
            ++m_at;
    }

    // A keyword as a whole word, any letter case.
    bool keyword(QStringView word)
    {
        skipBlanks();
        const qsizetype end = m_at + word.size();
        if (end > m_text.size()
            || QStringView(m_text).mid(m_at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // The character after the word decides: "ORDER" is not OR, while "NOT(" is NOT. The cursor
        // moves past the word on a match alone, so the same text can still be read as something
        // else.
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == u'_'))
            return false;
        m_at = end;
        return true;
    }

    // Either operand may have failed already; its message is recorded, so just the -1 is passed
    // on.
    int32_t binary(Kind kind, int32_t left, int32_t right)
    {
        if (left < 0 || right < 0)
            return -1;
        Node node;
        node.kind = kind;
        node.left = left;
        node.right = right;
        return add(node);
    }

    int32_t orExpression()
    {
        int32_t left = andExpression();
        // Looping makes equal operators group from the left: "a OR b OR c" becomes (a OR b) OR c.
        // A failed left side ends the loop.
        while (left >= 0 && keyword(u"OR"))
            left = binary(Kind::Or, left, andExpression());
        return left;
    }

    int32_t andExpression()
    {
        int32_t left = unary();
        while (left >= 0 && keyword(u"AND"))
            left = binary(Kind::And, left, unary());
        return left;
    }

    int32_t unary()
    {
        // NOT takes the next comparison or parenthesis alone, and may be repeated. As it is tried
        // before a field name, a field called "Not" has to be written in brackets.
        if (keyword(u"NOT")) {
            const int32_t operand = unary();
            if (operand < 0)
                return -1;
            Node node;
            node.kind = Kind::Not;
            node.left = operand;
            return add(node);
        }
        skipBlanks();
        if (m_at < m_text.size() && m_text.at(m_at) == u'(') {
            ++m_at;
            const int32_t inner = orExpression();
            skipBlanks();
            if (inner < 0)
                return -1;
            if (m_at >= m_text.size() || m_text.at(m_at) != u')')
                return fail(u"missing ) at %1"_s.arg(m_at + 1));
            ++m_at;
            return inner;
        }
        return comparison();
    }

    int32_t comparison()
    {
        skipBlanks();
        const qsizetype start = m_at;
        QString name;
        // Inside brackets everything up to the next ] belongs to the name, including blanks and
        // signs.
        if (m_at < m_text.size() && m_text.at(m_at) == u'[') {
            const qsizetype close = m_text.indexOf(u']', m_at + 1);
            if (close < 0)
                return fail(u"missing ] at %1"_s.arg(m_at + 1));
            name = m_text.mid(m_at + 1, close - m_at - 1);
            m_at = close + 1;
        } else {
            // A sign counts as part of the name after its first character, so "Pit-1" and "IN-S1"
            // are single names and not subtractions.
            while (m_at < m_text.size()
                && (m_text.at(m_at).isLetterOrNumber() || m_text.at(m_at) == u'_'
                    || (m_at > start && (m_text.at(m_at) == u'-' || m_text.at(m_at) == u'+'))))
                ++m_at;
            name = m_text.mid(start, m_at - start);
        }
        if (name.isEmpty() || name.at(0).isDigit())
            return fail(u"expected a field name at %1"_s.arg(start + 1));
        Node node;
        node.field = m_columns.fieldIndex(name);
        // The field's own name wins; titles are tried, in any letter case, when no field matches,
        // and the first equal title is taken.
        for (int32_t i = 0; node.field < 0 && i < m_columns.titles.size(); ++i) {
            if (m_columns.titles.at(i).compare(name, Qt::CaseInsensitive) == 0)
                node.field = i;
        }
        if (node.field < 0)
            return fail(u"unknown field %1"_s.arg(name));

        skipBlanks();
        // The two-character symbols must come first: with "<" ahead, "<=" would match as less-than
        // and leave "=" to be read as the value.
        static const std::pair<const char16_t *, Op> Operators[] = {{u"<>", Op::Ne},
            {u"<=", Op::Le}, {u">=", Op::Ge}, {u"=", Op::Eq}, {u"<", Op::Lt}, {u">", Op::Gt}};
        bool found = false;
        for (const auto &[text, op] : Operators) {
            const QStringView symbol(text);
            if (QStringView(m_text).mid(m_at).startsWith(symbol)) {
                node.op = op;
                m_at += symbol.size();
                found = true;
                break;
            }
        }
        if (!found)
            return fail(u"expected a comparison at %1"_s.arg(m_at + 1));
        return literal(node) ? add(node) : -1;
    }

    bool literal(Node &node)
    {
        skipBlanks();
        if (m_at < m_text.size() && m_text.at(m_at) == u'\'') {
            QString value;
            for (++m_at; m_at < m_text.size(); ++m_at) {
                if (m_text.at(m_at) == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A
                    // single one ends the text.
                    if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == u'\'') {
                        value += u'\'';
                        ++m_at;
                        continue;
                    }
                    ++m_at;
                    node.text = value;
                    return true;
                }
                value += m_text.at(m_at);
            }
            fail(u"missing ' at %1"_s.arg(m_at + 1));
            return false;
        }
        const qsizetype start = m_at;
        if (m_at < m_text.size() && (m_text.at(m_at) == u'-' || m_text.at(m_at) == u'+'))
            ++m_at;
        while (m_at < m_text.size() && (m_text.at(m_at).isDigit() || m_text.at(m_at) == u'.'))
            ++m_at;
        bool ok = false;
        // The conversion judges the collected characters, so a lone sign, "1.2.3" or nothing at
        // all fails here. The decimal sign is a point whatever the user's locale.
        node.number = m_text.mid(start, m_at - start).toDouble(&ok);
        if (!ok) {
            fail(u"expected a value at %1"_s.arg(start + 1));
            return false;
        }
        node.isNumber = true;
        return true;
    }

    const QString &m_text;
    const PitStopColumns &m_columns;
    PitStopFilter &m_filter;
    qsizetype m_at = 0;
};

PitStopFilter PitStopFilter::parse(const QString &text, const PitStopColumns &columns)
{
    PitStopFilter filter;
    Parser(text, columns, filter).run();
    // Nodes read before the error are dropped with the root, so half an expression can never
    // filter rows.
    if (!filter.valid()) {
        filter.m_nodes.clear();
        filter.m_root = -1;
    }
    return filter;
}

// If the columns have no Flag field, the filter is not valid and so hides no stops.
PitStopFilter PitStopFilter::greenOnly(const PitStopColumns &columns)
{
    return parse(u"Flag = 'G'"_s, columns);
}

bool PitStopFilter::matches(const PitStopRow &row) const
{
    return m_root < 0 || evaluate(m_root, row);
}

bool PitStopFilter::evaluate(int32_t index, const PitStopRow &row) const
{
    const Node &node = m_nodes[size_t(index)];
    switch (node.kind) {
    case Kind::And:
        return evaluate(node.left, row) && evaluate(node.right, row);
    case Kind::Or:
        return evaluate(node.left, row) || evaluate(node.right, row);
    case Kind::Not:
        return !evaluate(node.left, row);
    case Kind::Compare:
        break;
    }
    // An empty field fails <> as well, so "Lap <> 5" leaves out a row without a lap, while "NOT
    // Lap = 5" lets it through.
    const QVariant value = row.value(node.field);
    if (value.isNull())
        return false;
    int order = 0;
    bool numeric = false;
    // The literal decides how to compare. Against a number, a stored text such as "012" counts as
    // 12; against a quoted text the comparison goes by characters and letter case, so '10' comes
    // before '9'.
    const double number = value.toString().trimmed().toDouble(&numeric);
    if (node.isNumber && numeric) {
        order = number < node.number ? -1 : (number > node.number ? 1 : 0);
    } else if (node.isNumber) {
        return false; // a text that is no number is neither equal to nor beside a number
    } else {
        order = value.toString().compare(node.text);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    switch (node.op) {
    case Op::Eq:
        return order == 0;
    case Op::Ne:
        return order != 0;
    case Op::Lt:
        return order < 0;
    case Op::Le:
        return order <= 0;
    case Op::Gt:
        return order > 0;
    case Op::Ge:
        return order >= 0;
    }
    return false;
}

} // namespace vantrel
