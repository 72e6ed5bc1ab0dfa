#pragma once

#include "bridge/bridgeclient.h"
#include "bridgeserver.h"
#include "racegenerator.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vantrel::bench {

// What the bridge answers to each refresh a client that connects after the run sends, in the
// order the program sends them: the connect sequence's, then the crossings and section times
// the user fetches. Each answer is one type's transfer between its comments.
inline std::vector<std::pair<QString, QStringList>> CatchUpAnswers(const GeneratedSession &race)
{
    const BridgeServer bridge(race.bridge, 0); // unpaced: the run is over at once
    QStringList types = TavrinConnectRefreshTypes();
    types << QStringLiteral("LINECROSSING") << QStringLiteral("SECTIONTIME");
    std::vector<std::pair<QString, QStringList>> answers;
    for (const QString &type : types) {
        const QByteArray answer
            = bridge.answer("$REFRESH " + type.toLatin1(), std::numeric_limits<int64_t>::max());
        QStringList lines
            = QString::fromUtf8(answer).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            answers.emplace_back(type, std::move(lines));
    }
    return answers;
}

} // namespace vantrel::bench
