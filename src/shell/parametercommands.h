#pragma once

#include <QObject>

class QAction;

namespace vantrel {

class TfrmMain;

// The main window's session parameters: the session filter, the time-of-day offsets, section
// minimum times (double-click on the best splits), the team car's custom average lap time, the
// qualifying rolling-lap average, the QRank+ lap and the lap factor. Each asks for its value,
// stores it and starts what depends on it; the reading and the recomputations are the model's
// (model/sessionparameters.h). Owned by the main window; main thread.
class ParameterCommands : public QObject
{
public:
    explicit ParameterCommands(TfrmMain &window);

    // fromMenu: ask first; otherwise (the setup dialog) apply the stored value again.
    void SetSessionCode(bool fromMenu);
    void SetTODoffset();
    // row and column as the grid numbers them, its title row being row 0.
    void setMinimumSectionTime(int column, int row);
    void mnuOverRideAverageLaptimeClick(bool fromMenu);
    void mnuCalculateQRollingLapAverageClick();
    void setSortByQRankPlus(bool fromMenu);
    void SetLapFactor();
    // Shows the setup window (when there is one) in front, on its "Pit Stops" page.
    void SetFuelEconomy();

private:
    QAction *item(const char16_t *name) const;

    TfrmMain &m_window;
};

} // namespace vantrel
