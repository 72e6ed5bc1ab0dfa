#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vantrel {

class IniFile;
class SessionModel;
struct TrackModelContext;

// Installing a map's track definition file (an INI beside the map file) in the session model:
// the track, its sections and timing lines, the control lines and special-line names, the map
// places of the section labels and a track record the file supplies. The map window reads the
// file and keeps its own fields (labels, scale, offsets); this routine writes the model only.
// The caller holds the model lock (InputLock).

// Limit on the lists a definition file can name (sections, timing lines, custom labels); a
// longer list is skipped, logged, and the rest loads.
constexpr int32_t MaxDefinitionListLength = 1000;

// A list count from the file: a negative count is an empty list, one over MaxDefinitionListLength
// refuses the list (named in skipped, 0 returned).
int32_t BoundedDefinitionCount(int32_t count, const QString &what, QStringList &skipped);

// A number of the file: written with "." always, read with "." or "," so that files written where
// the decimal separator was a comma still load. fallback when absent or no finite number.
double ReadDefinitionNumber(
    const IniFile &ini, const QString &section, const QString &key, double fallback);

// The question a track record stored in a definition file is offered with.
QString SuppliedDefinitionQuestion();

struct TrackDefinitionPrompts
{
    // Asks SuppliedDefinitionQuestion(); true only for an explicit Yes (a question closed
    // unanswered after 5 s is a No). Left empty, the question is the caller's: the load goes on
    // as after a No and hands the record back in suppliedRecord, to be asked without InputLock
    // and, on Yes, taken with AcceptSuppliedTrackDefinition.
    std::function<bool(const QString &question)> confirmSuppliedDefinition;
    // Hands an accepted track record to the live session's track record handler.
    std::function<void(const QString &record)> processTrackRecord;
    // Why a stored track record must not be offered (it describes another track than the one
    // the session holds); empty when it may. Left empty, every record may be offered.
    std::function<QString(const QString &record)> refuseSuppliedRecord;
};

struct TrackDefinitionLoad
{
    bool failed = false; // the load stopped early (message says why)
    QString message;
    QString setSFCaption; // "Set SF (<control line>/<pit control line>)"; primary map only
    QStringList skipped; // lists or records refused, for the log
    bool fullRead = false; // sections and lines came from the file
    bool suppliedOffered = false;
    bool suppliedApplied = false;
    QString suppliedRecord; // the record offered, when the question was left to the caller
};

// Takes the definition into the model. When the model holds sections from the feed and the file
// does not claim authority (CustomDefined), only the section label places (for the same venue and
// track), the control lines (primaryMap), the stored track record (offered through prompts) and
// the custom sections are taken. A file naming a timing line outside the list fails the install
// at that line. The track and timeline records are then taken as new by the next feed record.
TrackDefinitionLoad InstallTrackDefinition(SessionModel &model, const IniFile &ini, bool primaryMap,
    const TrackDefinitionPrompts &prompts, const TrackModelContext &context);

// Yes to a stored track record: it becomes the supplied definition, which stands in for every
// track record of the feed; the caller then hands it to the track record handler, which replaces
// the sections (until then the sections the session holds stay). False (nothing changed) when it
// is empty or already in force.
bool AcceptSuppliedTrackDefinition(SessionModel &model, const QString &record);

} // namespace vantrel
