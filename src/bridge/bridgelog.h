#pragma once

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QString>

#include <mutex>

namespace vantrel {

// "yyyy-mm-dd h:nn:ss", hour without a leading zero: the bridge logs' stamp.
QString BridgeLogStamp(const QDateTime &time);

// Outside text as a log line may show it: every character that is not printable (control and
// escape characters but for line breaks and tabs, which a pretty-printed value holds, unpaired
// surrogates, the replacement character of undecodable bytes) as
// "\uXXXX", cut after limit characters with a note of the whole text's length, so that no
// object can make a log line long or drive the terminal that shows the log.
QString BridgeLogExcerpt(const QString &text, qsizetype limit);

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
    // From now on each line is written as BridgeLogExcerpt(line, limit) gives it; 0 writes lines
    // whole (the traffic log, which the bridge log replay plays back as received).
    void setLineLimit(qsizetype limit);
    void close();
    bool isOpen() const;
    QString fileName() const;

private:
    mutable std::mutex m_mutex;
    QFile m_file;
    qsizetype m_lineLimit = 0;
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
