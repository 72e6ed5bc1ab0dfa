#pragma once

#include "analysis/trackmap/sectiondeltas.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>

#include <initializer_list>
#include <vector>

namespace vantrel::testing_analysismaps {

// A one-mile track (lap end at metre 1609) with the splits S1 (metres 97 to
// 500), S2 (597 to 1000) and S3 (ending at the lap's end, from 804), and the
// trap section T1 (1039 to 1200) with its trap entry. The screen track puts
// metre m at (10 + m / 5, 150); text is 6 pixels a character and 10 high; the
// image and the drawing area are 400 x 300. Times are milliseconds.
class AnalysisMapFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        for (TSessionInfo *s : {&model.LiveSessionInfo, &model.ViewSessionInfo}) {
            s->TimeUnit = 1;
            s->Decimals = 3;
        }
        model.TrackData.TrackLength = 1.0;
        model.TrackData.SectionList
            = {section(QStringLiteral("S1"), 0.25, 500, QStringLiteral("S")),
                section(QStringLiteral("S2"), 0.25, 1000, QStringLiteral("S")),
                section(QStringLiteral("S3"), 0.5, 0, QStringLiteral("S")),
                section(QStringLiteral("T1"), 0.1, 1200, QStringLiteral("T"))};
        model.TrackData.TrapSections
            = {section(QStringLiteral("T1"), 0.1, 1200, QStringLiteral("T"))};
        for (int m = 0; m <= 1609; ++m)
            screen.push_back(QPoint(10 + m / 5, 150));
        style.sections.standard = true;
        style.trackColor = 0x808080;
        style.labelColor = 0x000001;
        style.leaderColor = 0x00FFFF;
        style.fontColor = 0x000000;
        style.trackWidth = 3;
        style.smoothFactor = 100;
        style.area = {0, 0, 400, 300, 400, 300};
        const TextMeasure text {[](const QString &t) { return int32_t(6 * t.size()); },
            [](const QString &) { return 10; }};
        style.targetText = text;
        style.canvasText = text;
    }

    static TSectionData section(const QString &name, double miles, double end, const QString &type)
    {
        TSectionData s;
        s.Name = name;
        s.Length = miles;
        s.EndDistance = end;
        s.SectionType = type;
        return s;
    }

    // A lap with the given section times (0 = none) in track order.
    static TLapTimes lap(
        std::initializer_list<int32_t> times, int64_t lapTime = 0, const QString &driver = {})
    {
        TLapTimes l;
        l.LapTime = lapTime;
        l.Driver = driver;
        for (int32_t t : times) {
            TSectionTimes s;
            s.SectionTime = t;
            l.SectionTimes.append(s);
        }
        return l;
    }

    // Adds a car to the field the displays see and returns its index.
    int32_t addCar(const QString &number, const QString &lastName)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.LastName = lastName;
        const auto index = int32_t(model.LiveCompetitors.append(car));
        model.ViewCompetitors = model.LiveCompetitors;
        return index;
    }

    SessionModel model;
    std::vector<QPoint> screen;
    AnalysisMapStyle style;
};

} // namespace vantrel::testing_analysismaps
