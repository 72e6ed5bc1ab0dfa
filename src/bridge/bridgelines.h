#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace vantrel {

class BridgeLog;

// The kinds of line the bridge program sends, told apart by how a line begins.
enum class TavrinLineKind {
    Comment, // begins with "#": progress announcements
    Plus, // begins with "+": an object, whatever its JSON text holds
    Other, // neither a marker nor a "*": ignored
    DataSets, // "*DATASETS="
    ObjectTypes, // "*OBJECTTYPES="
    TimingSets, // "*TIMINGSETS=": ignored
    Series, // "*SERIES="
    Star, // any other line with a "*": an object
};

// One line cut apart. For object lines type and json are the object's; for an object types line
// type is the announced name.
struct TavrinLine
{
    TavrinLineKind kind = TavrinLineKind::Other;
    QString text; // the line from its marker on
    QString type;
    QString json;
};

// Classifies one line (without its CR LF) and cuts its fields. A line that neither begins with
// "#" nor with "+" is read from its first "*" on, so text before it is dropped. Name fields are
// cut at the next "." and the type at the next ":" (a field that opens with a double quote runs
// to the quote before its delimiter); the rest is the JSON text.
TavrinLine ClassifyTavrinLine(const QString &line);

// The traffic log's banner of a connect, before its time stamp. The connect sequence follows it,
// so a replayed log meets it where the connect asked for the run's objects.
inline const QString TavrinConnectBanner = QStringLiteral("--- Tavrin Bridge Client Connect - ");

// The progress of the bulk transfers the bridge announces in comment lines. Start times are
// milliseconds since the epoch, 0 while none is timed; a total is -1 when the announced count
// was no number. The dispatcher and the handlers write, the status display reads: any thread.
struct TavrinProgress
{
    std::atomic<int64_t> StartGetSectionTimes {0};
    std::atomic<int64_t> StartGetLineCrossings {0};
    std::atomic<int64_t> StartGetRefresh {0};
    std::atomic<int64_t> StartGetWeather {0};
    std::atomic<int64_t> StartGetLaps {0};
    std::atomic<int64_t> StartGetPitStops {0};
    std::atomic<int32_t> SectionTimesCount {0};
    std::atomic<int32_t> LineCrossingsCount {0};
    std::atomic<int32_t> WeatherCount {0};
    std::atomic<int32_t> LapCount {0};
    std::atomic<int32_t> SectionTimesTotal {0};
    std::atomic<int32_t> LineCrossingsTotal {0};
    std::atomic<int32_t> WeatherTotal {0};
    std::atomic<int32_t> LapTotal {0};
    // The connect sequence (or its banner in a replayed traffic log) or a run's selection asked
    // for the run's laps after its standings and flag periods; cleared when the laps' transfer
    // ends.
    std::atomic<bool> RunLapsDue {false};
};

// A comment line: an end phrase of a timed collection logs its duration to debugLog and ends
// the timing; a "Sending " line starts it, with its count read as the total. Any other comment
// changes nothing.
void ApplyTavrinComment(
    const QString &line, TavrinProgress &progress, BridgeLog &debugLog, const QDateTime &now);

// The dataset list of a datasets line's JSON text: per array element its "Code" (or, for an
// object without one, the text of its last member's kind), per member of an object root its
// value. Throws (EJsonError) for text that does not parse or a root that is neither array nor
// object. The text is parsed as it came, so names in any script survive.
QStringList LoadDataSetList(const QString &json);
// The same description of an unknown object: the member names instead of their values, and an
// element with a "Code" left empty.
QStringList DescribeUnknownObject(const QString &json);
// The object type names the bridge announced, each once, in the order they came. The bridge
// announces a few dozen; the list keeps at most MaxNames names of at most MaxNameLength
// characters, so that a stream of new names costs neither memory nor time without end. Not
// locked: its owner guards it.
class TavrinObjectTypeList
{
public:
    static constexpr qsizetype MaxNames = 256;
    static constexpr qsizetype MaxNameLength = 128;

    enum class Added {
        New,
        Known, // an entry equals it exactly
        Refused, // the list is full or the name too long: the first such name
        RefusedAgain, // any later one
    };
    Added add(const QString &name);

    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;
    QSet<QString> m_known;
    bool m_refused = false;
};

} // namespace vantrel
