#pragma once

#include <QString>

namespace vantrel::test {

// Folder with the test data of the running suite (tests/<area>/data).
QString dataDir();

} // namespace vantrel::test
