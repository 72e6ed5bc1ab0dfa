#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

// A settings file held in memory: sections and keys are found without regard to
// case and keep the order in which they were read or added; values stay as
// written. Reads never touch the disk; updateFile() (or write-through mode)
// stores the whole file. Not thread-safe: one owner, one thread.
//
// Reads with a name the format cannot hold return the default; writes with such
// a name or value change nothing and return false. Nothing here throws.
class IniFile
{
public:
    IniFile();
    // Loads the file when it exists; a missing or unreadable file is an empty INI.
    explicit IniFile(const QString &fileName);
    virtual ~IniFile();

    IniFile(const IniFile &) = default;
    IniFile &operator=(const IniFile &) = default;
    IniFile(IniFile &&) noexcept = default;
    IniFile &operator=(IniFile &&) noexcept = default;

    QString fileName() const { return m_fileName; }
    // Only names the file that updateFile() writes; nothing is reloaded.
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Write-through: every successful write, erase or delete also calls
    // updateFile(), and reports false when that fails (the change stays in memory).
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on) { m_autoSave = on; }

    QString readString(const QString &section, const QString &ident,
                       const QString &defaultValue) const;
    bool writeString(const QString &section, const QString &ident, const QString &value);

    // Decimal, or hexadecimal after "$" or "0x" (hex wraps to the signed width,
    // so "$FFFFFFFF" is -1); anything else gives the default.
    int32_t readInteger(const QString &section, const QString &ident, int32_t defaultValue) const;
    bool writeInteger(const QString &section, const QString &ident, int32_t value);
    int64_t readInt64(const QString &section, const QString &ident, int64_t defaultValue) const;
    bool writeInt64(const QString &section, const QString &ident, int64_t value);

    // An integer value; non-zero is true. Written as "1" or "0".
    bool readBool(const QString &section, const QString &ident, bool defaultValue) const;
    bool writeBool(const QString &section, const QString &ident, bool value);

    // Always with "." whatever the locale; non-finite values are neither read nor
    // written (a read gives the default, a write returns false).
    double readFloat(const QString &section, const QString &ident, double defaultValue) const;
    bool writeFloat(const QString &section, const QString &ident, double value);

    // A date-time as days since 1899-12-30, stored like a float.
    double readDateTime(const QString &section, const QString &ident, double defaultValue) const;
    bool writeDateTime(const QString &section, const QString &ident, double value);

    QStringList readSections() const;
    // Key names of a section, in order; a duplicate key is listed once.
    QStringList readSection(const QString &section) const;
    // "key=value" lines of a section, in order; duplicates show their first value.
    QStringList readSectionValues(const QString &section) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &ident) const;

    // True when something was removed (and, in write-through mode, saved).
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &ident);

    // Empties the INI in memory only; nothing is saved, even in write-through mode.
    void clear();

    // The whole file as updateFile() writes it, lines ended by "\n".
    QString text() const;
    // Replaces the contents (in memory only) by the parsed text.
    void setText(const QString &text);
    // Settings files come as UTF-8, UTF-16 with a byte-order mark, or older
    // Windows-1252 files; this turns their bytes into text the same way a load does.
    static QString decodeText(const QByteArray &bytes);

    // Writes UTF-8 without a byte-order mark through a temporary file that replaces
    // the old one only when complete; missing parent folders are created.
    bool updateFile();
    QString errorString() const { return m_errorString; }

    static bool isValidSectionName(const QString &section);
    static bool isValidKeyName(const QString &ident);
    static bool isValidValue(const QString &value);

private:
    struct Line
    {
        QString key;   // empty for a line that is not an entry
        QString value; // entry value, or the whole line when not an entry
        bool isEntry = false;
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
        QHash<QString, qsizetype> keyIndex; // folded key -> first entry line
    };

    const Line *findEntry(const QString &section, const QString &ident) const;
    Section *findSection(const QString &section);
    const Section *findSection(const QString &section) const;
    Section &addSection(const QString &name);
    void rebuildSectionIndex();
    static void rebuildKeyIndex(Section &section);
    bool changed();
    void load();

    QString m_fileName;
    QString m_errorString;
    bool m_autoSave = false;
    QStringList m_preamble; // lines before the first section, kept as they were
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> index in m_sections
};

} // namespace vantrel
