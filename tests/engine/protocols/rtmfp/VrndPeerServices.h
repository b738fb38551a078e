#pragma once
// What engine daemons meet through when they trade over RTMFP: the Python RTMFP server, and a devserver
// that plays the P2P selector and the tracker. Engines started here find both.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "tests/engine/protocols/rtmfp/RtmfpTestPeer.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_VRND_BIN

namespace rtmfp_peer_test {

class VrndPeerServices {
  public:
    // Starts the tracker with a selector answer that names both services, enables uploads and disables
    // WebSocket peers; `selectorValues` (",\"name\":value...") are further members of it.
    void start(const std::string& selectorValues) {
        ASSERT_GT(rtmfpServer.port, 0);
        ASSERT_TRUE(tracker.start());
        DevServer::Override selector;
        selector.body =
            "{\"result\":\"success\",\"value\":{\"rtmfpId\":\"127.0.0.1:" + std::to_string(rtmfpServer.port) +
            "\",\"proxyId\":\"127.0.0.1:" + std::to_string(tracker.port()) +
            "\",\"maxPeers\":4,\"hbInterval\":30" + selectorValues +
            ",\"p2pUploadEnabled\":true,\"protocols\":{\"websocket\":{\"disabled\":true}}}}";
        tracker.setOverride("/query", selector);
    }

    // A vrnd on its own loopback `address` and data `folder` that asks this selector, and the devserver
    // for the server time; `extraParams` as VrndEngine takes them.
    std::unique_ptr<testing_support::VrndEngine> engine(const std::string& address,
                                                        const std::filesystem::path& folder,
                                                        const std::string& extraParams = std::string()) {
        return std::make_unique<testing_support::VrndEngine>(
            PALVUE_VRND_BIN, address, folder,
            "&selector_host=127.0.0.1:" + std::to_string(tracker.port()) +
                "&time_host=127.0.0.1:" + std::to_string(tracker.port()) + extraParams);
    }

    ServerProcess rtmfpServer;
    DevServer tracker;
};

// The statistics of the engine's current channel; null before it has one.
inline json::Value channelStats(const testing_support::VrndEngine& engine) {
    const auto state = engine.get("/state/current");
    json::Value report;
    json::Reader reader;
    if (state.status == 0 || !reader.parse(state.body, report, false))
        return json::Value();
    for (const auto& channel : report["state"]["resources"])
        return channel["stats"];
    return json::Value();
}

}  // namespace rtmfp_peer_test

#endif
