#pragma once

namespace vantrel {

class SessionModel;
struct TrackModelContext;

// Adds the user's own sections (kind "C", between any two timing lines) from
// the track INI of the context: [Track] Sections is the highest number n, and
// [Sections] Section_0 .. Section_n name sections whose [name] Type holds "C",
// with their [name] Start and End lines and [Alias] name. A new one is
// appended; an existing loop section ("L") of that name is only re-typed "C".
// Then rebuilds the track model unless the definition file's own sections are
// in force (CustomDefined) and lines exist. A failed rebuild writes "Error
// sort track in LoadCustomSections" to the diagnostic log. A count above the
// track-section limit is damaged input: it is logged and no custom section is
// read. Runs under the model lock.
void LoadCustomSections(SessionModel &model, const TrackModelContext &context);

} // namespace vantrel
