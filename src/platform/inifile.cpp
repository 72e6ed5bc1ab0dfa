/*
 * Keeps an INI text in memory as a preamble plus an ordered list of sections, with lookup tables
 * from folded names to positions. load() takes the file's bytes through decodeText() and
 * setText(), and the typed readers find a line with findEntry() and parse its string, falling back
 * to the caller's default. The typed writers end in writeString(), which changes the lines in
 * memory and then has changed() save them if auto-saving is on. Because the tables hold positions,
 * code that removes lines or sections must rebuild them before the next lookup.
 */
#include "platform/inifile.h"
#include "platform/hexdigit.h"

#include "platform/win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Both lookup tables are keyed by this form, so "Car" and "CAR" find the same item while the
// stored names keep their own spelling.
QString fold(const QString &name)
{
    return name.toCaseFolded();
}

bool isCommentLine(QStringView line)
{
    return line.startsWith(u';') || line.startsWith(u'#');
}


// Decimal within the signed range, or hexadecimal ("$1F", "0x1F") of at most the
// type's width, which wraps into the signed range as the old settings files expect
// ("$FFFFFFFF" is -1 for 32 bits). A sign may come first.
template<typename T>
std::optional<T> parseInteger(QStringView text)
{
    using U = std::make_unsigned_t<T>;
    text = text.trimmed();
    bool negative = false;
    // One sign is taken at most, and blanks after it are not skipped, so "--5" and "- 5" are both
    // rejected at the digit loop.
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    bool hex = false;
    if (text.startsWith(u'$')) {
        hex = true;
        // A bare "0x" is too short for this branch and then fails as a decimal at the "x".
        text = text.mid(1);
    } else if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        hex = true;
        text = text.mid(2);
    }
    // A lone sign or "$" leaves nothing here and counts as unreadable, not as zero.
    if (text.isEmpty())
        return std::nullopt;

    U magnitude = 0;
    if (hex) {
        for (const QChar c : text) {
            const int d = hexDigitValue(c.unicode());
            // The top four bits must be free before the shift. For 32 bits, "$FFFFFFFF" has
            // 0x0FFFFFFF before its eighth digit and passes; a ninth digit would be refused.
            // Leading zeros do not count towards the width.
            if (d < 0 || magnitude > (std::numeric_limits<U>::max() >> 4))
                return std::nullopt;
            magnitude = static_cast<U>((magnitude << 4) | static_cast<U>(d));
        }
    } else {
        // The negative range reaches one further than the positive one, so "-2147483648" is
        // accepted for 32 bits while "2147483648" is not.
        const U limit = negative ? U(std::numeric_limits<T>::max()) + 1
                                 : U(std::numeric_limits<T>::max());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9')
                return std::nullopt;
            const U d = u - u'0';
            // Tests for overflow before multiplying. With limit 2147483647 and magnitude
            // 214748364, a last digit 7 gives (limit - 7) / 10 = 214748364 and passes, while 8
            // gives 214748363 and is refused.
            if (magnitude > (limit - d) / 10)
                return std::nullopt;
            magnitude = static_cast<U>(magnitude * 10 + d);
        }
    }
    // Unsigned negation and the conversion to T wrap modulo 2^n.
    return static_cast<T>(negative ? static_cast<U>(U(0) - magnitude) : magnitude);
}

