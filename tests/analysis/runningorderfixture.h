#pragma once

#include "analysis/runningorder/runningorderstate.h"
#include "model/sessionmodel.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel::testing_ro {

// A race in milliseconds (time unit 1) at 1000 s elapsed, green, times as plain seconds. Cars
// go into the live field; sync() puts the view on it.
struct RunningOrderFixture
{
    SessionModel model;
    RunningOrderState state;

    RunningOrderFixture()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.RunType = QStringLiteral("R");
        s.TrackStatus = QStringLiteral("G");
        s.ElapsedSeconds = 1000;
        model.ShowMinutes = false;
        sync();
    }

    int32_t addCar(const QString &number, const QString &status = QStringLiteral("Active"))
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Status = status;
        const auto index = int32_t(model.LiveCompetitors.append(car));
        sync();
        return index;
    }

    TCompetitorInfo &car(int32_t index) { return model.LiveCompetitors[index]; }

    // The running-order scoreboard: the placeholder, then the cars in order.
    void runningOrder(const std::vector<int32_t> &indexes)
    {
        TArrayOfScoreboard board;
        board.append(TScoreboard {});
        for (const int32_t index : indexes)
            board.append(TScoreboard {index, 0});
        model.RunningOrderScoreboard = board;
    }

    void sync()
    {
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
    }

    // The text of a grid cell (grid row 1 is the first car row).
    QString cell(int32_t gridRow, const QString &title) const
    {
        const int32_t column = state.columnOf(title);
        return state.cells().at(gridRow - 1, column).Text;
    }
    int32_t gridRows() const { return state.cells().rowCount() + 1; }

    static QStringList numbers(const TRunningOrderArray &order)
    {
        QStringList list;
        for (int64_t i = 1; i < order.length(); ++i)
            list << order[i].Number;
        return list;
    }

    // An order of bare rows with these numbers from row 1.
    static TRunningOrderArray order(const QStringList &numbers)
    {
        TRunningOrderArray rows;
        rows.append(TRunningOrderDetail {});
        for (const QString &number : numbers) {
            TRunningOrderDetail row;
            row.Number = number;
            row.LineName = QStringLiteral("SF");
            row.Status = QStringLiteral("T");
            rows.append(row);
        }
        return rows;
    }
};

} // namespace vantrel::testing_ro
