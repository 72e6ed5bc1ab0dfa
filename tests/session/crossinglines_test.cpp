// Whole races through the live session, the track-map check run as the main window runs it: at
// no point does a crossing stand under a timing line other than the one it was made at, whatever
// the track records and checks do to the order of the lines.

#include "model/trackmapvalidation.h"
#include "model/trackmodel.h"
#include "session/livesession.h"

#include "parserig.h"
#include "racegenerator.h"
#include "support/crossinglines.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

enum class CrossingRace { Demo, Full };

void PrintTo(CrossingRace race, std::ostream *out)
{
    *out << (race == CrossingRace::Demo ? "DemoRace" : "FullRace");
}

QByteArray raceFeed(CrossingRace race)
{
    if (race == CrossingRace::Full)
        return GenerateSession(SimOptions::fullRace()).feed;
    QFile log(QStringLiteral(VANTREL_DEMO_RACE));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

class RaceCrossingLines : public testing::TestWithParam<CrossingRace>
{
};

TEST_P(RaceCrossingLines, EveryCrossingStaysUnderItsOwnLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::RecordingEvents events {[](const QString &) {}};
    LiveSession live({u"Vantrel"_s, u"0.1"_s, u"lines"_s}, events, events);
    live.setFolders(LiveSessionFolders::allIn(dir.path()));
    live.setClock(test::pinnedNow);
    live.openDatabase(dir.filePath(u"lines.db"_s), false);
    events.onValidateTrackMap = [&live](const QString &control, const QString &pit) {
        ValidateTrackMap(live.model(), control, pit, TrackModelContext {});
    };

    const QList<QByteArray> lines = raceFeed(GetParam()).split('\n');
    ASSERT_GT(lines.size(), 1000);
    // Checked every few thousand lines: a crossing misfiled by a rebuild stays misfiled.
    constexpr qsizetype PassLines = 4000;
    for (qsizetype first = 0; first < lines.size(); first += PassLines) {
        QByteArray pass;
        for (qsizetype i = first; i < std::min(first + PassLines, lines.size()); ++i)
            pass += lines[i] + '\n';
        live.input().append(pass);
        live.decodeBuffered();
        const QMutexLocker lock(&live.input().InputLock);
        const QStringList misfiled = test::MisfiledCrossings(live.model());
        ASSERT_TRUE(misfiled.isEmpty())
            << "after line " << std::min(first + PassLines, lines.size()) << ": "
            << misfiled.mid(0, 10).join(u"; "_s).toStdString();
    }
    const QMutexLocker lock(&live.input().InputLock);
    EXPECT_GT(test::FiledCrossings(live.model()).size(), 500);
}

INSTANTIATE_TEST_SUITE_P(Races, RaceCrossingLines,
    testing::Values(CrossingRace::Demo, CrossingRace::Full),
    [](const testing::TestParamInfo<CrossingRace> &info) {
        return std::string(info.param == CrossingRace::Demo ? "DemoRace" : "FullRace");
    });

} // namespace
} // namespace vantrel
