#include "model/trackmapvalidation.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "support/crossinglines.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

struct Point
{
    double distance;
    double x;
    double y;
};

TTrackPolyline polyline(const std::vector<Point> &points)
{
    TTrackPolyline line;
    for (const Point &p : points) {
        TTrackArray point;
        point.Distance = p.distance;
        point.X = p.x;
        point.Y = p.y;
        line.append(point);
    }
    return line;
}

std::vector<Point> points(const TTrackPolyline &line)
{
    std::vector<Point> result;
    for (const TTrackArray &p : line)
        result.push_back({p.Distance, p.X, p.Y});
    return result;
}

bool operator==(const Point &a, const Point &b)
{
    return a.distance == b.distance && a.x == b.x && a.y == b.y;
}

void PrintTo(const Point &p, std::ostream *os)
{
    *os << "(" << p.distance << ", " << p.x << ", " << p.y << ")";
}

// A closed 7-point track (the last point repeats the first), one point per
// metre, on a 2-mile road course of two sections split at line T1; pit lane of
// four points, closed as well.
class ValidateTrackMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m.BlendLine.clear();
        m.LiveSessionInfo.TimeUnit = 1;
        TTrackData &track = m.TrackData;
        track.TrackLength = 2.0;
        track.ControlLine = u"SF"_s;
        track.PitControlLine = u"SFP"_s;
        addSection(u"S1"_s, u"SF"_s, u"T1"_s);
        addSection(u"S2"_s, u"T1"_s, u"SF"_s);
        addLine(u"SF"_s, 0);
        addLine(u"T1"_s, 2.0);
        addLine(u"SF0"_s, 0);
        addLine(u"T1P"_s, 1.0);
        m.TrackPoints = polyline({{0, 0, 100}, {1, 10, 101}, {2, 20, 102}, {3, 30, 103},
            {4, 40, 104}, {5, 50, 105}, {6, 0, 100}});
        m.PitPoints = polyline({{0, 0, 200}, {1, 1, 201}, {2, 2, 202}, {3, 0, 200}});
    }

    void addSection(const QString &name, const QString &start, const QString &end)
    {
        TSectionData s;
        s.Name = name;
        s.Length = 1.0;
        s.StartLine = start;
        s.EndLine = end;
        s.SectionType = u"L"_s;
        m.TrackData.SectionList.append(s);
    }

    void addLine(const QString &name, double metres)
    {
        TTimeLine line;
        line.Name = name;
        line.LapDistance = metres;
        m.TrackData.TimeLines.append(line);
    }

    bool hasLine(const QString &name) const
    {
        for (const TTimeLine &line : m.TrackData.TimeLines) {
            if (line.Name == name)
                return true;
        }
        return false;
    }

    SessionModel m;
};

TEST_F(ValidateTrackMapTest, RotatesAClosedTrackByTheControlLineDistance)
{
    const TrackMapValidation result = ValidateTrackMap(m, u"T1"_s, u"SFP"_s, {});

    // Worked by hand: new point k is old point k + 2, wrapping by n - 1 = 6; the
    // distances move back by 2 and the one below 0 adds the map length 6 (the
    // last point's distance before the rotation).
    const std::vector<Point> expected {{0, 20, 102}, {1, 30, 103}, {2, 40, 104}, {3, 50, 105},
        {4, 0, 100}, {5, 10, 101}, {0, 20, 102}};
    EXPECT_EQ(points(m.TrackPoints), expected);
    EXPECT_DOUBLE_EQ(m.TrackData.LapLengthMetres, 6.0);
    EXPECT_EQ(m.TrackData.ControlLine, u"T1"_s);
    EXPECT_EQ(m.TrackData.StartLine, u"T1"_s);
    EXPECT_TRUE(result.trackRotated);
    EXPECT_FALSE(result.pitRotated);
    EXPECT_TRUE(result.message.isEmpty());
    // The lines were emptied and rebuilt from the sections: the extra lines are gone.
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(hasLine(u"T1"_s));
    EXPECT_FALSE(hasLine(u"SF0"_s));
    EXPECT_EQ(m.TrackData.LastTrackRecord, u"X"_s);
}

