// A session handed from one workstation to another through the relay: the snapshot and the
// lines after it meet at one line, whenever the snapshot is taken.

#include "relayrig.h"

#include "feed/inputthread.h"
#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "session/livesession.h"

#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::carLaps;
using test::CountedReader;
using test::relayedRaceLines;
using test::rowCount;
using test::TrackWorkstation;
using test::waitFor;

// The first workstation's file and the reader's hold the same rows in every column: among
// them the Session row of a car whose last lap was invalidated or deleted after the row was
// written (the lap's own row says the correction), and the FlagTimes row of a flag period that
// a flag record opened after the last series heartbeat (its start is in its row only).
void expectSameFile(LiveSession &reader, LiveSession &first)
{
    const SessionComparison comparison
        = CompareSessionDatabases(reader.sessionDatabaseFile(), first.sessionDatabaseFile(), 10);
    EXPECT_TRUE(comparison.same()) << comparison.differences.join(u'\n').toStdString();
    EXPECT_EQ(carLaps(reader), carLaps(first));
}

bool clockRuns(LiveSession &live)
{
    const QMutexLocker lock(&live.input().InputLock);
    return live.model().LiveSessionInfo.StartDateTime > 0;
}

// How the first workstation stands when the reader asks for the session.
enum class Moment {
    Decoded, // every line received is decoded
    LinesUndecoded, // the last lines received wait in the input, not decoded
    InsideALine, // the timing server has sent half of the next line
    BetweenCrossingRecords, // a crossing's $L is decoded, its $S received and not yet decoded
};

// A reader of the relay takes the session after every 40th line of the race, with the first
// workstation standing at each of the moments in turn, while the relay goes on sending. After
// each transfer, once both have decoded what they received, the reader's file is the first
// workstation's.
TEST(RelayHandover, SnapshotAndLiveLinesMeetAtOneLineAtEveryMoment)
{
    TrackWorkstation first;
    ASSERT_FALSE(first.lines.isEmpty());
    first.reader.live.relayServer().setTransferInterval(0); // one reader asks again and again
    CountedReader reader(first.relayPort());
    ASSERT_TRUE(waitFor([&] { return !reader.live.inputSocketClosed(); }));
    int loads = 0;
    QObject::connect(&reader.live.transferClient(), &SessionTransferClient::sessionLoaded,
        &reader.live.transferClient(), [&loads] { ++loads; });
    ASSERT_TRUE(reader.decoded());

    const qsizetype sentAfterRequest = 10;
    const std::array moments {Moment::Decoded, Moment::LinesUndecoded, Moment::InsideALine,
        Moment::BetweenCrossingRecords};
    const qsizetype lastMoment = first.lines.size() - 20;
    qsizetype round = 0;
    for (qsizetype at = 40; at <= lastMoment; at += 40, ++round) {
        const Moment moment = moments[size_t(round) % moments.size()];
        qsizetype until = std::max(at, first.sent);
        if (moment == Moment::BetweenCrossingRecords) {
            while (until + 2 < first.lines.size()
                && !(
                    first.lines[until - 1].startsWith("$L") && first.lines[until].startsWith("$S")))
                ++until;
        }
        SCOPED_TRACE("line " + std::to_string(until) + ", moment " + std::to_string(int(moment)));
        // Before the session's clock runs, the header row holds the run record's start, which
        // the session model does not keep and no snapshot can carry: the rounds begin with the
        // clock.
        first.sendUpTo(until);
        ASSERT_TRUE(first.decoded());
        if (!clockRuns(first.reader.live))
            continue;
        const qsizetype undecoded = moment == Moment::LinesUndecoded ? 3
            : moment == Moment::BetweenCrossingRecords               ? 1
                                                                     : 0;
        first.sendUpTo(until + undecoded);
        ASSERT_TRUE(waitFor([&] { return reader.feedLines == first.sent; }));
        ASSERT_TRUE(reader.decoded());
        const QByteArray &next = first.lines[first.sent];
        if (moment == Moment::InsideALine)
            first.sendBytes(next.left(next.size() / 2));

        const int loadsBefore = loads;
        ASSERT_TRUE(reader.live.transferClient().request(u"127.0.0.1"_s, first.relayPortText()));
        if (moment == Moment::InsideALine) {
            first.sendBytes(next.mid(next.size() / 2));
            ++first.sent;
            ASSERT_TRUE(waitFor([&] { return first.reader.feedLines == first.sent; }));
        }
        first.sendUpTo(first.sent + sentAfterRequest);
        ASSERT_TRUE(waitFor([&] { return loads > loadsBefore; }));

        ASSERT_TRUE(first.decoded());
        ASSERT_TRUE(waitFor([&] { return reader.feedLines == first.sent; }));
        ASSERT_TRUE(reader.decoded());
        expectSameFile(reader.live, first.reader.live);
        if (HasFailure())
            return;
    }
}

