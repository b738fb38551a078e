#pragma once
// A live window of ffmpeg's served on 127.0.0.1, for the live channel tests.

#include <string>

#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/support/LiveHlsWindow.h"
#include "tests/support/TestSupport.h"

namespace channel_testing {

class LiveWindow {
  public:
    LiveWindow() : hls(folder.path() / "live"), served("/live", folder.path() / "live") {}
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(served.port()) + "/live/index.m3u8?stream_id=cam1";
    }

    testing_support::TempHome folder{false};
    testing_support::LiveHlsWindow hls;
    ServedFolder served;
};

}  // namespace channel_testing
