#pragma once

#include "analysis/monitors/flagtimescells.h"
#include "windows/analysiswindow.h"

namespace vantrel {

class WindowRegistry;
class WorkTableGrid;

// The flag times window (form "frmFlagTimes", caption "Flag Times"): the session database's
// FlagTimes table, one row per flag period on the colour of its track status. The work-table
// grid reads the table under InputLock and FlagTimesCells draws its cells; painted without the
// lock. It refreshes when shown, on Refresh and, while on screen, at the display refresh after
// a flag was written, so it follows the race. One instance, made at start-up and owned by the
// main window; main thread only.
class TfrmFlagTimes : public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmFlagTimes(TfrmMain &main, QWidget *owner = nullptr);
    ~TfrmFlagTimes() override;

    WorkTableGrid *work() const { return m_work; }
    // Hides IDX and SessionCode, sizes the other columns by their samples and saves the
    // settings and the column file at once.
    void ResetColumns();
    // The display refresh's step: a flag written since the last look marks the
    // window for the refresh that follows.
    void followFlags();

protected:
    void compute() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void saveOwnKeys(IniFile &ini, const QString &section) override;

private:
    WorkTableGrid *m_work = nullptr;
    FlagTimesStamp m_seen;
};

// Registers the flag times window as the start-up window "TfrmFlagTimes". Call once, before the
// start-up windows are made.
void AttachFlagTimes(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
