#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace vantrel {

// Cuts the fields of one feed record in place, as NextFieldAnsi does with the
// feed's field separator (a field that starts with a double quote ends at the
// first quote directly followed by the separator; without a further separator
// the rest is the field), but hands out views into the record instead of
// copies: a record's fields cost no allocation. The record must outlive the
// cursor and every view it gave. Used by the record handlers on the decoding
// thread.
class FeedFieldCursor
{
public:
    static constexpr char Separator = '\xA6';
    static constexpr char Quote = '"';

    explicit FeedFieldCursor(const QByteArray &record)
        : m_rest(record)
    { }

    // True when nothing is left to cut (the next field would be empty).
    bool atEnd() const { return m_rest.isEmpty(); }

    QByteArrayView next()
    {
        const char *const data = m_rest.data();
        const qsizetype size = m_rest.size();
        if (size == 0 || data[0] != Quote) {
            const void *at = size > 0 ? std::memchr(data, Separator, size_t(size)) : nullptr;
            if (!at) {
                const QByteArrayView field = m_rest;
                m_rest = {};
                return field;
            }
            const qsizetype end = static_cast<const char *>(at) - data;
            m_rest = m_rest.sliced(end + 1);
            return QByteArrayView(data, end);
        }
        // Quoted: the separator counts only after a quote that is not the opening one.
        for (qsizetype from = 2; from < size;) {
            const void *at = std::memchr(data + from, Separator, size_t(size - from));
            if (!at)
                break;
            const qsizetype sep = static_cast<const char *>(at) - data;
            if (data[sep - 1] == Quote) {
                m_rest = m_rest.sliced(sep + 1);
                return QByteArrayView(data + 1, sep - 2);
            }
            from = sep + 1;
        }
        // An unterminated quoted field loses a closing quote at the very end.
        QByteArrayView field = m_rest.sliced(1);
        m_rest = {};
        if (field.endsWith(Quote))
            field.chop(1);
        return field;
    }

    // The next field as a QByteArray that borrows the record's bytes (valid
    // as long as the record), for the readers that take a QByteArray.
    QByteArray nextBorrowed()
    {
        const QByteArrayView field = next();
        return QByteArray::fromRawData(field.data(), field.size());
    }

private:
    QByteArrayView m_rest;
};

} // namespace vantrel
