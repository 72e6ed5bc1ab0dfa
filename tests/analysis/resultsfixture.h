#pragma once

#include "analysis/results/resultscell.h"
#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::testing_results {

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

    // An order of the given competitor indices after the placeholder entry.
    static TArrayOfScoreboard order(const std::vector<int32_t> &indices)
    {
        TArrayOfScoreboard board;
        board.append(TScoreboard {});
        for (int32_t index : indices)
            board.append(TScoreboard {index, 0});
        return board;
    }

    ResultsCellContext context() const
    {
        return ResultsCellContext {model, options,
            ResultsTextSettings {
                options.ResultsDigits, model.ShowMinutes, model.LiveSessionInfo.TimeUnit},
            gains};
    }
};

// A table case's text for a failure message.
inline std::string caseText(const char16_t *text)
{
    return QString::fromUtf16(text).toStdString();
}

} // namespace vantrel::testing_results
