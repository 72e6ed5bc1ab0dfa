#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>

namespace vantrel {

// The competitor registry: turns a car number (with optional class, transponder
// and qualifying keys) into an index of LiveCompetitors, appending a car the
// first time it is seen and loading that car's user settings (colours, graph
// style, number image, fuel economy, practice time, points) from the files in
// the data folder. It keeps no state of its own. Callers hold the model lock
// (InputLock); the settings files are read on the calling thread.

// Where a new car's settings files and number images are looked for.
struct CarSettingsFolders
{
    QString dataFolder; // CarColors.ini, FuelEconomy.ini, ... and the first CarNumbers folder
    QString programFolder; // the second CarNumbers folder, beside the program file

    // DataFolder() and the running program's folder.
    static CarSettingsFolders current();
};

// The most cars the field holds: the decoder's position limit
// (MaxFeedPositions), which result codes and orders rely on. Every count of
// cars taken from outside input stays within it.
inline constexpr int32_t MaxFieldCars = 1000;

// A record would add a car to a field that already holds MaxFieldCars cars.
// The record fails alone; its handler's caller logs the message.
class FieldFullError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Index of the car, or -1 when the number is blank, or when the car is not in
// the field and add is false. A new car that would make the field larger than
// MaxFieldCars throws FieldFullError, before any settings file is read and
// with the model unchanged; cars already in the field are still found. A key
// argument below 0 means "any"; a car whose own ClassIndex or TransponderID is
// -1 (QualId 0 or less) matches any value.
// The number is compared exactly as received, so " 7" and "7" are two cars.
// When several cars match, the last one wins. A new car starts "IN PIT" with
// its settings loaded (none for the projected post-pit car "PPS"); reload
// re-reads the settings of a car that was found. While the view shows the
// live field, ViewCompetitors is kept on LiveCompetitors across the append.
int32_t FindOrAddCompetitor(SessionModel &model, const QString &number, int32_t classIndex,
    bool add, int32_t transponder = -1, int32_t qualId = -1, bool reload = false,
    const CarSettingsFolders &folders = CarSettingsFolders::current());

// Writes the indices of all matching cars, in index order, into indices as far
// as it has room, and returns how many cars match (possibly more than fit).
// Matching is that of FindOrAddCompetitor, except that any TransponderID below
// 0 matches any transponder. A blank number matches nothing.
int32_t FindCompetitorIndices(const SessionModel &model, const QString &number,
    std::span<int32_t> indices, int32_t classIndex, int32_t transponder, int32_t qualId);

// Index of the last car in the field with exactly that number, -1 when there is none or the
// number is blank: FindOrAddCompetitor's lookup with every other key open, adding no car.
int32_t FindLiveCar(const SessionModel &model, const QString &number);

// Index in car.Drivers of the driver whose DisplayName equals name exactly
// (case-sensitive); appends such a driver when there is none.
int32_t FindOrAddTeamDriver(const QString &name, TCompetitorInfo &car);

// Reads the settings of the car at index from the files in folders (the step
// FindOrAddCompetitor runs for a new car). Missing files, sections or keys
// leave the defaults; an image that cannot be read leaves the car without one
// and is noted in the model's diagnostic log.
void LoadCompetitorSettings(SessionModel &model, int32_t index, const CarSettingsFolders &folders);

// The car-colours file the registry reads: the run type's own file
// ("CarColors" + RunType + ".ini", the run type cleaned for use in a file
// name) when the session code is longer than 2 characters and that file
// exists, else "CarColors.ini". Always a file inside dataFolder; empty when
// there is no data folder.
QString CarColorsFileName(const TSessionInfo &session, const QString &dataFolder);

} // namespace vantrel
