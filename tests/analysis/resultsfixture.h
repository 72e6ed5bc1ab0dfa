#pragma once

#include "analysis/results/columndispatch.h"
#include "analysis/results/resultscell.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::testing_results {

// An order of the given competitor indices after the placeholder entry.
inline TArrayOfScoreboard order(const std::vector<int32_t> &indices)
{
    TArrayOfScoreboard board;
    board.append(TScoreboard {});
    for (int32_t index : indices)
        board.append(TScoreboard {index, 0});
    return board;
}

// A small live session in milliseconds with three decimals, built car by car,
// for the results grid's tests.
struct ResultsSession
{
    SessionModel model;
    ResultsColumnOptions options;
    std::vector<int32_t> gains;

    ResultsSession()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 3;
        model.ViewSessionInfo = model.LiveSessionInfo;
        options.ResultsDigits = 3;
    }

    // Appends a car to the field and returns its index.
    int32_t addCar(
        const QString &number, int32_t rank, const QString &status = QStringLiteral("Active"))
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.Status = status;
        car.ElapsedTime = -1;
        return int32_t(model.LiveCompetitors.append(car));
    }

    TCompetitorInfo &car(int32_t index) { return model.LiveCompetitors[index]; }

    void addClass(const QString &name)
    {
        TClassLeader leader;
        leader.Name = name;
        model.ClassList.append(leader);
    }

    static TArrayOfScoreboard order(const std::vector<int32_t> &indices)
    {
        return testing_results::order(indices);
    }

    ResultsCellContext context() const
    {
        return ResultsCellContext {model, options,
            ResultsTextSettings {
                options.ResultsDigits, model.ShowMinutes, model.LiveSessionInfo.TimeUnit},
            gains};
    }
};

// The results columns' fixture: a session and a column's cell for one car through the dispatch.
class ResultsColumnsTest : public ::testing::Test
{
protected:
    // The cell of `code` for the car at `index`, through the dispatch.
    QString cell(const QString &code, int32_t index)
    {
        const ResolvedColumn column = ResolveResultsColumn(code, s.model, s.options);
        return FormatResultsCell(column, s.car(index), s.model.ViewSessionInfo, s.context());
    }

    // Changes the live session header and shows it in the view, as the refresh does.
    void setSession(const std::function<void(TSessionInfo &)> &change)
    {
        change(s.model.LiveSessionInfo);
        s.model.ViewSessionInfo = s.model.LiveSessionInfo;
    }

    ResultsSession s;
};

// A table case's text for a failure message.
inline std::string caseText(const char16_t *text)
{
    return QString::fromUtf16(text).toStdString();
}

} // namespace vantrel::testing_results
