#pragma once

#include <zip.h>

#include <memory>

namespace vantrel {

// Owning handles for libzip objects, for the code that links libzip itself. An archive handle
// discards: whoever wants the archive written calls zip_close and then releases the handle.

struct ZipArchiveDiscard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchiveHandle = std::unique_ptr<zip_t, ZipArchiveDiscard>;

struct ZipEntryClose
{
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};
using ZipEntryHandle = std::unique_ptr<zip_file_t, ZipEntryClose>;

} // namespace vantrel
