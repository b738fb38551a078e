// Engine daemons sharing one vod over RTMFP peers (the harness of PeersBench.h). The RTMFP server
// role (introductions and peer lists) is played by the Python server of the RTMFP tests, which needs
// python3 with the cryptography module.
// Usage: rtmfp_peers_bench [engines=8] [segments=30] [CDN delay ms=400] [start gap s=3]
//                          [urgent upload 0/1=1]

#include <cstdio>
#include <string>

#include "bench/PeersBench.h"
#include "tests/support/RtmfpServerProcess.h"

int main(int argc, char** argv) {
    if (!testing_support::rtmfpServerUsable()) {
        std::fprintf(stderr, "rtmfp_peers_bench needs python3 with the cryptography module\n");
        return 1;
    }
    // The rounds and seconds bound the server's life well beyond any run of the benchmark.
    testing_support::RtmfpServerProcess server(RTMFP_SERVER_SCRIPT, RTMFP_FIXTURE_DIR, 1000000000, 100000);
    if (server.port <= 0) {
        std::fprintf(stderr, "the RTMFP server did not start\n");
        return 1;
    }
    peers_bench::PeerKind kind;
    kind.name = "RTMFP";
    kind.key = "rtmfp";
    kind.protocolIndex = 2;
    kind.rtmfpServer = "127.0.0.1:" + std::to_string(server.port);
    return peers_bench::run(peers_bench::parseOptions(argc, argv), kind);
}
