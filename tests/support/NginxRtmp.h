#pragma once
// A real RTMP server for tests: nginx with its RTMP module on 127.0.0.1 from a private prefix, and an
// ffmpeg publisher that sends it a live test picture (H.264, 25 fps) and tone (AAC) in real time.
// Needs nginx, its RTMP module and ffmpeg; `available()` says.

#include <sys/types.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace testing_support {

class NginxRtmp {
  public:
    NginxRtmp();
    // Stops the publisher and the server.
    ~NginxRtmp();
    NginxRtmp(const NginxRtmp&) = delete;
    NginxRtmp& operator=(const NginxRtmp&) = delete;

    static bool available();

    // Starts nginx on an ephemeral port and returns once it takes connections; false when it did not
    // come up.
    bool start();
    // Publishes to the stream `name` of application "live" for `seconds`.
    void publish(const std::string& name, int seconds = 60);

    int port() const { return port_; }
    // "rtmp://127.0.0.1:<port>/live/<name>".
    std::string url(const std::string& name) const;
    // For failure messages.
    std::string errorLog() const;
    std::string publisherLog() const;

  private:
    TempHome home_{false};
    std::string nginx_;
    std::string ffmpeg_;
    int port_ = 0;
    pid_t nginxPid_ = -1;
    pid_t ffmpegPid_ = -1;
};

}  // namespace testing_support
