#pragma once

#include "analysis/exchange/cellops.h"
#include "analysis/exchange/rankingreports.h"
#include "model/trackdata.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The two reports of the export window's Reports page that read the session database's
// section log: the sector average report and the sector times log. Both read the database on
// the caller's connection and the track from a copy taken under InputLock, so the queries run
// without the lock. Every value from the database, the feed or the track is bound, never part
// of the statement's text.

// What the reports read of the live model, copied under InputLock.
struct SectorReportTrack
{
    std::vector<TSectionData> sections; // the track's sections in their order
    double trackLength = 0; // the track model's own length, miles
    int32_t timeUnit = 1;
    bool metric = false;
    int32_t fieldSize
        = 0; // the cars of the live field: the rows Clear Cells and the separator take
};
SectorReportTrack SectorReportTrackOf(const SessionModel &model);

struct SectorAverageOptions
{
    bool byDriver = false; // "By Driver": one row per car and driver
    QString lapsToAverage = QStringLiteral("10"); // a count, or a percentage such as "20%"
};

// How many of a car's times the laps text averages: the text as a whole number, or with a
// "%" that percentage of the car's times, rounded half to even; 1 when the text cannot be
// read. "20%" of 17 times gives 3, of 2 times 0.
int32_t SectorAverageCount(const QString &lapsToAverage, int64_t times);

// One block per admitted section, side by side: the cars of the lap log ranked by the average
// of their fastest green times in the section (P, Car, Driver, Engine when included, the
// average, Diff, an empty column with "Include TOD", a black separator). Cars without a time
// to average stand last with an empty average. Equal averages keep the order of the car list.
RankingReportBuild SectorAverageReport(const QSqlDatabase &db, const SectorReportTrack &track,
    const RankingReportOptions &options, const SectorAverageOptions &averages, CellOperations &out);

// The sector times log: one sheet per admitted section, named after it and added when the
// workbook has none, listing every passage of the section that has its lap in the lap log and
// its car's entry of the same class, fastest first. Built in slices so that the window can
// show progress and stop between them; the operations built stay valid when it stops early.
class SectorTimesLog
{
public:
    SectorTimesLog(SectorReportTrack track, RankingReportOptions options);

    // Builds up to maxRows passage rows of one section, reading its passages when it starts
    // it. False once the log is complete or has failed.
    bool step(const QSqlDatabase &db, int64_t maxRows);

    bool finished() const { return m_finished; }
    // Why the log stopped early; empty when it did not. The operations built before stay.
    const QString &failure() const { return m_failure; }
    // The section being written, the rows of it written and its passages.
    QString section() const;
    int64_t row() const { return m_next; }
    int64_t rowCount() const { return int64_t(m_passages.size()); }
    const CellOperations &operations() const { return m_ops; }

    // One passage as the query gives it; a null value is an empty optional.
    struct Passage
    {
        QString number;
        std::optional<int64_t> lap;
        QString driver;
        std::optional<int64_t> lapTime;
        std::optional<int64_t> lapTow;
        std::optional<int64_t> sectionTime;
        std::optional<int64_t> tow;
        QString engine;
    };

private:
    void startSection(const QSqlDatabase &db, const TSectionData &section);
    void writePassage(const TSectionData &section, const Passage &passage, int32_t row);

    SectorReportTrack m_track;
    RankingReportOptions m_options;
    CellOperations m_ops;
    int64_t m_section = -1; // the section being written; -1 before the first
    bool m_inSection = false;
    std::vector<Passage> m_passages;
    int64_t m_next = 0; // passages of the section written
    int32_t m_startRow = 0;
    int32_t m_startColumn = 0;
    bool m_reserved = false; // room made for the whole log
    bool m_finished = false;
    QString m_failure;
};

} // namespace vantrel
