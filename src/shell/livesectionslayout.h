#pragma once

#include <cstdint>

namespace vantrel {

class TfrmMain;
enum class LiveLayoutSender : uint8_t;

// The live-sections grid's column layout as the main window applies it: the layout rules of
// analysis/livesections run on the grid's columns with the window's checks, font and settings,
// and the result goes back to the views. Main thread; each step takes InputLock only to copy the
// track facts it needs.

// Rebuilds (Application, ResetColumns) or relabels the titles, then repaints the title row and
// lays the fastest-splits grid over them.
void SetupLiveSectionsLayout(TfrmMain &window, LiveLayoutSender sender);

// Drops untitled columns, applies the width rules and the row height, then re-lays the section
// columns (which lays the fastest-splits grid too).
void SizeLiveSectionsLayout(TfrmMain &window, LiveLayoutSender sender);

// Reads the saved digits, titles and widths from the checked display template, or the program
// settings file when none is checked or its template does not exist; sets the track's oval flag
// by the template's kind or the venue.
void LoadLiveSectionsLayout(TfrmMain &window);

// The start-up's order: rebuild, size, four digits, then the saved layout.
void InitLiveSectionsLayout(TfrmMain &window);

// Copies the layout to the fastest-splits grid with its own titles and fixed texts.
void SyncFastestSplitsLayout(TfrmMain &window);

} // namespace vantrel