TEST_F(ValidateTrackMapTest, LinesInForceOrAtDistanceZeroKeepThePolylineButRebuild)
{
    const std::vector<Point> before = points(m.TrackPoints);
    m.TrackData.LastTrackRecord = u"$T record"_s;

    TrackMapValidation result = ValidateTrackMap(m, u"SF"_s, u"SFP"_s, {});
    EXPECT_FALSE(result.trackRotated);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(result.rescaleMaps);
    EXPECT_EQ(m.TrackData.LastTrackRecord, u"X"_s);
    EXPECT_TRUE(hasLine(u"SF0"_s)) << "nothing changed, so the lines were not emptied";
    EXPECT_EQ(points(m.TrackPoints), before);

    result = ValidateTrackMap(m, u"SF0"_s, u"SFP"_s, {});
    EXPECT_TRUE(result.trackRotated);
    EXPECT_EQ(m.TrackData.ControlLine, u"SF0"_s);
    EXPECT_EQ(points(m.TrackPoints), before);
}

TEST_F(ValidateTrackMapTest, UnknownControlLineIsReportedAndThePitLaneStillTurns)
{
    const std::vector<Point> before = points(m.TrackPoints);

    const TrackMapValidation result = ValidateTrackMap(m, u"XX"_s, u"T1P"_s, {});

    EXPECT_EQ(result.message, u"Track Control Line (XX) not found."_s);
    EXPECT_EQ(points(m.TrackPoints), before);
    EXPECT_EQ(m.TrackData.ControlLine, u"SF"_s);
    // Rotated by 1 with n - 1 = 3; each pit point takes the distance of the
    // track point with the same index.
    const std::vector<Point> pit {{0, 1, 201}, {1, 2, 202}, {2, 0, 200}, {3, 1, 201}};
    EXPECT_EQ(points(m.PitPoints), pit);
    EXPECT_EQ(m.TrackData.PitControlLine, u"T1P"_s);
    EXPECT_TRUE(result.pitRotated);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(m.TrackData.LastTrackRecord, u"X"_s);
}

// Measured from the new control line the rebuilt lines come in a new order: the crossings filed
// before stay with the lines they were made at; those of a line the rebuild drops are read by no
// line.
TEST_F(ValidateTrackMapTest, CrossingsFollowTheirLinesThroughTheRebuild)
{
    test::FileCrossing(m, u"7"_s, u"SF"_s, 1000);
    test::FileCrossing(m, u"9"_s, u"SF0"_s, 2000);
    test::FileCrossing(m, u"7"_s, u"T1"_s, 50000);
    test::FileCrossing(m, u"9"_s, u"T1"_s, 52000);

    ASSERT_TRUE(ValidateTrackMap(m, u"T1"_s, u"SFP"_s, {}).rebuilt);

    ASSERT_EQ(FindOrAddTimeLine(m, u"T1"_s, false), 0);
    EXPECT_EQ(test::MisfiledCrossings(m).join(u", "_s).toStdString(), "");
    EXPECT_EQ(
        test::FiledCrossings(m).join(u", "_s).toStdString(), "7 T1 50000, 9 T1 52000, 7 SF 1000");
}

TEST(RotateTrackPolyline, PointsThatCannotBeWrappedAreLeftZero)
{
    // Distance 9 on a 4-point line: two wraps of 3 bring index 9 (k = 0) back to 3; the
    // indexes 10 to 12 stay outside.
    TTrackPolyline line = polyline({{0, 1, 1}, {1, 2, 2}, {2, 3, 3}, {3, 4, 4}});
    EXPECT_EQ(RotateTrackPolyline(line, 9.0), 3);
    EXPECT_EQ(points(line), (std::vector<Point> {{3, 4, 4}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));

    TTrackPolyline backwards = polyline({{0, 1, 1}, {1, 2, 2}});
    EXPECT_EQ(RotateTrackPolyline(backwards, -1.0), 1);
    EXPECT_EQ(points(backwards), (std::vector<Point> {{0, 0, 0}, {0, 1, 1}}));
}

} // namespace
