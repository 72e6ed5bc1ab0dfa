#pragma once

#include "analysis/timecard/timecardfill.h"
#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"
#include "tablerows.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vantrel::testing_timecard {

// A session database in a private folder and a small model: time unit 1 (ms),
// a 2-mile track with sections S1 (0.5 mile), the lap section "LAP" and the
// speed trap T1 (0.1 mile), and a card with tag 1 on the main connection.
class TimeCardFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database.setDatabaseFolder(m_dir.path());
        m_database.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_database, QStringLiteral("Card.db"), true);
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.TrackLength = 2.0;
        s.StartTime = 1000000;
        model.TrackData.SectionList = {section(QStringLiteral("S1"), 0.5, QStringLiteral("S")),
            section(QStringLiteral("LAP"), 2.0, QStringLiteral("S")),
            section(QStringLiteral("T1"), 0.1, QStringLiteral("T"))};
        model.TrackData.SSections = 2;
        card.Tag = 1;
    }

    static TSectionData section(const QString &name, double miles, const QString &type)
    {
        TSectionData s;
        s.Name = name;
        s.Length = miles;
        s.SectionType = type;
        return s;
    }

    // Laps 1..count of 60 s each, ending at 60 s, 120 s, ...; S1 30 s, T1 3 s
    // (120 mph). Entry 0 of the lap list is the placeholder lap 0.
    static TCompetitorInfo car(const QString &number, int laps)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.FirstName = QStringLiteral("Ann");
        c.LastName = QStringLiteral("Lee");
        c.TeamName = QStringLiteral("Blue Team");
        c.Engine = QStringLiteral("V8");
        c.LapList.setLength(laps + 1);
        for (int i = 1; i <= laps; ++i)
            c.LapList[i] = lap(i);
        return c;
    }

    static TLapTimes lap(int n)
    {
        TLapTimes l;
        l.Lap = n;
        l.Rank = 2;
        l.LapTime = 60000;
        l.ElapsedTime = n * 60000;
        l.TOD = 1000000 + n * 60000;
        l.LapStatus = QStringLiteral("T");
        l.TrackStatus = QStringLiteral("G");
        l.MinGapOnStraights = 1000;
        l.SectionTimes.setLength(3);
        l.SectionTimes[0].SectionTime = 30000;
        l.SectionTimes[2].SectionTime = 3000;
        return l;
    }

    QSqlDatabase db() { return m_database.connection(); }

    TimeCardFillResult fill(const QString &cars)
    {
        return RefreshTimeCard(card, model, db(), cars);
    }

    // The rows the card shows, in elapsed-time order.
    std::vector<QSqlRecord> rows(const TimeCardData &which)
    {
        std::vector<QSqlRecord> result;
        QSqlQuery query = SelectTimeCardRows(which, db());
        while (query.next())
            result.push_back(query.record());
        return result;
    }
    std::vector<QSqlRecord> rows() { return rows(card); }

    // The shown row of a car and lap number, or of a summary code (lap -1).
    std::optional<QSqlRecord> row(const QString &carText, int lapNumber = -1)
    {
        for (const QSqlRecord &r : rows()) {
            if (r.value(QStringLiteral("Car")).toString() == carText
                && (lapNumber < 0 || r.value(QStringLiteral("Lap")).toInt() == lapNumber))
                return r;
        }
        return std::nullopt;
    }

    QStringList shownCars()
    {
        QStringList cars;
        for (const QSqlRecord &r : rows())
            cars.append(r.value(QStringLiteral("Car")).toString());
        return cars;
    }

    // Writes one row of a session log table of the fixture database.
    void insertRow(const QString &table, const QVariantMap &values)
    {
        test::InsertTableRow(db(), table, values);
    }

    QTemporaryDir m_dir;
    SessionDatabase m_database {QStringLiteral("vantrel")};
    SessionModel model;
    TimeCardData card;
};

} // namespace vantrel::testing_timecard
