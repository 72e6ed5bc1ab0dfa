#pragma once

#include <QString>

namespace vantrel::test {

// Folder with the test data of the running suite (tests/<area>/data). Inline, so
// the folder is the one the including suite was built with.
inline QString dataDir()
{
#ifdef VANTREL_TEST_DATA_DIR
    return QStringLiteral(VANTREL_TEST_DATA_DIR);
#else
    return {};
#endif
}

} // namespace vantrel::test
