#pragma once

#include "support/eventwait.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>

#include <memory>

namespace vantrel::test {

// A reader of the workstation's feed servers on loopback that collects complete lines.
struct FeedReader
{
    explicit FeedReader(quint16 port)
    {
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        socket->waitForConnected(5000);
    }
    // Waits until at least count lines have arrived.
    bool waitForLines(qsizetype count)
    {
        return test::waitFor([&] {
            while (socket->canReadLine())
                lines.append(socket->readLine().chopped(2));
            return lines.size() >= count;
        });
    }
    // Waits for the first line that starts with prefix; empty when none came.
    QByteArray waitForLineStartingWith(const QByteArray &prefix)
    {
        QByteArray found;
        test::waitFor([&] {
            while (socket->canReadLine())
                lines.append(socket->readLine().chopped(2));
            for (const QByteArray &line : lines) {
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QList<QByteArray> lines;
};

} // namespace vantrel::test
