#pragma once

#include "platform/dynarray.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// One race-control announcement, held in memory only and indexed by its
// announcement number. Read and written under InputLock.
struct TAnnouncements
{
    int32_t Int0 = 0; // not set by the system
    double Time = 0; // date-time of the announcement
    QString Text8; // not set by the system
    QString Source;
    QString Text; // empty after a deletion
};
using ArrayOfAnnouncements = DynArray<TAnnouncements>;

} // namespace vantrel
