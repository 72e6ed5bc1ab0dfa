#pragma once

#include "feedharness.h"

#include "bridge/tavrinmodule.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The bridge module as the bridge lines fuzz targets drive it: its dispatcher and every object
// handler over one live session (FeedHarness), with the bridge database in memory and run 1 as
// the active run, so that objects of that run reach the session model. An input is handled in
// one pass as the bridge worker runs one: the input-busy flag held, the session database's and
// the bridge database's transactions open.

namespace vantrel::fuzz {

class BridgeHarness
{
public:
    enum class Modules {
        PerInput, // a new module on a new bridge database for every input
        Persistent, // one module and database for the whole run, brought back after each input
    };

    explicit BridgeHarness(Modules modules);
    ~BridgeHarness();
    BridgeHarness(const BridgeHarness &) = delete;
    BridgeHarness &operator=(const BridgeHarness &) = delete;

    // Handles the input, read as UTF-8 and cut at its line ends, then brings the session (and a
    // persistent module) back to where a new one starts.
    void handle(const uint8_t *data, size_t size);

private:
    void makeModule();
    void dropModule();
    void resetModule();
    void emptyBridgeTables();
    void boundDebugLog();

    const Modules m_modules;
    FeedHarness m_feed;
    const QString m_logs;
    std::unique_ptr<TavrinModule> m_module;
};

} // namespace vantrel::fuzz
