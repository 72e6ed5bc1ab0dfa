#pragma once

#include <QObject>

#include <functional>

class QAction;

namespace vantrel {

class TfrmMain;

// The main window's race-control corrections: track status GREEN and YELLOW, Recalculate Passes,
// Populate Lap Data, Find Car, Fix Map and Validate Timelines, each bound to its menu item. They
// change the live session through its own routines and leave the showing to the display refresh.
// Owned by the main window; main thread.
class CorrectionCommands : public QObject
{
public:
    explicit CorrectionCommands(TfrmMain &window);

    void SetFlagGREEN();
    void mnuFlagYELLOWClick();
    void RecalculatePasses();
    void PopulateLapData();
    void FindCar();
    void FixMap();
    void mnuValidateTimelinesClick();

    // Fix Map's work: every track map window rescales its track and labels to its image. Set by
    // whoever makes the track maps; Fix Map does nothing while it is empty.
    std::function<void()> scaleTrackMaps;

private:
    QAction *item(const char16_t *name) const;

    TfrmMain &m_window;
};

} // namespace vantrel
