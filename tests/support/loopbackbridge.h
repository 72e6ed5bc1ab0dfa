#pragma once

#include "bridge/bridgeclient.h"
#include "bridge/tavrinmodule.h"

#include <QString>

#include <utility>

namespace vantrel::test {

// Points the bridge module's client at a bridge on the loopback interface and switches it on,
// as a user does in the module's window; the bridge program counts as running, so nothing is
// started. `worker` runs the bridge lines on the module's worker thread.
inline void ConnectToLoopbackBridge(TavrinModule &module, const QString &port, bool worker)
{
    TavrinBridgeHooks hooks;
    hooks.isProcessRunning = [](const QString &) { return true; };
    hooks.startProgram = [](const QString &) { return true; };
    module.client().setHooks(std::move(hooks));
    module.client().controls.address[0] = QStringLiteral("127.0.0.1");
    module.client().controls.port[0] = port;
    module.client().controls.processTavrin = true;
    module.client().controls.multiThread = worker;
    module.client().toggleTavrinBridge(0, true);
}

} // namespace vantrel::test
