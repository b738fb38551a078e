// vrnd: runs the streaming engine as a daemon so that people and tests can drive its local HTTP API
// with curl, ffprobe or a browser. Usage: vrnd "port=6990&data_dir=DIR&log_type=4&log_file=DIR/vrn.log".
// The engine's start values "gslb_host=HOST:PORT" and "selector_host=HOST:PORT" point the channels' node
// pools at other services, such as the loopback devserver in tests; "time_host=HOST:PORT" names the time
// service the engine learns the server time from (the devserver answers it too). Without one that answers,
// the first channel opens only after the time request's five-second time-out, on the device's clock.
// The local API listens on "address" (loopback by default); the servers peers reach, the WebSocket share
// server and the RTMFP sockets, listen on "peer_address" (every address by default).
// Runs until SIGINT or SIGTERM, then stops the engine and exits with 0.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/VrnEngine.h"

namespace {

// A value of the start text, decoded; empty when there is none.
std::string startValue(const std::string& params, const char* name) {
    core::common::QueryMap map;
    core::common::parseQueryString(params, map, '&', '=', true, true, true);
    auto found = map.find(name);
    return found == map.end() ? std::string() : core::common::urlDecode(found->second);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s \"port=6990&data_dir=DIR&log_type=4&log_file=DIR/vrn.log\"\n",
                     argv[0]);
        return 2;
    }
    std::string params = argv[1];
    std::string folder = startValue(params, "data_dir");
    int lock = -1;
    if (!folder.empty()) {
        // One engine per data folder: its storage and download files are not shared.
        std::string lockPath = folder + "/vrnd.lock";
        lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) {
            std::perror(("vrnd: cannot open " + lockPath).c_str());
            return 1;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            std::fprintf(stderr, "vrnd: the engine is already running on data folder %s\n", folder.c_str());
            return 1;
        }
    }

    // Blocked before the engine starts, so that its threads inherit the mask and only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    core::entrance::setStartConsoleLine(false);
    if (vrn_start_service(params.c_str(), "vrnd") != 2) {
        std::fprintf(stderr, "vrnd: the engine did not start (see its log)\n");
        return 1;
    }
    std::printf("vrnd: engine %s listening on port %d\n", vrn_version_string(), vrn_service_port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    std::printf("vrnd: %s received, stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    std::fflush(stdout);
    int stopped = vrn_stop_service();
    if (lock >= 0)
        ::close(lock);
    return stopped == 0 ? 0 : 1;
}
