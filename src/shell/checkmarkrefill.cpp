/*
 * Holds one program-wide callback that RefillAfterCheckmark runs with the given main window;
 * setting another replaces it, and an empty one is skipped.
 */
#include "shell/checkmarkrefill.h"

namespace vantrel {

namespace {

std::function<void(TfrmMain &)> &refillHook()
{
    static std::function<void(TfrmMain &)> hook;
    return hook;
}

} // namespace

void SetCheckmarkRefill(std::function<void(TfrmMain &)> refill)
{
    refillHook() = std::move(refill);
}

void RefillAfterCheckmark(TfrmMain &main)
{
    if (refillHook())
        refillHook()(main);
}

} // namespace vantrel
