#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The two default column sets of the results grid. Plain data; any thread.

// For sessions other than races.
const QStringList &DefaultResultColumns();
// For races (run type "R").
const QStringList &DefaultRaceResultColumns();

// What the default column set does to the main window: the results grid's
// codes and the title of the session status grid's third column.
struct DefaultResultsLayout
{
    QStringList Codes;
    QString StatusColumnTitle;
};

// The default set for a session of this run type: the race set and "Laps To
// Go" for "R", else the other set and "Time To Go".
DefaultResultsLayout DefaultResultsColumnsFor(const QString &runType);

} // namespace vantrel
