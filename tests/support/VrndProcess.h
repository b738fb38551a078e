#pragma once
// A vrnd daemon started by a test or a benchmark: its standard output comes back through a pipe so the
// port it announces can be read, and it is stopped with SIGTERM when the object goes.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/TimeService.h"

namespace testing_support {

class VrndProcess {
  public:
    // Runs `binary` with `params` as its one argument; with `mergeStderr` its standard error goes into
    // the same pipe. A failed start leaves pid() at -1.
    VrndProcess(const std::string& binary, const std::string& params, bool mergeStderr = false);
    ~VrndProcess();
    VrndProcess(const VrndProcess&) = delete;
    VrndProcess& operator=(const VrndProcess&) = delete;

    // Reads the output until the daemon names its port; 0 when it ended without one. What was read is
    // appended to `seen`.
    int readPort(std::string* seen = nullptr);
    // Sends SIGTERM and waits for the exit.
    int stop();
    // Waits for the daemon to end by itself. Both give the exit status (128 + the signal when killed),
    // -1 when nothing runs.
    int wait();

    pid_t pid() const { return pid_; }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int port_ = 0;
};

struct VrndReply {
    int status = 0;
    std::string body;
};

// One GET to a daemon's local server on `address`, read to the end of the connection (or five minutes
// of silence); status 0 when no HTTP answer came.
VrndReply vrndGet(const std::string& address, int port, const std::string& target);

// A loopback port where nothing answers, for the services a test has no stand-in for.
inline constexpr const char* kSilentServiceHost = "127.0.0.1:9";

// The parameters of a download engine whose tasks write below `downloads`, with its GSLB, selector and
// report hosts on kSilentServiceHost.
inline std::string downloadEngineParams(const std::filesystem::path& downloads) {
    return "&vrn_home=" + downloads.string() + "&gslb_host=" + kSilentServiceHost +
           "&selector_host=" + kSilentServiceHost +
           "&test_report=1&test_report_address=" + kSilentServiceHost;
}

// A vrnd listening on `address`, with its data folder and its log "vrn.log" in `folder` (made when
// missing); `extraParams` ("&name=value...") follow. Its port is read at once: 0 when it did not start.
// Every service host the engine knows ("service_host": GSLB, selector, report, ...) is kSilentServiceHost
// unless `extraParams` name one; "gslb_host" and "selector_host" still name those two.
// Unless `extraParams` name a "time_host", the engine learns the server time from a time service of
// its own here, so that its channels open at once rather than after the time request's time-out.
class VrndEngine {
  public:
    VrndEngine(const std::string& binary, const std::string& address, const std::filesystem::path& folder,
               const std::string& extraParams = std::string());

    VrndReply get(const std::string& target) const { return vrndGet(address, port, target); }
    int stop() { return process_.stop(); }
    pid_t pid() const { return process_.pid(); }

    std::string address;
    int port = 0;

  private:
    std::unique_ptr<TimeService> time_;
    VrndProcess process_;
};

// `text` made safe for a query value, as the daemon's "/play?url=" wants it.
std::string percentEncoded(const std::string& text);

// The value of `name` in a query as the engine sent it (not decoded); empty when absent.
std::string queryValue(const std::string& query, const std::string& name);

}  // namespace testing_support
