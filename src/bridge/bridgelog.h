#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <mutex>

namespace vantrel {

// "yyyy-mm-dd h:nn:ss", hour without a leading zero: the bridge logs' stamp.
QString BridgeLogStamp(const QDateTime &time);

// One bridge log file ("Tavrin_<date>.log", "Tavrin_Debug_<date>.log"). The
// log is the only writer of its file: any thread hands it whole lines, which
// it appends and flushes under its own lock, so lines never interleave. A file
// that cannot be opened leaves the log closed and every line is dropped.
class BridgeLog
{
public:
    // Opens folder + prefix + "yyyy-mm-dd.log" for appending (created when
    // missing) and writes the banner line. Returns false when it cannot.
    bool open(const QString &folder, const QString &prefix, const QString &banner,
        const QDateTime &now = QDateTime::currentDateTime());
    void writeLine(const QString &line);
    void close();
    bool isOpen() const;
    QString fileName() const;

private:
    mutable std::mutex m_mutex;
    QFile m_file;
};

} // namespace vantrel
