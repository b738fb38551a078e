#pragma once
// What a GSLB client under test told its channel: how often it asked for the playlist, the last
// open answer, and how many server errors it reported.

#include <cstdint>
#include <string>

#include "engine/channels/gslb/GslbClient.h"

namespace channel_testing {

class GslbTestListener : public logic::gslb::GslbEventListener {
  public:
    void requestMeta() override { ++metaRequests; }
    void respondOpen(int32_t code, const std::string& text, const std::string& answer) override {
        ++responses;
        respondCode = code;
        details = text;
        body = answer;
    }
    void reportServerError(int32_t, const core::tarnel::HttpDownloader&) override { ++reported; }
    void recordServerError(int32_t, const core::tarnel::HttpDownloader&) override {}
    void reportStage(int32_t, int64_t, int64_t, int32_t, const core::tarnel::HttpDownloader&) override {}
    // Whether the query ended, with a playlist to fetch or with an answer.
    bool settled() const { return metaRequests > 0 || respondCode != 0; }

    int metaRequests = 0;
    int respondCode = 0;
    int responses = 0;
    std::string details;
    std::string body;
    int reported = 0;
};

}  // namespace channel_testing
