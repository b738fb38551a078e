#pragma once
// The Python RTMFP server of the RTMFP tests, run by a test or a benchmark: it prints its port first,
// then one line per event, and is stopped with SIGTERM when the object goes.

#include <sys/types.h>
#include <string>
#include <vector>

namespace testing_support {

// Whether python3 with the cryptography module, which the server needs, is installed.
bool rtmfpServerUsable();

class RtmfpServerProcess {
  public:
    // Runs `script` on the keys of `fixtureDir`; the server ends by itself after `rounds` rounds of its
    // loop or `seconds` seconds. `port` stays 0 when it did not start.
    RtmfpServerProcess(const std::string& script, const std::string& fixtureDir, long rounds, int seconds);
    ~RtmfpServerProcess();
    RtmfpServerProcess(const RtmfpServerProcess&) = delete;
    RtmfpServerProcess& operator=(const RtmfpServerProcess&) = delete;

    // Blocks for the next line; empty once the server ended.
    std::string line();
    // Reads what is ready; true when a line starting with `prefix` has been seen so far.
    bool saw(const std::string& prefix);

    int port = 0;

  private:
    bool take(std::string& out);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    std::vector<std::string> seen_;
};

}  // namespace testing_support
