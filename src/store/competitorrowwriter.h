#pragma once

#include "feed/entryrecord.h"

namespace vantrel {

class SessionDatabase;

// Writes the entry record's row into the Competitors table of the open
// session database, on the calling thread's connection with bound values; the
// row joins the transaction open on that connection (the parse pass's), else
// commits on its own. The program owns it beside the database, which must
// outlive it; used on the thread that decodes, under InputLock.
class CompetitorRowWriter : public EntryRows
{
public:
    explicit CompetitorRowWriter(SessionDatabase &database);

    bool competitorsTableExists() override;
    // The key is matched as the columns will hold it (texts cut to their
    // widths), so a long session code or car number finds its own row again.
    void writeCompetitorRow(const CompetitorEntryRow &row) override;

    // For a source whose cars may be entered before their transponder is known (the bridge):
    // when the car has no row under row.TransponderID yet, its row filed under no transponder
    // (-1) takes that transponder, so that writeCompetitorRow edits it instead of leaving an
    // empty row beside the car's. Nothing changes for a row without a transponder.
    void takeOverRowWithoutTransponder(const CompetitorEntryRow &row);
    // The start position of the car's existing row (found by the row's key), for a source that
    // learns it after the row was written; no row is added.
    void updateStartPosition(const CompetitorEntryRow &row);

private:
    SessionDatabase &m_database;
};

} // namespace vantrel
