/*
 * Checks how the argument list decides whether the program connects at start, reconnects on
 * activation or counts as started by the updater.
 */
#include "shell/startuprules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

struct SwitchCase
{
    const char *parameter;
    bool connects;
    bool reconnectsOnActivation;
};

// GoogleTest finds this overload by argument lookup and prints the parameter in place of the
// struct's raw bytes.
void PrintTo(const SwitchCase &c, std::ostream *out)
{
    *out << c.parameter;
}

class CommandLine : public testing::TestWithParam<SwitchCase>
{
};

TEST_P(CommandLine, WholeParametersStopTheStartConnection)
{
    const SwitchCase &c = GetParam();
    const QStringList arguments {u"/opt/vantrel/vantrel"_s, QString::fromUtf8(c.parameter)};
    EXPECT_EQ(ConnectAtStart(arguments), c.connects) << c.parameter;
    EXPECT_EQ(ReconnectOnActivation(arguments), c.reconnectsOnActivation) << c.parameter;
}

// The start connection is stopped by a whole parameter in either letter case, so -offline stops it
// and -OFFLINEx does not. Reconnecting is stopped by a part of the text too, as useTAVRINbridge
// shows.
INSTANTIATE_TEST_SUITE_P(Switches, CommandLine,
    testing::Values(SwitchCase {"-OFFLINE", false, true}, SwitchCase {"-offline", false, true},
        SwitchCase {"-OffLine", false, true}, SwitchCase {"x-OFFLINE", true, true},
        SwitchCase {"-OFFLINEx", true, true}, SwitchCase {"-brask", false, true},
        SwitchCase {"-Tavrin", false, false}, SwitchCase {"useTAVRINbridge", true, false},
        SwitchCase {"detach", true, true}),
    [](const testing::TestParamInfo<SwitchCase> &info) {
        // Test names may hold just letters, digits and underscores, so -OFFLINE becomes
        // _OFFLINE_0. The index keeps names unique, and the cast is needed because isalnum is
        // undefined for negative values.
        std::string name;
        for (const char *c = info.param.parameter; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name + "_" + std::to_string(info.index);
    });

TEST(CommandLine, ProgramPathCountsForTheSwitchesOnly)
{
    // The first entry is the program path: the start connection looks at it as well, while
    // reconnecting skips it, so a folder called tavrin has no effect.
    EXPECT_FALSE(ConnectAtStart({u"-OFFLINE"_s}));
    EXPECT_TRUE(ReconnectOnActivation({u"/tavrin/vantrel"_s}));
    EXPECT_TRUE(ConnectAtStart({}));
}

TEST(CommandLine, StartedByUpdater)
{
    EXPECT_TRUE(StartedByUpdater({u"vantrel"_s, u"/xxUPDATINGyy"_s}));
    EXPECT_TRUE(StartedByUpdater({u"vantrel"_s, u"installing"_s}));
    // The same word in the program path's place does not count.
    EXPECT_FALSE(StartedByUpdater({u"UPDATING"_s}));
    EXPECT_FALSE(StartedByUpdater({u"vantrel"_s, u"-OFFLINE"_s}));
}

} // namespace
} // namespace vantrel
