#pragma once

#include <functional>

namespace vantrel {

class TfrmMain;

// What a car's check mark change refills besides the results grid: the split windows' grids,
// from the tables they hold, without a new computation. The program sets it once at start-up,
// before the main window shows; an empty refill does nothing. Main thread.
void SetCheckmarkRefill(std::function<void(TfrmMain &)> refill);
void RefillAfterCheckmark(TfrmMain &main);

} // namespace vantrel
