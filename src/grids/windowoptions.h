#pragma once

#include "analysis/results/gridstyle.h"

#include <QString>

namespace vantrel {

class TfrmMain;

// What the grids of the main window read from it at each refresh. Main thread.

// Whether the main window's menu item of that name exists and is checked.
bool MenuChecked(TfrmMain &window, const QString &name);

// The colours and checks every grid's styles share, as the window holds them now.
GridStyleOptions WindowGridStyle(TfrmMain &window);

} // namespace vantrel