std::optional<double> parseFloat(QStringView text)
{
    bool ok = false;
    // QStringView::toDouble always reads the C form and never takes group separators.
    const double value = text.trimmed().toDouble(&ok);
    // Infinities and NaN count as unreadable, so the caller gets its default instead.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString floatText(double value)
{
    // The shortest digits that read back as exactly the same double, in a form that does not
    // depend on the locale.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

IniFile::~IniFile() = default;

bool IniFile::isValidSectionName(const QString &section)
{
    // The reader trims names, so blanks at either end would not come back.
    return !section.contains(u'[') && !section.contains(u']') && !section.contains(u'\r')
           && !section.contains(u'\n') && section.trimmed().size() == section.size();
}

bool IniFile::isValidKeyName(const QString &ident)
{
    // A bracket could turn the entry into a header: key "[a" with value "b]" would be written as
    // "[a=b]", which setText() takes for a section. A leading ";" or "#" would make it a comment,
    // and an "=" would move the split between key and value.
    return !ident.isEmpty() && !ident.contains(u'=') && !ident.contains(u'[')
           && !ident.contains(u']') && !ident.contains(u'\r') && !ident.contains(u'\n')
           && !isCommentLine(ident) && ident.trimmed().size() == ident.size();
}

bool IniFile::isValidValue(const QString &value)
{
    // A line break would end the value early and make its rest a line of its own on the next load.
    return !value.contains(u'\r') && !value.contains(u'\n');
}

// The returned pointer goes straight into m_sections, so it must not be kept across a call that
// adds or erases sections.
const IniFile::Section *IniFile::findSection(const QString &section) const
{
    // A missing file is the common case for the optional settings files read per car and per
    // track record: no name to fold.
    if (m_sections.empty() || !isValidSectionName(section))
        return nullptr;
    const auto it = m_sectionIndex.constFind(fold(section));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[static_cast<size_t>(*it)];
}

IniFile::Section *IniFile::findSection(const QString &section)
{
    // The cast is sound because this overload runs on a non-const object; the lookup itself is
    // written once, in the const version.
    return const_cast<Section *>(std::as_const(*this).findSection(section));
}

const IniFile::Line *IniFile::findEntry(const QString &section, const QString &ident) const
{
    if (m_sections.empty() || !isValidKeyName(ident))
        return nullptr;
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keyIndex.constFind(fold(ident));
    return it == s->keyIndex.cend() ? nullptr : &s->lines[static_cast<size_t>(*it)];
}

IniFile::Section &IniFile::addSection(const QString &name)
{
    // The position is taken before the push, when the size equals the index the new section will
    // get. Callers look the name up first, so a name is not added twice.
    m_sectionIndex.insert(fold(name), static_cast<qsizetype>(m_sections.size()));
    m_sections.push_back(Section{name, {}, {}});
    return m_sections.back();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(fold(m_sections[i].name), static_cast<qsizetype>(i));
}

void IniFile::rebuildKeyIndex(Section &section)
{
    section.keyIndex.clear();
    for (size_t i = 0; i < section.lines.size(); ++i) {
        const Line &line = section.lines[i];
        if (line.isEntry)
            section.keyIndex.insert(fold(line.key), static_cast<qsizetype>(i)); // keeps the first
    }
}

bool IniFile::changed()
{
    // With auto-saving on, false means that the save failed; the change in memory stays and
    // errorString holds the reason.
    return m_autoSave ? updateFile() : true;
}

QString IniFile::readString(const QString &section, const QString &ident,
                            const QString &defaultValue) const
{
    const Line *line = findEntry(section, ident);
    return line ? line->value : defaultValue;
}

bool IniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    // All three checks come before anything is touched, so a refused write leaves no empty section
    // behind.
    if (!isValidSectionName(section) || !isValidKeyName(ident) || !isValidValue(value))
        return false;
    Section *s = findSection(section);
    if (!s)
        s = &addSection(section);
    const QString key = fold(ident);
    const auto it = s->keyIndex.constFind(key);
    if (it != s->keyIndex.cend()) {
        // The value alone is replaced: the line keeps its place and the spelling of its key.
        s->lines[static_cast<size_t>(*it)].value = value;
    } else {
        // The index entry goes in first because the line count before the push is the new line's
        // position.
        s->keyIndex.insert(key, static_cast<qsizetype>(s->lines.size()));
        s->lines.push_back(Line{ident, value, true});
    }
    return changed();
}

int32_t IniFile::readInteger(const QString &section, const QString &ident,
                             int32_t defaultValue) const
{
    const Line *line = findEntry(section, ident);
    // Text that is no number or does not fit gives the default and is never cut down: "5000000000"
    // yields defaultValue here but is read in full by readInt64().
    return line ? parseInteger<int32_t>(line->value).value_or(defaultValue) : defaultValue;
}

bool IniFile::writeInteger(const QString &section, const QString &ident, int32_t value)
{
    return writeString(section, ident, QString::number(value));
}

int64_t IniFile::readInt64(const QString &section, const QString &ident,
                           int64_t defaultValue) const
{
    const Line *line = findEntry(section, ident);
    return line ? parseInteger<int64_t>(line->value).value_or(defaultValue) : defaultValue;
}

bool IniFile::writeInt64(const QString &section, const QString &ident, int64_t value)
{
    return writeString(section, ident, QString::number(value));
}

bool IniFile::readBool(const QString &section, const QString &ident, bool defaultValue) const
{
    // Any non-zero integer is true. Words such as "true" are not integers and so give the default.
    return readInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeBool(const QString &section, const QString &ident, bool value)
{
    return writeString(section, ident, value ? u"1"_s : u"0"_s);
}

double IniFile::readFloat(const QString &section, const QString &ident, double defaultValue) const
{
    const Line *line = findEntry(section, ident);
    return line ? parseFloat(line->value).value_or(defaultValue) : defaultValue;
}

bool IniFile::writeFloat(const QString &section, const QString &ident, double value)
{
    // readFloat() would not accept such a value back, so it is refused before the stored one is
    // overwritten.
    if (!std::isfinite(value))
        return false;
    return writeString(section, ident, floatText(value));
}

double IniFile::readDateTime(const QString &section, const QString &ident,
                             double defaultValue) const
{
    // A date and time is stored as a plain floating-point number, with no conversion in either
    // direction.
    return readFloat(section, ident, defaultValue);
}

bool IniFile::writeDateTime(const QString &section, const QString &ident, double value)
{
    return writeFloat(section, ident, value);
}

QStringList IniFile::readSections() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_sections.size()));
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        for (size_t i = 0; i < s->lines.size(); ++i) {
            const Line &line = s->lines[i];
            // A repeated key has several lines but one index entry; listing just the indexed line
            // shows the key once, and shows the line that readString() would use.
            if (line.isEntry && s->keyIndex.value(fold(line.key)) == static_cast<qsizetype>(i))
                keys.append(line.key);
        }
    }
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList values;
    if (const Section *s = findSection(section)) {
        for (size_t i = 0; i < s->lines.size(); ++i) {
            const Line &line = s->lines[i];
            if (line.isEntry && s->keyIndex.value(fold(line.key)) == static_cast<qsizetype>(i))
                values.append(line.key + u'=' + line.value);
        }
    }
    return values;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &ident) const
{
    return findEntry(section, ident) != nullptr;
}

