/*
 * Checks the clipboard and CSV text made from a query model. The fixture opens an in-memory SQLite
 * database with an empty Laps table for each test; fill adds two rows, and model runs the query
 * and relabels one column. Rows must be inserted before model is called, since that is when the
 * query runs.
 */
#include "common/datasettext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class DataSetText : public testing::Test
{
protected:
    void SetUp() override
    {
        {
            // The inner block ends the life of db and q, because removeDatabase in TearDown
            // expects no open handles on the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"datasettext"_s);
            db.setDatabaseName(u":memory:"_s);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(u"CREATE TABLE Laps (Car TEXT, Lap INTEGER, LapTime REAL, TOD REAL, "
                               "TopSpeed REAL, P TEXT, Team TEXT)"_s));
        }
        m_model = std::make_unique<QSqlQueryModel>();
    }
    void TearDown() override
    {
        // The model's query still uses the connection, so the model goes first, then the database
        // is closed and removed.
        m_model.reset();
        QSqlDatabase::database(u"datasettext"_s).close();
        QSqlDatabase::removeDatabase(u"datasettext"_s);
    }

    void fill()
    {
        QSqlQuery q(QSqlDatabase::database(u"datasettext"_s));
        ASSERT_TRUE(q.exec(u"INSERT INTO Laps VALUES "
                           "('7', 12, 83.456, 45296.5, 215.25, NULL, 'Smith, Jones'), "
                           "('11', 13, 84.0, 45380.25, 210.0, '2', '=cmd')"_s));
    }

    QSqlQueryModel &model()
    {
        m_model->setQuery(u"SELECT * FROM Laps"_s, QSqlDatabase::database(u"datasettext"_s));
        // This has to follow setQuery, as a header can be set only for a column that exists. The
        // label then differs from the field name LapTime.
        m_model->setHeaderData(2, Qt::Horizontal, u"Lap Time"_s);
        return *m_model;
    }

    std::unique_ptr<QSqlQueryModel> m_model;
};

const std::vector<int> Shown {0, 1, 2, 3, 4, 5};

TEST_F(DataSetText, CopyTurnsFloatsIntoTimesByLabel)
{
    fill();
    // 83.456 under Lap Time becomes 1:23.456, while TopSpeed stays a number. The NULL in P is
    // copied as 1, though the CSV text leaves it empty.
    EXPECT_EQ(DataSetCopyText(model(), Shown, true, 3),
        u"Car\tLap\tLap Time\tTOD\tTopSpeed\tP\t\n"
        "7\t12\t1:23.456\t12:34:56.500\t215.25\t1\t\n"
        "11\t13\t1:24.000\t12:36:20.250\t210\t2\t"_s);
}

TEST_F(DataSetText, CopyWithoutFloatsAsTimesStillFormatsTod)
{
    fill();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = DataSetCopyText(model(), {2, 3, 4}, false, 2);
    // The text is already built, so the locale can be reset before the comparison.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text,
        u"Lap Time\tTOD\tTopSpeed\t\n"
        "83,456\t12:34:56,50\t215,25\t\n"
        "84\t12:36:20,25\t210\t"_s);
}

TEST_F(DataSetText, EmptyDataSetCopiesTheHeaderAlone)
{
    EXPECT_EQ(DataSetCopyText(model(), {0, 6}, true, 3), u"Car\tTeam\t"_s);
}

TEST_F(DataSetText, CsvWritesEveryFieldByNameAndTodAsTimeOfDay)
{
    fill();
    // The header has the field name LapTime, not the label, and each line ends with a comma before
    // CR LF.
    EXPECT_EQ(DataSetCsvText(model()),
        u"Car,Lap,LapTime,TOD,TopSpeed,P,Team,\r\n"
        "7,12,83.456,12:34:56.500,215.25,,\"Smith, Jones\",\r\n"
        "11,13,84,12:36:20.250,210,2,'=cmd,\r\n"_s);
}

TEST_F(DataSetText, CsvFileReadsEveryRowOfALazyModel)
{
    // SQLite reports no row count, so the model fetches in portions; 600 rows need more than the
    // first.
    QSqlQuery q(QSqlDatabase::database(u"datasettext"_s));
    ASSERT_TRUE(
        q.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
               "INSERT INTO Laps (Car, Lap) SELECT 'x', i FROM n"_s));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveDataSetToCsv(&model(), dir.filePath(u"all"_s));
    QFile file(dir.filePath(u"all.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 602); // header, 600 records, empty rest after the last CR LF
    EXPECT_EQ(lines.at(600), QByteArray("x,600,,,,,,\r"));

    SaveDataSetToCsv(nullptr, dir.filePath(u"none"_s));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"none.csv"_s)));
}

} // namespace
} // namespace vantrel
