#include "replayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

// A session log damaged in the ways a feed or a copied file gets damaged, replayed through the
// headless replayer: every valid record around the damage must reach the session database as it
// does from the clean log. The clean log is three entered cars doing three laps (58 records).

namespace {

const char Sep = '\xA6';

QByteArrayList cleanLines()
{
    QFile file(QStringLiteral(VANTREL_ENTRY_LOG));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QByteArray joined(const QByteArrayList &lines, const QByteArray &end = "\r\n")
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + end;
    return text;
}

// The damage goes in after the entries, between laps, and just before the end.
QByteArray withDamage(const QByteArrayList &damage)
{
    QByteArrayList lines = cleanLines();
    // Later points first, so that the earlier indexes stay put.
    for (const qsizetype at : {qsizetype(50), qsizetype(21), qsizetype(5)}) {
        for (qsizetype i = damage.size(); i-- > 0;)
            lines.insert(at, damage.at(i));
    }
    return joined(lines);
}

QByteArray record(std::initializer_list<QByteArray> fields)
{
    QByteArray text;
    for (const QByteArray &f : fields) {
        if (!text.isEmpty())
            text += Sep;
        text += f;
    }
    return text;
}

// Every row of every table, as text, tables by name and rows sorted: the whole stored session.
std::map<QString, QStringList> storedRows(const QString &database)
{
    std::map<QString, QStringList> rows;
    const QString connection = u"hostile-"_s + database;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(database);
        if (!db.open())
            return rows;
        const QStringList tables = db.tables();
        for (const QString &table : tables) {
            QSqlQuery query(db);
            query.exec(u"SELECT * FROM \""_s + table + u'"');
            QStringList &list = rows[table];
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i) {
                    // When this machine wrote the row, from its own clock: differs every run.
                    if (query.record().fieldName(i) == u"TimeStamp"_s)
                        continue;
                    values << (query.isNull(i) ? u"null"_s : query.value(i).toString());
                }
                list << values.join(u'|');
            }
            list.sort();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

struct HostileReplayed
{
    bool ok = false;
    vantrel::ReplaySummary summary;
    std::map<QString, QStringList> rows;
};

HostileReplayed replayBytes(const QByteArray &log, bool useWorker = false)
{
    HostileReplayed result;
    QTemporaryDir dir;
    if (!dir.isValid())
        return result;
    const QString logFile = dir.filePath(u"session.log"_s);
    QFile file(logFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
        return result;
    file.close();
    vantrel::ReplayOptions options;
    options.logFile = logFile;
    options.outFolder = dir.filePath(u"out"_s);
    options.useWorker = useWorker;
    options.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0)); };
    QString error;
    result.ok = vantrel::RunReplay(options, result.summary, &error);
    if (result.ok)
        result.rows = storedRows(result.summary.database);
    return result;
}

const HostileReplayed &cleanReplay()
{
    static const HostileReplayed clean = replayBytes(joined(cleanLines()));
    return clean;
}

void expectSameRows(const HostileReplayed &damaged)
{
    const HostileReplayed &clean = cleanReplay();
    ASSERT_TRUE(clean.ok);
    ASSERT_TRUE(damaged.ok);
    ASSERT_FALSE(clean.rows.at(u"SessionLog"_s).isEmpty());
    for (const auto &[table, rows] : clean.rows) {
        const auto found = damaged.rows.find(table);
        ASSERT_NE(found, damaged.rows.end()) << table.toStdString();
        EXPECT_EQ(found->second.join(u'\n').toStdString(), rows.join(u'\n').toStdString())
            << table.toStdString();
    }
    EXPECT_EQ(damaged.summary.cars, 3);
    EXPECT_EQ(damaged.summary.laps, 9);
    EXPECT_EQ(damaged.summary.overallOrder, clean.summary.overallOrder);
}

struct DamageCase
{
    const char *name;
    std::function<QByteArray()> log;
};

class HostileLog : public testing::TestWithParam<DamageCase>
{
};

TEST_P(HostileLog, KeepsEveryValidRecordAroundTheDamage)
{
    expectSameRows(replayBytes(GetParam().log()));
}