bool IniFile::eraseSection(const QString &section)
{
    const Section *s = findSection(section);
    if (!s)
        return false;
    // The pointer's distance from the start of the storage is the section's position. The sections
    // behind it move down by one, hence the rebuild of the index.
    m_sections.erase(m_sections.begin() + (s - m_sections.data()));
    rebuildSectionIndex();
    return changed();
}

bool IniFile::deleteKey(const QString &section, const QString &ident)
{
    // Also proves that the section exists, so the pointer fetched next needs no null check.
    if (!findEntry(section, ident))
        return false;
    Section *s = findSection(section);
    const QString key = fold(ident);
    // Every copy goes, or a later duplicate would take the deleted key's place.
    std::erase_if(s->lines, [&key](const Line &line) {
        return line.isEntry && fold(line.key) == key;
    });
    // Removing lines shifts those behind them, so the old positions would point at the wrong
    // lines.
    rebuildKeyIndex(*s);
    return changed();
}

void IniFile::clear()
{
    // Affects memory alone: nothing is saved here, even with auto-saving on, and the file name
    // stays set.
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
}

QString IniFile::text() const
{
    QString out;
    for (const QString &line : m_preamble) {
        out += line;
        out += u'\n';
    }
    for (const Section &s : m_sections) {
        // A blank line parts a section from what precedes it, with none at the top of the text.
        // Sections A (x=1) and B come out as "[A]", "x=1", a blank line, "[B]". setText() drops
        // blank lines, so they do not pile up over repeated saves.
        if (!out.isEmpty())
            out += u'\n';
        out += u'[';
        out += s.name;
        out += u"]\n";
        for (const Line &line : s.lines) {
            // Lines that are not entries have an empty key and hold their whole text in value, so
            // they are written without "=".
            if (line.isEntry) {
                out += line.key;
                out += u'=';
            }
            out += line.value;
            out += u'\n';
        }
    }
    return out;
}

