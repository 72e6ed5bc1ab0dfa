#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef VANTREL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    // Offscreen Qt complains once without a private runtime folder.
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    // The test locations of the config, data and cache folders lie under the home folder: a home
    // of its own keeps test programs that run at the same time out of each other's settings.
    QTemporaryDir homeDir;
    qputenv("HOME", homeDir.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Gadrel"));
    TestApplication::setApplicationName(QStringLiteral("VantrelTests"));
    // Config, data and cache folders go to throw-away test locations.
    QStandardPaths::setTestModeEnabled(true);
    // Decimal separators follow the locale; tests expect "." unless they set another.
    QLocale::setDefault(QLocale::c());
    return RUN_ALL_TESTS();
}
