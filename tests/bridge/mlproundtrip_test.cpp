// The MLP feed server's records read back by this program's own feed decoder: a bridge-fed
// model is served on loopback, and a second live session decodes what a reader receives.

#include "bridgerig.h"

#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinservers.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Section lengths are in miles, while the timing lines built below are placed in metres.
TSectionData roundTripSection(const QString &name, const QString &from, const QString &to, double miles)
{
    TSectionData s;
    s.Name = name;
    s.StartLine = from;
    s.EndLine = to;
    s.Length = miles;
    return s;
}

TTimeLine roundTripLine(const QString &name, double metres, bool pit)
{
    TTimeLine line;
    line.Name = name;
    line.LapDistance = metres;
    line.Pit = pit;
    return line;
}

// Three cars of five laps each on an oval with a pit lane, and one yellow period: what the
// bridge handlers leave in the model.
void fillRoundTripModel(SessionModel &m)
{
    TSessionInfo &s = m.LiveSessionInfo;
    s.SessionCode = u"24R"_s;
    s.EventName = u"Spring 500"_s;
    s.EventShortName = u"S500"_s;
    s.RunName = u"Race"_s;
    s.RunType = u"R"_s;
    s.TimeUnit = 1;
    s.StateText = u"In Progress"_s;
    s.TrackStatus = u"Y"_s;
    // Later than the last crossing of the slowest car, which ends its fifth lap at 305.15 s.
    s.ElapsedSeconds = 320;

    TTrackData &t = m.TrackData;
    t.TrackNumber = 4;
    t.TrackName = u"Oval"_s;
    t.Venue = u"O"_s;
    t.TrackLength = 1.5;
    t.ControlLine = u"SF"_s;
    t.PitControlLine = u"SFP"_s;
    t.SectionList.append(roundTripSection(u"S1"_s, u"SF"_s, u"L1"_s, 0.75));
    t.SectionList.append(roundTripSection(u"S2"_s, u"L1"_s, u"SF"_s, 0.75));
    t.SectionList.append(roundTripSection(u"PI"_s, u"PIN"_s, u"SFP"_s, 0.125));
    t.SectionList.append(roundTripSection(u"PO"_s, u"SFP"_s, u"POUT"_s, 0.125));
    // The positions agree with the sections: 0.125 miles is 201.168 m, 0.75 is 1207.008 m, and PIN
    // lies 0.125 miles before the end of the lap. Each is a whole number of inches, the unit the
    // track record sends.
    t.TimeLines.append(roundTripLine(u"SF"_s, 0, false));
    t.TimeLines.append(roundTripLine(u"SFP"_s, 0, true));
    t.TimeLines.append(roundTripLine(u"POUT"_s, 201.168, true));
    t.TimeLines.append(roundTripLine(u"L1"_s, 1207.008, false));
    t.TimeLines.append(roundTripLine(u"PIN"_s, 2212.848, true));
    t.Sections = int32_t(t.SectionList.length());

    const char *numbers[] = {"3", "7", "11"};
    const char *drivers[] = {"Ann Able", "Bea Baker", "Cy Cole"};
    for (int c = 0; c < 3; ++c) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(numbers[c]);
        // Transponder and result id differ from car to car, because the record keys are built from
        // them.
        car.TransponderID = 1000 + c;
        car.Driver = QString::fromLatin1(drivers[c]);
        car.StartPosition = c + 1;
        car.ResultId = 50 + c;
        car.Status = u"Active"_s;
        car.TrackStatus = u"G"_s;
        car.LapStatus = u"T"_s;
        // Index and lap number are the same, so entry 0 stands for lap 0 and its zero elapsed time
        // starts the sum below.
        car.LapList.setLength(6);
        for (int lap = 1; lap <= 5; ++lap) {
            TLapTimes &l = car.LapList[lap];
            l.Lap = lap;
            l.Rank = c + 1;
            // Every lap time is different, so a lap filed under the wrong car or number shows up.
            // The first car's laps start 60010, 60020, which puts its second lap at 120030
            // elapsed.
            l.LapTime = 60000 + 500 * c + 10 * lap;
            l.ElapsedTime = car.LapList[lap - 1].ElapsedTime + l.LapTime;
            l.LapStatus = u"T"_s;
            l.TrackStatus = u"G"_s;
            // One slot for each timing line, with just the first filled. The four others keep an
            // empty line name and no time of day, so they produce no record and the comparison
            // leaves them out.
            l.Crossings.setLength(t.TimeLines.length());
            TCrossingInfo &x = l.Crossings[0];
            x.Number = car.Number;
            x.TimeLine = u"SF"_s;
            x.Source = u"A"_s;
            x.ElapsedTime = l.ElapsedTime;
            x.TOD = 36000000 + l.ElapsedTime;
            x.TrackStatus = u"G"_s;
            x.CrossingStatus = u"T"_s;
            x.Lap = lap;
        }
        car.Laps = 5;
        car.Rank = c + 1;
        // The car's totals repeat its fifth lap, so they can be set once the loop has filled it.
        car.ElapsedTime = car.LapList[5].ElapsedTime;
        car.LapTime = car.LapList[5].LapTime;
        m.LiveCompetitors.append(car);
    }

    TFlagInfo yellow;
    yellow.Sequence = 2;
    yellow.TrackStatus = u"Y"_s;
    // Car 3 holds rank 1 on each lap, which makes it the leader named here.
    yellow.Leader = u"3"_s;
    yellow.LeaderLap = 5;
    m.FlagPeriods.append(yellow);
}

