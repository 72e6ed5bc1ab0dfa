#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <deque>
#include <memory>

namespace vantrel {

// A write-only device that deflates everything written to it into one zlib stream on the
// destination, so a large value can be encoded and compressed without holding its plain bytes
// in memory. Bytes are cut into 1 MB pieces that deflate on all cores while the writer goes on;
// each piece starts from the 32 KB before it as its dictionary, and the pieces join into one
// stream (a source of 1 MB or less is deflated in one run). The same bytes always give the same
// stream, whatever sizes they were written in. Owned and used by one thread; the destination is
// written on that thread only.
class DeflateDevice : public QIODevice
{
public:
    // level: zlib level 0-9. The device opens itself write-only.
    DeflateDevice(QIODevice &destination, int level);
    ~DeflateDevice() override; // waits for pieces in work; an unfinished stream stays incomplete

    // Compresses what is left and writes the end of the stream. False, with errorString() set,
    // when a piece failed to deflate or the destination refused bytes (then or before).
    bool finish();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Piece;

    void submit(bool last);
    bool writeDone(bool wait);
    bool writeOut(const QByteArray &bytes);
    bool fail(const QString &text);

    QIODevice &m_destination;
    int m_level;
    QByteArray m_plain; // the piece being filled
    QByteArray m_dictionary; // the last 32 KB of the piece before it
    std::deque<std::unique_ptr<Piece>> m_pending; // in stream order
    unsigned m_maxPending;
    uint32_t m_adler;
    bool m_headerWritten = false;
    bool m_started = false; // a piece went out: the stream is a joined one
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace vantrel
