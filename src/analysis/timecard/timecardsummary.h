#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;
class TableCursor;

// Writes the session summary rows of a one-car time card into its work table,
// each found again by its Car code and rewritten in place: "BTL" (the session's
// best sections), "P1TL" and "P1BL" (the reference car's optimal and best
// lap), and "VsTL", "VsP1TL", "VsP1BL" (the card car against each). The
// reference car is the leader of the team car's class with
// excludeOtherClasses, else the overall leader; without one the P1 rows are
// left as they are. Without a card car (cardCar outside the field) the "Vs"
// rows are not written. A "Vs" cell whose times are missing stays empty.
// The caller holds the model lock. Throws DatabaseError.
void WriteTimeCardSummaryRows(
    TableCursor &card, const SessionModel &model, int32_t cardCar, bool excludeOtherClasses);

} // namespace vantrel
