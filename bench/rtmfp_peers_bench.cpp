// Engine daemons sharing one vod over RTMFP peers (the harness of PeersBench.h). The RTMFP server
// role (introductions and peer lists) is played by the Python server of the RTMFP tests, which needs
// python3 with the cryptography module.
// Usage: rtmfp_peers_bench [engines=8] [segments=30] [CDN delay ms=400] [start gap s=3]
//                          [urgent upload 0/1=1]

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/PeersBench.h"

extern char** environ;

namespace {

// The Python RTMFP server, stopped when the object goes; port 0 when it did not start.
class RtmfpServer {
  public:
    RtmfpServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The rounds and seconds bound the server's life well beyond any run of the benchmark.
        std::vector<std::string> all = {"/usr/bin/python3",
                                        std::string(RTMFP_SERVER_SCRIPT),
                                        RTMFP_FIXTURE_DIR,
                                        "--rounds",
                                        "1000000000",
                                        "--seconds",
                                        "100000"};
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
        if (!spawned) {
            pid_ = -1;
            return;
        }
        char line[256];
        if (out_ != nullptr && fgets(line, sizeof line, out_) != nullptr &&
            std::string(line).rfind("PORT ", 0) == 0)
            port = std::atoi(line + 5);
    }
    ~RtmfpServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ != nullptr)
            fclose(out_);
    }
    RtmfpServer(const RtmfpServer&) = delete;
    RtmfpServer& operator=(const RtmfpServer&) = delete;

    int port = 0;

  private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (access("/usr/bin/python3", X_OK) != 0 ||
        system("/usr/bin/python3 -c 'import cryptography' >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "rtmfp_peers_bench needs python3 with the cryptography module\n");
        return 1;
    }
    RtmfpServer server;
    if (server.port <= 0) {
        std::fprintf(stderr, "the RTMFP server did not start\n");
        return 1;
    }
    peers_bench::PeerKind kind;
    kind.name = "RTMFP";
    kind.protocolIndex = 2;
    kind.selectorProtocols =
        "{\"cdn\":{\"disabled\":false},\"rtmfp\":{\"disabled\":false},\"websocket\":{\"disabled\":true},"
        "\"webrtc\":{\"disabled\":true}}";
    kind.rtmfpServer = "127.0.0.1:" + std::to_string(server.port);
    kind.disableParam = "disable_rtmfp=1";
    return peers_bench::run(peers_bench::parseOptions(argc, argv), kind);
}
