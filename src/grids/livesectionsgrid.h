#pragma once

namespace vantrel {

class TfrmMain;

// The main window's live-sections page as the program runs it: the views that take the frame's
// sgdLiveSections and sgdFastestSplits slots, their start-up layout, and the display refresh's
// step that fills the live-sections grid. Main thread.

// Puts grid views in the place of the frame's two section grids (same object names, columns and
// gestures) and lays out the live-sections columns as the start-up does. Call before the window
// is first shown.
void InstallLiveSectionsGrid(TfrmMain &window);

// The display refresh's RefreshLiveSections step, run with InputLock held: works out the rows,
// texts and looks from the session model and hands them to the grid's model; the view paints
// them later without the lock.
void UpdateLiveSectionsGrid(TfrmMain &window);

} // namespace vantrel
