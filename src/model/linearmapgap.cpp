/*
 * Writes one car's gap into the shared model, bounds-checked.
 */
#include "model/linearmapgap.h"

#include "model/sessionmodel.h"

namespace vantrel {

void SetLinearMapGap(SessionModel &model, int32_t index, int32_t gap)
{
    // With 20 cars, index 20 is already outside.
    if (index < 0 || index >= model.ViewCompetitors.length())
        return;
    model.ViewCompetitors[index].LinearMapGap = gap;
}

} // namespace vantrel
