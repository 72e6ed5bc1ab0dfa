#pragma once

#include <QObject>

namespace vantrel {

class TfrmMain;

// File > "Load Session" and File > Save > "Save Session": ask for the file and hand it to the
// live session, which loads or saves it and announces the outcome. Owned by the main window;
// main thread.
class SessionFileCommands : public QObject
{
public:
    explicit SessionFileCommands(TfrmMain &window);

    // The menu commands; a cancelled dialog does nothing.
    void LoadSessionStream();
    void LoadTelemetry();
    void SaveSessionStream();

private:
    TfrmMain &m_window;
};

} // namespace vantrel
