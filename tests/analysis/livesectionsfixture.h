#pragma once

#include "analysis/livesections/livesectionscolumns.h"
#include "analysis/livesections/livesectionsrow.h"
#include "model/sessionmodel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel::testing_live {

// A road course of 1.5 miles in milliseconds with three decimals: S1 ends at 700 m, S2 at
// 1931 m (past three quarters of the lap), S3 at the control line "SF", and the speed trap T1
// (0.1 mile) at 500 m. Cars are added to the live field; view() makes the view share it.
struct LiveSession
{
    SessionModel model;
    LiveRowOptions options;

    LiveSession()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.RunType = QStringLiteral("P");
        s.TrackLength = 1.5;
        s.TrackStatus = QStringLiteral("G");
        TTrackData &t = model.TrackData;
        t.ControlLine = QStringLiteral("SF");
        t.PitControlLine = QStringLiteral("SF");
        t.TrackLength = 1.5;
        addSection(QStringLiteral("S1"), QStringLiteral("S"), 700, QStringLiteral("L1"), 0.43);
        addSection(QStringLiteral("S2"), QStringLiteral("S"), 1931, QStringLiteral("L2"), 0.77);
        addSection(QStringLiteral("S3"), QStringLiteral("S"), 2414, QStringLiteral("SF"), 0.3);
        addSection(QStringLiteral("T1"), QStringLiteral("T"), 500, QStringLiteral("TE"), 0.1);
        options.LiveSectionDigits = 3;
        options.HoldTime = 0;
        view();
    }

    void addSection(
        const QString &name, const QString &type, double end, const QString &endLine, double miles)
    {
        TSectionData section;
        section.Name = name;
        section.SectionType = type;
        section.EndDistance = end;
        section.EndLine = endLine;
        section.Length = miles;
        model.TrackData.SectionList.append(section);
        model.TrackData.Sections = int32_t(model.TrackData.SectionList.length());
    }

    // A lap whose sections hold (time, crossing) pairs in track order; 0 times for none.
    static TLapTimes lap(const std::vector<std::pair<int32_t, int32_t>> &sections)
    {
        TLapTimes l;
        for (const auto &[time, crossing] : sections) {
            TSectionTimes entry;
            entry.SectionTime = time;
            entry.ElapsedTime = crossing;
            l.SectionTimes.append(entry);
        }
        return l;
    }

    int32_t addCar(
        const QString &number, int32_t rank, const QString &status = QStringLiteral("Active"))
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.Status = status;
        car.LastName = QStringLiteral("Driver ") + number;
        return int32_t(model.LiveCompetitors.append(car));
    }

    TCompetitorInfo &car(int32_t index) { return model.LiveCompetitors[index]; }

    // The overall order by rank and the view onto the live session, as the display refresh
    // sees it.
    void view()
    {
        TArrayOfScoreboard order;
        order.append(TScoreboard {});
        std::vector<std::pair<int32_t, int32_t>> ranks;
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
            ranks.emplace_back(model.LiveCompetitors[i].Rank, int32_t(i));
        std::sort(ranks.begin(), ranks.end());
        for (const auto &[rank, index] : ranks)
            order.append(TScoreboard {index, 0});
        model.OverallScoreboard = order;
        model.BestTimeScoreboard = order;
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewScoreboard = model.OverallScoreboard;
        model.ViewSessionInfo = model.LiveSessionInfo;
    }

    void setNow(double seconds)
    {
        model.LiveSessionInfo.ElapsedSeconds = seconds;
        model.ViewSessionInfo.ElapsedSeconds = seconds;
    }

    static QStringList titles()
    {
        return LiveSectionsFixedTitleList()
            + QStringList {QStringLiteral("S1"), QStringLiteral("DS1"), QStringLiteral("S2"),
                QStringLiteral("DS2"), QStringLiteral("S3"), QStringLiteral("DS3"),
                QStringLiteral("T1"), QStringLiteral("DT1"), QStringLiteral("\u00b1 P6")};
    }

    // Fills the car's row with every column 40 pixels wide and returns the table.
    CellTable fill(int32_t carIndex, const QStringList &columnTitles = titles())
    {
        const LiveColumnMap columns(
            columnTitles, std::vector<int32_t>(size_t(columnTitles.size()), 40));
        CellTable cells(0, int32_t(columnTitles.size()));
        FillLiveSectionRow(cells, LiveRowContext {model, options, columns}, carIndex, {}, 1);
        m_titles = columnTitles;
        return cells;
    }

    QString text(const CellTable &cells, const QString &title) const
    {
        const qsizetype column = m_titles.indexOf(title);
        if (column < 0 || cells.rowCount() < 1)
            return QStringLiteral("<none>");
        return cells.at(0, int32_t(column)).Text;
    }

    QStringList m_titles;
};

} // namespace vantrel::testing_live
