#pragma once

#include "shell/mainwindowhooks.h"

namespace vantrel {

class TavrinModule;
class TfrmMain;
class WindowRegistry;

// The program's windows as the program starts them, so that a test builds the same program:
// the main window's hooks, then every window kind registered with the window manager's
// registry, the main window's grids installed and the start-up windows made. Main thread.
MainWindowHooks ProgramWindowHooks();
// Every window kind with its own code, one line each; a start-up window without one is an
// empty frame until its code arrives. registry and tavrin must outlive frmMain's windows.
void RegisterProgramWindows(WindowRegistry &registry, TfrmMain &frmMain, TavrinModule &tavrin);
// The grids of the main window, the start-up windows (in the registry's order), the track maps
// and the help commands; the registry also makes a closed start-up window again by form name.
void StartProgramWindows(TfrmMain &frmMain, const WindowRegistry &registry);

} // namespace vantrel
