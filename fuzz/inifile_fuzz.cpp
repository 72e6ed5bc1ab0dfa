// The settings-file reader over arbitrary bytes: decoding (UTF-8, UTF-16 with a byte-order mark,
// Windows-1252), parsing, lookups, and the text written back. Writing what was read and reading
// it again must give the same file: a settings file does not drift with each save.

#include "fuzzsupport.h"

#include "platform/inifile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    IniFile ini;
    ini.setText(IniFile::decodeText(bytes));
    for (const QString &section : ini.readSections()) {
        const QStringList keys = ini.readSection(section);
        for (const QString &key : keys) {
            ini.readString(section, key, QString());
            ini.readInteger(section, key, 0);
            ini.readInt64(section, key, 0);
            ini.readFloat(section, key, 0.0);
            ini.readDateTime(section, key, 0.0);
            ini.readBool(section, key, false);
        }
        ini.readSectionValues(section);
    }

    const QString written = ini.text();
    IniFile reread;
    reread.setText(written);
    if (reread.text() != written) {
        std::fprintf(stderr, "the written text reads back differently\n");
        std::abort();
    }
    return 0;
}
