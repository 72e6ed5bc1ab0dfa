/*
 * Supplies the test data folder fixed at build time.
 */
#include "support/testsupport.h"

namespace vantrel::test {

QString dataDir()
{
#ifdef VANTREL_TEST_DATA_DIR
    return QStringLiteral(VANTREL_TEST_DATA_DIR);
#else
    // Null QString when the build defines no folder.
    return {};
#endif
}

} // namespace vantrel::test
