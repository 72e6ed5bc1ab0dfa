/*
 * Joins a real decoder and model to a session record context whose database is replaced by vectors
 * in memory. SetUp loads the settings, sets the time format and hands the context its rows, clock
 * and warning sink through hooks. Tests can then read the outcome from rows, warnings and the
 * model. The clock hook reads the fixture's own member at each call, so a test can move the time
 * between records.
 */
#pragma once

#include "feed/sessionrecords.h"
#include "feed/sessionrows.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>
#include <vector>

namespace vantrel::test {

// Keeps the rows the session records write, as the session database would hold them.
class FakeSessionRows : public SessionRows
{
public:
    bool open = true;
    std::vector<FlagTimesRow> flagRows;
    std::vector<SessionInfoRow> sessionRows;

    bool isOpen() override { return open; }
    void insertFlagTimesRow(int64_t period, const FlagTimesRow &row) override
    {
        // A period within the stored rows overwrites that row; a negative one or one past the end
        // appends. With two rows stored, period 1 replaces the second, while period 7 adds a third
        // at index 2.
        if (period >= 0 && size_t(period) < flagRows.size())
            flagRows[size_t(period)] = row;
        else
            flagRows.push_back(row);
    }
    void updateLastFlagTimesRow(int64_t period, const FlagTimesRow &row) override
    {
        if (period < 0 || size_t(period) >= flagRows.size()) {
            flagRows.push_back(row);
            return;
        }
        FlagTimesRow &last = flagRows[size_t(period)];
        // A statistics row replaces the stored one, but the five fields tested below keep their
        // stored value where the new row leaves them unset, so the old row is copied first. A row
        // without statistics can change only the two times.
        if (row.statistics) {
            const FlagTimesRow keep = last;
            last = row;
            last.statistics = true;
            if (!row.Leader)
                last.Leader = keep.Leader;
            if (!row.LeaderLap)
                last.LeaderLap = keep.LeaderLap;
            if (!row.Duration)
                last.Duration = keep.Duration;
            if (!row.ElapsedTime)
                last.ElapsedTime = keep.ElapsedTime;
            if (!row.TOD)
                last.TOD = keep.TOD;
            return;
        }
        if (row.ElapsedTime)
            last.ElapsedTime = row.ElapsedTime;
        if (row.TOD)
            last.TOD = row.TOD;
    }
    void writeSessionInfoRow(const SessionInfoRow &row) override
    {
        for (SessionInfoRow &existing : sessionRows) {
            if (existing.SessionCode == row.SessionCode) {
                existing = row;
                return;
            }
        }
        sessionRows.push_back(row);
    }
    void writeSessionStartTime(const QString &sessionCode, int32_t startTime) override
    {
        // A session code that matches no row changes nothing; no row is added.
        for (SessionInfoRow &existing : sessionRows) {
            if (existing.SessionCode == sessionCode)
                existing.StartTime = startTime;
        }
    }
};

// A decoder on a fresh model with the session records' context, its clock at noon of
// 2026-12-14 and its rows kept in a fake.
class SessionRecordFixture : public testing::Test
{
protected:
    static double day(int year, int month, int dayOfMonth)
    {
        // Days count from 1899-12-30, so 1900-01-01 is 2 and the fraction is the time of day.
        return double(QDate(1899, 12, 30).daysTo(QDate(year, month, dayOfMonth)));
    }

    void SetUp() override
    {
        gear.Settings.load(IniFile()); // the switches at their defaults
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 3;
        SessionRecordHooks hooks;
        hooks.rows = rows;
        hooks.now = [this] { return now; };
        hooks.clockMismatch = [this](const QString &text) { warnings.push_back(text); };
        context = std::make_unique<SessionRecordContext>(gear, hooks);
    }

    // Upper-case hexadecimal of a value, as the feed writes its numbers.
    static QByteArray hex(int64_t value) { return QByteArray::number(value, 16).toUpper(); }

    SessionModel model;
    // Must stay below model, which has to exist when this is built.
    TTimeGear gear {model};
    TSessionInfo &info = model.LiveSessionInfo;
    std::shared_ptr<FakeSessionRows> rows = std::make_shared<FakeSessionRows>();
    double now = day(2026, 12, 14) + 0.5;
    std::vector<QString> warnings;
    std::unique_ptr<SessionRecordContext> context;
};

} // namespace vantrel::test
