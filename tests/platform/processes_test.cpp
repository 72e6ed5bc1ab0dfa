/*
 * Runs a table of parameter lists through parametersHaveSwitch, which takes the list as an
 * argument, so switches can be tried without starting a program for each. HasCommandLineSwitch and
 * IsProcessRunning get no such list and are tried on the test program itself, whose path is known
 * from QCoreApplication.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <ostream>

using namespace Qt::StringLiterals;
using vantrel::HasCommandLineSwitch;
using vantrel::IsProcessRunning;
using vantrel::parametersHaveSwitch;

struct SwitchCase
{
    QStringList parameters;
    const char *word;
    bool found;

    // GoogleTest finds this through the argument's type and prints a failing case as text instead
    // of raw bytes.
    friend void PrintTo(const SwitchCase &c, std::ostream *os)
    {
        *os << c.parameters.join(u' ').toStdString() << " / " << c.word;
    }
};

class CommandLineSwitch : public testing::TestWithParam<SwitchCase>
{
};

TEST_P(CommandLineSwitch, MatchesAnywhereWithoutRegardToCase)
{
    const SwitchCase &c = GetParam();
    EXPECT_EQ(parametersHaveSwitch(c.parameters, QString::fromLatin1(c.word)), c.found)
        << c.parameters.join(u' ').toStdString() << " / " << c.word;
}

// A word counts as found inside a longer parameter: UPDATING matches xxUPDATINGyy, while -update
// is too short to hold it. The empty word must give false, although a plain substring search finds
// it everywhere.
INSTANTIATE_TEST_SUITE_P(Processes, CommandLineSwitch,
    testing::Values(SwitchCase {{u"-updating"_s}, "UPDATING", true},
        SwitchCase {{u"xxUPDATINGyy"_s}, "UPDATING", true},
        SwitchCase {{u"/installing"_s}, "INSTALLING", true},
        SwitchCase {{u"detach"_s, u"-Offline"_s}, "-OFFLINE", true},
        SwitchCase {{}, "UPDATING", false}, SwitchCase {{u"-update"_s}, "UPDATING", false},
        SwitchCase {{u"-updating"_s}, "", false},
        // Only a to z fold: a dotless small i does not become an I.
        SwitchCase {{u"-\u0131nstalling"_s}, "INSTALLING", false}));

TEST(CommandLineSwitch, ProgramPathIsNotAParameter)
{
    // The test program runs without parameters; its own path names "platform".
    EXPECT_FALSE(HasCommandLineSwitch(u"PLATFORM"_s));
    EXPECT_FALSE(HasCommandLineSwitch(u"UPDATING"_s));
}

TEST(IsProcessRunning, FindsTheCallingProgramByNameOrPath)
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_TRUE(IsProcessRunning(name.toUpper()));
    EXPECT_TRUE(IsProcessRunning(path));
    EXPECT_FALSE(IsProcessRunning(u"no-such-program-4711.exe"_s));
    EXPECT_FALSE(IsProcessRunning(QString()));
}
