#include "model/timelineremap.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "support/crossinglines.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// One car's crossing at each of the lines named, in that order, 1000 apart.
void crossLines(SessionModel &m, const QStringList &names)
{
    for (const QString &name : names)
        FindOrAddTimeLine(m, name, true);
    for (qsizetype i = 0; i < names.size(); ++i)
        test::FileCrossing(m, u"7"_s, names[i], 1000 * (i + 1));
}

// The lines of the crossings past the line list, which no line reads.
QString crossingsPastTheLines(const SessionModel &m)
{
    QStringList names;
    for (int64_t i = m.TrackData.TimeLines.length(); i < m.LineCrossingList.length(); ++i) {
        for (const TCrossingInfo &c : m.LineCrossingList[i].Crossings)
            names << c.TimeLine;
    }
    return names.join(u", "_s);
}

void removeLine(SessionModel &m, const QString &name)
{
    m.TrackData.TimeLines.remove(FindOrAddTimeLine(m, name, false));
}

// A line gone in one step keeps its crossings past the list; one gone in a later step, while a
// new line comes in, keeps its own beside them.
TEST(TimeLineTables, LinesGoneInTwoStepsKeepTheirCrossingsApart)
{
    SessionModel m;
    crossLines(m, {u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    KeepingLineTablesByName(m, [&m] { removeLine(m, u"B"_s); });
    KeepingLineTablesByName(m, [&m] {
        removeLine(m, u"D"_s);
        TTimeLine first;
        first.Name = u"E"_s;
        m.TrackData.TimeLines.insert(0, first);
    });

    EXPECT_EQ(test::MisfiledCrossings(m).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(m).join(u", "_s).toStdString(), "7 A 1000, 7 C 3000");
    EXPECT_EQ(crossingsPastTheLines(m).toStdString(), "D, B");
}

// A step that keeps the tables inside another moves nothing itself: the outer step holds the
// order from before both.
TEST(TimeLineTables, AStepInsideAnotherLeavesTheMoveToTheOuterOne)
{
    SessionModel m;
    crossLines(m, {u"A"_s, u"B"_s, u"C"_s});
    const int32_t lines = KeepingLineTablesByName(m, [&m] {
        KeepingLineTablesByName(m, [&m] {
            TTimeLine last = m.TrackData.TimeLines[0];
            m.TrackData.TimeLines.remove(0);
            m.TrackData.TimeLines.append(last);
        });
        TTimeLine last = m.TrackData.TimeLines[0];
        m.TrackData.TimeLines.remove(0);
        m.TrackData.TimeLines.append(last);
        return int32_t(m.TrackData.TimeLines.length());
    });

    EXPECT_EQ(lines, 3);
    ASSERT_EQ(FindOrAddTimeLine(m, u"A"_s, false), 1);
    EXPECT_EQ(test::MisfiledCrossings(m).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(m).join(u", "_s).toStdString(), "7 C 3000, 7 A 1000, 7 B 2000");
}

} // namespace