QByteArray lineOfKind(char kind)
{
    for (const QByteArray &line : cleanLines()) {
        if (line.size() > 1 && line.at(1) == kind)
            return line;
    }
    return {};
}

const DamageCase DamageCases[] = {
    {"TruncatedRecords",
        [] {
            const QByteArray lap = lineOfKind('C');
            return withDamage({lap.left(lap.size() / 2), lap.left(9), "$C", "$"});
        }},
    {"LineFeedOnlyLineEnds", [] { return joined(cleanLines(), "\n"); }},
    {"LastLineWithoutLineEnd", [] { return joined(cleanLines()).chopped(2); }},
    {"BareCarriageReturns",
        [] {
            return withDamage({record({"$Z", "N", "1", "24R"}) + '\r', "\r\r\r"});
        }},
    {"MegabyteLines",
        [] {
            // One longer than any line the reader takes, one just short of it that reaches the
            // decoder as a record with a huge field.
            return withDamage({QByteArray(1536 * 1024, 'x'),
                record({"$A", "N", QByteArray(1000 * 1000, 'A'), "24R", "text"})});
        }},
    {"NulBytes",
        [] {
            // A NUL inside a lap count leaves no number to read: the record fails alone.
            QByteArrayList lap = lineOfKind('C').split(Sep);
            lap[7] = QByteArray("1\0", 2);
            return withDamage(
                {QByteArray("\0\0\0", 3), QByteArray("$\0C\0", 4) + Sep + "N", lap.join(Sep)});
        }},
    {"CountsAndLapsFarOutOfRange",
        [] {
            QByteArrayList damage;
            for (const QByteArray &laps : {QByteArray("7FFFFFFF"), QByteArray("-80000000"),
                     QByteArray("FFFFFFFFFFFFFFFFFFFF"), QByteArray("-1")}) {
                damage << record({"$C", "N", "650099", "24R", "1", "1", "65", laps, "EE48", "EA60",
                    "T", "EA60", laps, "0", laps, "0", laps, "1", "EA60", "Active", "G", laps, laps,
                    "1", laps, ""});
            }
            damage << record({"$T", "U", "x", "24R", "Test Park", "R", "2.5", "7FFFFFFF", "S1"});
            damage << record(
                {"$H", "U", "C", "24R", "G", "FFFFFFFFFFFFFFFFFF", "-7FFFFFFF", "7FFFFFFF", "0"});
            return withDamage(damage);
        }},
    {"NumbersInTheWrongBase",
        [] {
            return withDamage({record({"$C", "N", "650077", "24R", "1", "1", "65", "0x3", "9Z",
                                   "12.5", "T", "EA60", "1", "0", "0", "0", "0", "1", "EA60",
                                   "Active", "G", "0", "0", "1", "0", ""}),
                record({"$H", "U", "1", "24R", "G", "not hex", "+-1", "0", "1e5"})});
        }},
    {"UnknownRecordKinds",
        [] {
            return withDamage({record({"$Z", "N", "1", "24R", "something"}),
                record({"$9", "N", "1", "24R"}), record({"$\xA6", "N", "1", "24R"}), "$$$$$$$$$$",
                record({"$c", "N", "650001", "24R", "1", "1", "65", "1"})});
        }},
};

INSTANTIATE_TEST_SUITE_P(Damage, HostileLog, testing::ValuesIn(DamageCases),
    [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// The feed repeats a record when a connection is made again or a lap's gaps are corrected: the
// same completed lap twice adds no lap row, the same entry twice no car.
TEST(HostileLogRepeats, ARepeatedRecordStoresNothingTwice)
{
    QByteArrayList lines = cleanLines();
    QByteArrayList repeated;
    for (const QByteArray &line : lines) {
        repeated << line;
        if (line.startsWith("$C") || line.startsWith("$E"))
            repeated << line;
    }
    expectSameRows(replayBytes(joined(repeated)));
}

// The parse worker meets the damage as the parse timer does.
TEST(HostileLogWorker, KeepsEveryValidRecordAroundTheDamage)
{
    const HostileReplayed worker = replayBytes(DamageCases[0].log(), true);
    expectSameRows(worker);
}

} // namespace