// What a reader keeps of a session, as text that shows the differences.
QStringList sessionTexts(const SessionModel &m, const QStringList &sentLines)
{
    QStringList texts;
    const TSessionInfo &s = m.LiveSessionInfo;
    texts << u"session "_s + s.SessionCode + u'/' + s.EventName + u'/' + s.RunName;
    const TTrackData &t = m.TrackData;
    texts << u"track "_s + t.TrackName + u' ' + QString::number(t.TrackLength, 'f', 3);
    QStringList sections;
    for (const TSectionData &d : t.SectionList)
        sections << d.Name + u' ' + d.StartLine + u'-' + d.EndLine + u' '
                + QString::number(d.Length, 'f', 3);
    // Sorted because the comparison is about which sections exist, not the order in which a reader
    // stores them.
    sections.sort();
    texts << sections;
    // The reader may know lines of its own (its default pit-out line): only the sent ones count.
    QStringList lines;
    for (const TTimeLine &line : t.TimeLines) {
        if (sentLines.contains(line.Name))
            lines << u"line "_s + line.Name + u' ' + QString::number(line.LapDistance, 'f', 1);
    }
    lines.sort();
    texts << lines;
    for (const TCompetitorInfo &car : m.LiveCompetitors) {
        texts << u"car "_s + car.Number + u' ' + QString::number(car.TransponderID) + u' '
                + car.Driver + u" laps "_s + QString::number(car.Laps);
        // Bounded by the list as well as by Laps, so a reader holding fewer laps than it claims
        // gives missing lines and not an access past the end. Lap 0 is skipped.
        for (int64_t i = 1; i <= car.Laps && i < car.LapList.length(); ++i) {
            const TLapTimes &l = car.LapList[i];
            texts << u"  lap "_s + QString::number(l.Lap) + u' ' + QString::number(l.LapTime)
                    + u' ' + QString::number(l.ElapsedTime) + u" rank "_s
                    + QString::number(l.Rank);
        }
    }
    for (const TFlagInfo &f : m.FlagPeriods)
        texts << u"flag "_s + QString::number(f.Sequence) + u' ' + f.TrackStatus + u' ' + f.Leader;
    return texts;
}

QString crossingText(const TCrossingInfo &x)
{
    // The lap is left out because the reader may file a crossing under another one, and the time
    // of day because the record does not carry it.
    return x.Number + u' ' + x.TimeLine + u' ' + QString::number(x.ElapsedTime) + u' ' + x.Source
        + x.TrackStatus + x.CrossingStatus;
}

