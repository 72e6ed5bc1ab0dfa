#pragma once

#include "analysis/graphs/graphrefresh.h"
#include "model/sessionmodel.h"
#include "model/sessionsnapshot.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vantrel {

using namespace Qt::StringLiterals;

// A practice session at TimeUnit 1; cars are added with their laps in ms (0: untimed).
class GraphTest : public testing::Test
{
protected:
    GraphTest()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.RunType = u"P"_s;
        model.CarColorPalette = DynArray<int32_t> {0x111111, 0x222222, 0x333333};
        model.DefaultCarColor = 0x808080;
    }

    TCompetitorInfo &addCar(const QString &number, const std::vector<int64_t> &times)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.LastName = u"Lee"_s;
        car.CarColor = 0x808080;
        car.GraphColor = -1;
        car.GraphShape = -1;
        car.GraphSize = -1;
        car.GraphWidth = -1;
        car.LapList.setLength(1);
        int64_t elapsed = 0;
        for (const int64_t time : times) {
            TLapTimes lap;
            lap.Lap = int32_t(car.LapList.length());
            lap.LapTime = time;
            elapsed += time;
            lap.ElapsedTime = elapsed;
            lap.TOD = 50400000 + elapsed; // from 14:00
            lap.LapStatus = u"T"_s;
            lap.TrackStatus = u"G"_s;
            lap.GapOnTrack = 100000;
            car.LapList.append(lap);
        }
        car.LapList.append(TLapTimes {}); // the lap in progress
        car.Laps = int32_t(times.size());
        const int64_t index = model.LiveCompetitors.append(car);
        model.ViewCompetitors = model.LiveCompetitors;
        return model.LiveCompetitors[index];
    }

    GraphPassResult pass(const QStringList &cars = {u"7"_s})
    {
        list = cars;
        options.carRule = GraphCarRule::Custom;
        return RefreshChartPass(model, options, list, chart);
    }

    static std::vector<double> xs(const GraphSeries &series)
    {
        std::vector<double> result;
        for (const GraphPoint &point : series.points)
            result.push_back(point.x);
        return result;
    }

    // The model as a snapshot: builders only read it, so it is the same before and after.
    QByteArray digest()
    {
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        EXPECT_TRUE(SaveSessionSnapshot(model, bytes));
        return bytes.data();
    }

    SessionModel model;
    GraphOptions options;
    GraphChart chart;
    QStringList list;
};

// Base's session with a session database of one log table in a folder of its own, as the
// by-driver graphs read it: openLog makes the table, logRow adds a row with its values in the
// order of the columns, passDb draws the custom list over the database.
template<class Base> class ByDriverGraphTest : public Base
{
protected:
    void openLog(const QString &connection, const QString &table, const QStringList &columns)
    {
        ASSERT_TRUE(dir.isValid());
        m_connection = connection;
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(dir.filePath(u"session.db"_s));
        ASSERT_TRUE(db.open());
        createTable(db, *findTableDef(table));
        m_insert.emplace(db);
        const QString marks = QStringList(columns.size(), u"?"_s).join(u", "_s);
        ASSERT_TRUE(m_insert->prepare(u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s)
            + u") VALUES ("_s + marks + u')'));
    }

    void logRow(const QVariantList &values)
    {
        for (const QVariant &value : values)
            m_insert->addBindValue(value);
        ASSERT_TRUE(m_insert->exec());
    }

    void TearDown() override
    {
        m_insert.reset();
        db.close();
        db = QSqlDatabase();
        if (!m_connection.isEmpty())
            QSqlDatabase::removeDatabase(m_connection);
    }

    GraphPassResult passDb(const QStringList &cars)
    {
        this->list = cars;
        this->options.carRule = GraphCarRule::Custom;
        return RefreshChartPass(this->model, this->options, this->list, this->chart, db);
    }

    QTemporaryDir dir;
    QSqlDatabase db;

private:
    QString m_connection;
    std::optional<QSqlQuery> m_insert;
};

} // namespace vantrel
