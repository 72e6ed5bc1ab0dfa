#pragma once

#include "analysis/splitanalysis/sectiontimewalk.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct CarSettingsFolders;

// The session-database reads of the split analyses: the cars stored in the database and each
// car's green section times. Nothing filters by session, so every session the database holds
// counts. Values are bound, never written into the statement text. Runs on the thread that owns
// the connection (the main thread's); every call throws DatabaseError when a read fails.

// A forward-only query prepared on db, and its run; either throws DatabaseError with the
// statement and the driver's text when it fails.
QSqlQuery PrepareSplitQuery(const QSqlDatabase &db, const QString &sql);
void ExecSplitQuery(QSqlQuery &query);
// A Null value as an empty optional.
std::optional<int64_t> OptionalInt(const QVariant &value);

// One car (or car and driver) the database holds.
struct StoredCar
{
    QString Number;
    std::optional<QString> Driver; // by-driver list only; empty optional for a Null driver
    QString Class;
};

// "SELECT DISTINCT Number, Driver, Class FROM SessionLog ORDER BY Number, Driver" by drivers,
// else "SELECT DISTINCT Number, Class FROM Competitors ORDER BY Number".
std::vector<StoredCar> ReadStoredCars(const QSqlDatabase &db, bool byDrivers);

// The database modes list every car the database holds: a car missing from the field joins it
// (with its settings files, so its selection mark decides whether a window without Show All
// lists it). A full field adds no more cars. Returns how many cars were added. The caller holds
// InputLock.
int32_t AddStoredCars(
    SessionModel &model, const QSqlDatabase &db, bool byDrivers, const CarSettingsFolders &folders);

// The Engine of the first Competitors row of that class and number; none when there is no such
// row or its Engine is Null.
std::optional<QString> ReadStoredEngine(
    const QSqlDatabase &db, const QString &className, const QString &number);

// A car's green section times ("G" track status, time above 0), by the section name as the
// section log stores it, each list fastest first (equal times in the order they were stored).
using GreenTimesBySection = QHash<QString, std::vector<GreenSectionTime>>;

class GreenSectionTimesReader
{
public:
    // withLap: only passages that carry a lap number, as the database mode reads them.
    GreenSectionTimesReader(const QSqlDatabase &db, bool withLap);

    // The times of a car, and of one driver of it when driver is given.
    GreenTimesBySection read(const QString &number, const std::optional<QString> &driver);

    // The key of a track section in a GreenTimesBySection.
    static QString sectionKey(const QString &sectionName);

private:
    QSqlQuery &query(bool byDriver);

    QSqlDatabase m_db;
    bool m_withLap = false;
    std::optional<QSqlQuery> m_car;
    std::optional<QSqlQuery> m_driver;
};

} // namespace vantrel