void IniFile::setText(const QString &text)
{
    clear();
    // The section that receives the lines. Adding a section may move the others in memory, so the
    // pointer is set anew at each header and not used across addSection().
    Section *current = nullptr;
    auto takeLine = [this, &current](QStringView raw) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            return;
        // Headers are recognised before entries, so "[a=b]" is a section named "a=b".
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.sliced(1, line.size() - 2).trimmed().toString();
            // A repeated header continues the section read before.
            const auto it = m_sectionIndex.constFind(fold(name));
            current = it != m_sectionIndex.cend() ? &m_sections[static_cast<size_t>(*it)]
                                                  : &addSection(name);
            return;
        }
        if (!current) {
            // Lines ahead of the first header belong to no section; text() writes them back first,
            // and no reader sees them, even if they look like entries.
            m_preamble.append(line.toString());
            return;
        }
        const qsizetype eq = line.indexOf(u'=');
        // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c". A line that
        // starts with "=" has no key and is kept as plain text.
        if (!isCommentLine(line) && eq > 0) {
            const QString key = line.first(eq).trimmed().toString();
            if (isValidKeyName(key)) {
                const QString folded = fold(key);
                // The first of several equal keys is the one that is read. Later copies stay in
                // the lines and are written back, but are not indexed.
                if (!current->keyIndex.contains(folded))
                    current->keyIndex.insert(folded,
                                             static_cast<qsizetype>(current->lines.size()));
                // Blanks after the "=" stay in the value: "a = 5" stores " 5". The number parsers
                // trim it themselves, while readString() returns it as it is.
                current->lines.push_back(Line{key, line.sliced(eq + 1).toString(), true});
                return;
            }
        }
        // Comments and lines no reader can reach are kept as they were.
        current->lines.push_back(Line{QString(), line.toString(), false});
    };

    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'\n' && c != u'\r')
            continue;
        takeLine(all.sliced(start, i - start));
        // CR, LF and CRLF each end one line; the LF of a pair is skipped so that it does not count
        // as a second break.
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a line break.
    if (start < all.size())
        takeLine(all.sliced(start));
}

QString IniFile::decodeText(const QByteArray &bytes)
{
    // A byte order mark decides the encoding and is cut off before decoding, or it would become
    // part of the first line.
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    // The body is judged as a whole: one byte sequence that is not valid UTF-8 makes all of it
    // Windows-1252.
    return isValidUtf8(body) ? QString::fromUtf8(body) : decodeWindows1252(body);
}

void IniFile::load()
{
    clear();
    m_errorString.clear();
    // A missing file is not an error: the object is just empty and errorString stays clear. A file
    // that exists but cannot be opened sets it.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = file.errorString();
        return;
    }
    setText(decodeText(file.readAll()));
}

bool IniFile::updateFile()
{
    if (m_fileName.isEmpty()) {
        m_errorString = u"No file name"_s;
        return false;
    }
    const QDir folder = QFileInfo(m_fileName).absoluteDir();
    if (!folder.exists() && !folder.mkpath(u"."_s)) {
        m_errorString = u"Cannot create folder %1"_s.arg(QDir::toNativeSeparators(folder.path()));
        return false;
    }
    // The old file stays in place until the new one is complete.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorString = file.errorString();
        return false;
    }
    // Saved as UTF-8 without a byte order mark, whatever encoding was read, and with "\n" line
    // ends because the file is not opened in text mode.
    const QByteArray bytes = text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        m_errorString = file.errorString();
        file.cancelWriting();
        return false;
    }
    // Until this call succeeds the target file is unchanged, so a failure here must be reported as
    // a failed save.
    if (!file.commit()) {
        m_errorString = file.errorString();
        return false;
    }
    m_errorString.clear();
    return true;
}

} // namespace vantrel
