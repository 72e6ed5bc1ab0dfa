#pragma once

#include "model/competitorregistry.h"
#include "model/crossinglist.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel::test {

// Every crossing the model files under a timing line other than the one it was made at: the
// cars' lap records, the per-line crossing log, the line chart's rows, and each car's last line
// against the name it crossed last. One text per fault, "<where> under <line>: <crossing's
// line>"; empty when each stands under its own line. Entries beyond the line list (the crossings
// of a line the track no longer has) are read by no line and not listed. Caller holds InputLock.
inline QStringList MisfiledCrossings(const SessionModel &model)
{
    using namespace Qt::StringLiterals;
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    const auto lineName = [&lines](int64_t index) {
        return index >= 0 && index < lines.length() ? lines[index].Name : QString();
    };
    QStringList faults;
    const auto check = [&](const QString &where, int64_t index, const QString &made) {
        if (index < lines.length() && !made.isEmpty() && made != lineName(index))
            faults << where + u" under "_s + lineName(index) + u": "_s + made;
    };
    const auto checkLog = [&](const QString &where, const DynArray<TLineCrossings> &log) {
        for (int64_t i = 0; i < log.length(); ++i) {
            check(where + u" log"_s, i, log[i].TimeLine);
            for (const TCrossingInfo &c : log[i].Crossings)
                check(where + u" car "_s + c.Number, i, c.TimeLine);
        }
    };
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        for (int64_t lap = 0; lap < car.LapList.length(); ++lap) {
            const DynArray<TCrossingInfo> &cells = car.LapList[lap].Crossings;
            for (int64_t i = 0; i < cells.length(); ++i)
                check(u"car %1 lap %2"_s.arg(car.Number).arg(lap), i, cells[i].TimeLine);
        }
        const int32_t last = car.Telemetry.LastLineIndex;
        if (last >= 0)
            check(u"car "_s + car.Number + u" last line"_s, last, car.Telemetry.LastLineName);
    }
    checkLog(u"crossing"_s, model.LineCrossingList);
    for (int64_t row = 0; row < model.LapDetailList.length(); ++row)
        checkLog(u"line chart row %1"_s.arg(row), model.LapDetailList[row].Lines);
    return faults;
}

// The crossings filed so far, in the cars' lap records and the per-line log: "<car> <line>
// <elapsed>" in the log's order, line by line. Caller holds InputLock.
inline QStringList FiledCrossings(const SessionModel &model)
{
    QStringList texts;
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    for (int64_t i = 0; i < model.LineCrossingList.length() && i < lines.length(); ++i) {
        for (const TCrossingInfo &c : model.LineCrossingList[i].Crossings)
            texts << c.Number + u' ' + lines[i].Name + u' ' + QString::number(c.ElapsedTime);
    }
    return texts;
}

// Files a crossing of the timing line named line by car number on lap 1, as the crossing record
// leaves it: in the car's lap record, in the line's log and as the car's last line. The car is
// added when missing. Caller holds InputLock.
inline void FileCrossing(
    SessionModel &model, const QString &number, const QString &line, int64_t elapsed)
{
    const int32_t carIndex = FindOrAddCompetitor(model, number, -1, true, -1, -1, false, {});
    const int32_t lineIndex = FindOrAddTimeLine(model, line, false);
    if (carIndex < 0 || lineIndex < 0)
        return;
    const auto lineCount = int32_t(model.TrackData.TimeLines.length());
    TCrossingInfo crossing;
    crossing.Number = number;
    crossing.TimeLine = line;
    crossing.ElapsedTime = elapsed;
    crossing.Lap = 1;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    if (car.LapList.length() < 2)
        car.LapList.setLength(2);
    DynArray<TCrossingInfo> &cells = car.LapList[1].Crossings;
    if (cells.length() < lineCount)
        cells.setLength(lineCount);
    cells[lineIndex] = crossing;
    car.Telemetry.LastLineIndex = lineIndex;
    car.Telemetry.LastLineName = line;
    InsertLineCrossing(model, carIndex, lineIndex, lineCount, crossing, 1, elapsed);
}

} // namespace vantrel::test
