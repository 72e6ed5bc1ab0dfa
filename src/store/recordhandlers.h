#pragma once

#include "feed/completedlap.h"
#include "feed/linecrossing.h"
#include "feed/trackinforecord.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/qualifyingrowwriter.h"
#include "store/stintrowwriter.h"

#include <functional>
#include <memory>

namespace vantrel {

class SessionDatabase;
class TTimeGear;
class WeatherLog;

// What the record handlers read from the program beyond the model and the
// session database. Empty members take the handlers' defaults.
struct RecordHandlerSetup
{
    std::function<TrackModelContext()> trackModelContext;
    std::function<QByteArray()> customTrackRecord;
    std::function<CompletedLapSettings()> lapSettings;
    std::function<CarSettingsFolders()> carSettingsFolders;
    std::function<QString()> teamCars;
    std::function<void(const QString &text)> debugTrace;
    // The local date-time now, in days since 1899-12-30. Empty: the system clock.
    std::function<double()> now;
    // The same as a date-time, for the rows that keep one. Empty: the system clock.
    std::function<QDateTime()> timeStamp;
    // The date-time that stamps a car's telemetry ($P) and judges it fresh ($O). Empty: now.
    std::function<double()> telemetryNow;
    // The folder of the day's weather log and the title in its banner. Empty
    // folder function: no weather log.
    std::function<QString()> weatherLogFolder;
    QString applicationTitle;
    // The computer's clock runs days behind the feed (called once, on the decoding thread
    // under InputLock; post the warning, never wait). Empty: the program log.
    std::function<void(const QString &text)> clockMismatch;
};

// The feed's record handlers wired to one session database: track and
// timeline records, completed laps and line crossings, with the row writers
// they use. The program and the replayer each own one beside their decoder;
// it must live as long as the decoder decodes. Made on the main thread; the
// handlers then run wherever the decoder runs, under InputLock.
class RecordHandlers
{
public:
    RecordHandlers(TTimeGear &gear, SessionDatabase &database, RecordHandlerSetup setup);
    ~RecordHandlers();
    RecordHandlers(const RecordHandlers &) = delete;
    RecordHandlers &operator=(const RecordHandlers &) = delete;

private:
    LapRowWriter m_lapRows;
    std::unique_ptr<WeatherLog> m_weatherLog; // opened at the first weather record
    CompetitorRowWriter m_competitorRows;
    QualifyingRowWriter m_qualifyingRows;
    StintRowWriter m_stintRows;
};

} // namespace vantrel
