/*
 * Routes T and U records to their processing functions; the U handler passes on a result code and
 * status text, while the T handler returns ResultNone unless an exception escapes.
 */
#include "feed/trackhandlers.h"

#include "feed/timegear.h"
#include "feed/timelinerecord.h"

#include <utility>

namespace vantrel {

void registerTrackHandlers(TTimeGear &gear, TrackFeedHooks hooks)
{
    gear.setHandler('T', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        ProcessTrackInfo(gear.session(), record, hooks);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('U', [&gear](const QByteArray &record) {
        return ProcessTimelineMessage(gear.session(), record, gear.FeedStatusText);
    });
}

} // namespace vantrel
