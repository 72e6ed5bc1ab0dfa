// The entry-list reader over an arbitrary class file. The first byte picks the file kind (the INI
// file, or the text file of "|" separated lines); car 7 of class GT then takes its entry from it,
// as a car met for the first time does.

#include "fuzzsupport.h"

#include "model/competitor.h"
#include "model/orders.h"
#include "store/entrylist.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    if (size < 1)
        return 0;
    fuzz::ensureApplication();
    const QDir folder(fuzz::scratchFolder());
    const bool ini = data[0] & 1;
    const QString written = folder.filePath(ini ? u"GT.ini"_s : u"GT.txt"_s);
    QFile::remove(folder.filePath(ini ? u"GT.txt"_s : u"GT.ini"_s));
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    file.close();

    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.DisplayNumber = u"7"_s;
    car.ClassName = u"GT"_s;
    try {
        LoadEntryListEntry(car, ArrayOfLeaders(), folder.path());
    } catch (const std::runtime_error &) {
        // a text file that cannot be read: reported to the caller, not a fault
    }
    if (car.Drivers.length() > MaxEntryDrivers)
        std::abort();
    return 0;
}
