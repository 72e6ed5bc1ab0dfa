#pragma once

#include <QDateTime>
#include <QFile>
#include <QSet>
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

// Writes a refusal that every later object of the same car would repeat once per key (what was
// refused and the car's number), so the log names each refused car without a line per object.
// It keeps at most MaxKeys keys, each cut to MaxKeyLength characters; once they are all taken,
// one last line says that further refusals go unlogged. Any thread.
class BridgeOnceLog
{
public:
    static constexpr qsizetype MaxKeys = 4096;
    static constexpr qsizetype MaxKeyLength = 64;

    // Writes line to log unless key was written before; returns whether it wrote.
    bool write(BridgeLog &log, const QString &key, const QString &line);

private:
    std::mutex m_mutex;
    QSet<QString> m_keys;
    bool m_full = false;
};

} // namespace vantrel