// A reader whose first connection comes while the race runs takes the session so far by
// itself: at the finish its own file holds the race as the first workstation's does, its
// program's file holds nothing of it, and it shows the race in the race's display template, as
// the first workstation does.
TEST(RelayHandover, ReaderThatJoinsDuringTheRaceEndsWithTheWholeRace)
{
    TrackWorkstation first;
    ASSERT_FALSE(first.lines.isEmpty());
    ASSERT_TRUE(first.runUpTo(first.lines.size() / 2));

    CountedReader reader(first.relayPort());
    ASSERT_TRUE(waitFor([&] { return !reader.live.inputSocketClosed(); }));
    ASSERT_TRUE(first.runUpTo(first.lines.size(), [&] { reader.live.ProcessInputTimer(); }));
    ASSERT_TRUE(waitFor([&] {
        reader.live.ProcessInputTimer();
        return carLaps(reader.live) == carLaps(first.reader.live) && reader.live.input().size() == 0
            && !reader.live.transferClient().isActive();
    })) << reader.log().join(u'\n').toStdString();

    const QString file = reader.live.sessionDatabaseFile();
    EXPECT_EQ(rowCount(file, u"Competitors"_s),
        rowCount(first.reader.live.sessionDatabaseFile(), u"Competitors"_s));
    expectSameFile(reader.live, first.reader.live);
    EXPECT_FALSE(first.reader.events.loaded().empty());
    EXPECT_EQ(reader.events.loaded(), first.reader.events.loaded());
}

// A workstation that decoded part of a race without its header kept those rows in the
// program's file; when it takes the whole session from another one, the session goes on in its
// own file and nothing of it stays in the program's file.
TEST(RelayHandover, SessionTakenWholeLeavesNothingInTheProgramsFile)
{
    const QList<QByteArray> lines = relayedRaceLines();
    ASSERT_FALSE(lines.isEmpty());
    const qsizetype third = lines.size() / 3;
    test::StationRig server;
    QByteArray race;
    for (qsizetype i = 0; i < 2 * third; ++i)
        race += lines[i];
    server.live.input().append(race);
    server.live.decodeBuffered();
    ASSERT_TRUE(server.live.relayServer().listen(u"127.0.0.1"_s, u"0"_s));

    test::StationRig joiner;
    const QString programFile = joiner.path(u"vantrel.db"_s);
    joiner.live.openDatabase(programFile, false);
    QByteArray middle;
    for (qsizetype i = third; i < 2 * third; ++i)
        middle += lines[i];
    joiner.live.input().append(middle);
    joiner.live.decodeBuffered();
    ASSERT_GT(rowCount(programFile, u"SessionLog"_s), 0);

    bool loaded = false;
    QObject::connect(&joiner.live.transferClient(), &SessionTransferClient::sessionLoaded,
        &joiner.live.transferClient(), [&loaded] { loaded = true; });
    ASSERT_TRUE(joiner.live.transferClient().request(
        u"127.0.0.1"_s, QString::number(server.live.relayServer().serverPort())));
    ASSERT_TRUE(waitFor([&] { return loaded; }));

    EXPECT_NE(QFileInfo(joiner.live.sessionDatabaseFile()).fileName(), u"vantrel.db"_s);
    for (const QString &table : {u"SessionInfo"_s, u"SessionLog"_s, u"SectionLog"_s,
             u"LineCrossingLog"_s, u"Competitors"_s})
        EXPECT_EQ(rowCount(programFile, table), 0) << table.toStdString();
    EXPECT_EQ(rowCount(joiner.live.sessionDatabaseFile(), u"SessionLog"_s),
        rowCount(server.live.sessionDatabaseFile(), u"SessionLog"_s));
}

} // namespace
} // namespace vantrel
