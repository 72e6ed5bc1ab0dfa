// Proves that the ThreadSanitizer job can see a race on the session model; scripts/tsan.sh runs
// it in both ways and fails when either answer is wrong. The main thread writes a model field
// under the model lock, as the parse worker does; a second thread reads it as a display refresh
// would. "unlocked": the reader does not take the lock, which the sanitizer must report (the
// program then exits with the sanitizer's code). "locked": it takes the lock, which the sanitizer
// must see, so the run stays silent.

#include "feed/feedinput.h"
#include "model/sessionmodel.h"

#include <QMutexLocker>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

using vantrel::FeedInput;
using vantrel::ModelLock;
using vantrel::SessionModel;

int main(int argc, char **argv)
{
    if (argc != 2
        || (std::strcmp(argv[1], "locked") != 0 && std::strcmp(argv[1], "unlocked") != 0)) {
        std::fprintf(stderr, "usage: %s locked|unlocked\n", argv[0]);
        return 2;
    }
    const bool locked = std::strcmp(argv[1], "locked") == 0;
    FeedInput input;
    const auto model = std::make_unique<SessionModel>();

    int32_t seen = 0;
    std::thread display([&] {
        std::optional<QMutexLocker<ModelLock>> hold;
        if (locked)
            hold.emplace(&input.InputLock);
        seen = model->LeaderLapTime;
    });
    {
        const QMutexLocker lock(&input.InputLock);
        model->LeaderLapTime = 912345;
    }
    display.join();
    std::printf("leader lap time read: %d\n", int(seen));
    return 0;
}
