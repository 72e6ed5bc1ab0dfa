#pragma once

#include "model/sessioninfo.h"
#include "model/trackdata.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>

namespace vantrel {

// The day's weather log: a comma-separated text file in the log folder with one
// line of readings per weather record, for reading outside the program. The
// file is opened at the first record of a run and stays open until the object
// goes, so a run past midnight keeps writing into the file of the day it began.
// Owned next to the feed decoder; used only by the thread that decodes.
class WeatherLog
{
public:
    using Clock = std::function<QDateTime()>;

    // logFolder is the folder of the program's logs; applicationTitle goes
    // into the banner. clock gives the local time (tests pass their own).
    WeatherLog(const QString &logFolder, const QString &applicationTitle, Clock clock = {});

    bool isOpen() const { return m_file.isOpen(); }
    // The file in use; empty until it was opened.
    QString fileName() const { return m_file.fileName(); }

private:
    friend void AppendWeatherLog(
        WeatherLog &log, const TSessionInfo &session, const TTrackData &track, bool writeHeader);
    void openFile();
    bool writeLine(const QString &line);

    QString m_logFolder;
    QString m_title;
    Clock m_clock;
    QFile m_file;
};

// Adds the readings of the session header and of every timing line that carries
// a temperature sensor as one line to the weather log, after a banner when the
// file was just opened and the column header when writeHeader is set. Throws
// std::runtime_error when the file cannot be opened or created (the caller
// counts the record as failed); a line that cannot be written is dropped.
void AppendWeatherLog(
    WeatherLog &log, const TSessionInfo &session, const TTrackData &track, bool writeHeader);

// The number format of the log: value rounded to `precision` significant
// digits and written with exactly `digits` decimals and "."; a value with more
// than `precision` digits before the point is written in scientific notation.
QString formatWeatherValue(double value, int precision, int digits);

} // namespace vantrel
