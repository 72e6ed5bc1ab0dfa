#pragma once

// A bridge module with the program's object handlers, fed one line at a time through the
// dispatcher on the test's thread, and read back from its bridge database and debug log.

#include "bridgerig.h"

#include "bridge/tavrinhandlers.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

namespace vantrel::test {

class TavrinObjectTest : public testing::Test, public TavrinRig
{
protected:
    // One object line, e.g. line(u"Team", u"{\"Id\":1}").
    void line(const QString &type, const QString &json)
    {
        send(QStringLiteral("*a.b.") + type + QStringLiteral(":") + json);
    }
    void send(const QString &text)
    {
        TavrinDispatchOptions options;
        WindowWork work;
        dispatcher.handleLine(text, options, work);
    }

    // The rows of a bridge table as "column=value" texts, in row order; null columns left out.
    QStringList rows(const QString &table, const QStringList &columns)
    {
        QStringList result;
        QSqlQuery query(module.database().connection());
        EXPECT_TRUE(query.exec(
            QStringLiteral("SELECT * FROM \"") + table + QStringLiteral("\" ORDER BY rowid")));
        while (query.next()) {
            QStringList fields;
            for (const QString &column : columns) {
                const QVariant value = query.record().value(column);
                if (!value.isNull())
                    fields << column + QStringLiteral("=") + value.toString();
            }
            result << fields.join(u' ');
        }
        return result;
    }

    // The debug log's lines after its banner.
    QStringList reports()
    {
        QStringList lines = debugLines();
        if (!lines.isEmpty())
            lines.removeFirst();
        for (QString &l : lines)
            l = l.trimmed();
        return lines;
    }

    TavrinDispatcher dispatcher {module, TavrinObjectHandlers(module)};
};

} // namespace vantrel::test