// The source's crossings from its cars' laps.
QStringList lapCrossingTexts(const SessionModel &m)
{
    QStringList texts;
    for (const TCompetitorInfo &car : m.LiveCompetitors) {
        for (const TLapTimes &l : car.LapList) {
            for (const TCrossingInfo &x : l.Crossings) {
                if (!x.TimeLine.isEmpty())
                    texts << crossingText(x);
            }
        }
    }
    // This list runs car by car and the reader's runs line by line; sorting both makes them
    // comparable.
    texts.sort();
    return texts;
}

// A reader files crossings that arrive after their laps under the car's current lap, but keeps
// every one in its timing line's list.
QStringList lineCrossingTexts(const SessionModel &m)
{
    QStringList texts;
    for (const TLineCrossings &line : m.LineCrossingList) {
        for (const TCrossingInfo &x : line.Crossings)
            texts << crossingText(x);
    }
    texts.sort();
    return texts;
}

// Joins two programs in one process: the rig supplies the module, the model and the server side,
// and the reader is a separate live session with its own folder, events and database.
class MlpRoundTripTest : public testing::Test, public test::TavrinRig
{
protected:
    MlpRoundTripTest()
    {
        // Folders and clock are set before the database starts, and the database is started with
        // the same pinned time.
        reader.setFolders(LiveSessionFolders::allIn(readerDir.path()));
        reader.setClock(test::pinnedNow);
        reader.startProgramDatabase(readerDir.path(), false, test::pinnedNow());
    }

    // The order matters: the reader is built last and destroyed first, so its folder and its
    // events outlive it.
    QTemporaryDir readerDir;
    HeadlessSessionEvents readerEvents;
    LiveSession reader {{u"Reader"_s, u"0.1"_s, u"reader"_s}, readerEvents, readerEvents};
};

TEST_F(MlpRoundTripTest, AReaderDecodesTheSessionTheServerSends)
{
    {
        // The inner block gives the lock back as soon as the model is filled, before the server is
        // started.
        const QMutexLocker lock(&rig.input.InputLock);
        fillRoundTripModel(rig.model);
    }
    TavrinFeedServer &server = module.MLPServer();
    // Port 0 lets the system pick a free one, so the client has to ask the server which it got.
    ASSERT_TRUE(ToggleFeedServer(module, server, {true, u"127.0.0.1"_s, u"0"_s, {}}));
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_s, server.serverPort());
    QByteArray received;
    // Each call drains the socket into the buffer, and the buffer keeps the bytes of both
    // sequences.
    const auto receivedLines = [&] {
        received += client.readAll();
        return received.count('\n');
    };
    // Greeting, version, run, track, timing lines, flag, three entries with five laps, weather.
    ASSERT_TRUE(test::waitFor([&] { return receivedLines() >= 1 + 5 + 3 * 6 + 1; }));
    // Pressed once the 25 lines of the connect sequence are in, so that the two sequences stay
    // apart.
    btnRefreshMLPClick(module);
    ASSERT_TRUE(test::waitFor([&] {
        // Called to read the socket; its count is not needed. Weather closes both sequences, so
        // two of them and a final line end mean that the refresh has arrived whole.
        receivedLines();
        return received.count("$W") == 2 && received.endsWith('\n');
    }));

    // The reader gets both sequences in one piece. Entries and laps are in there twice, so equal
    // texts also show that a repeated record adds nothing.
    reader.input().append(received);
    reader.decodeBuffered();

    // Both models are held still for the comparison, each by its own input lock.
    const QMutexLocker lock(&rig.input.InputLock);
    const QMutexLocker readerLock(&reader.input().InputLock);
    QStringList sentLines;
    for (const TTimeLine &line : rig.model.TrackData.TimeLines)
        sentLines << line.Name;
    // Joined into one text with a line per item, so that a failure shows the lines that differ.
    EXPECT_EQ(sessionTexts(reader.model(), sentLines).join(u'\n').toStdString(),
        sessionTexts(rig.model, sentLines).join(u'\n').toStdString());
    EXPECT_EQ(lineCrossingTexts(reader.model()).join(u'\n').toStdString(),
        lapCrossingTexts(rig.model).join(u'\n').toStdString());
}

} // namespace
