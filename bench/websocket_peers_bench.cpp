// Engine daemons sharing one vod over WebSocket peers (the harness of PeersBench.h).
// Usage: websocket_peers_bench [engines=8] [segments=30] [CDN delay ms=400] [start gap s=3]
//                              [urgent upload 0/1=1]

#include "bench/PeersBench.h"

int main(int argc, char** argv) {
    peers_bench::PeerKind kind;
    kind.name = "WebSocket";
    kind.key = "websocket";
    kind.protocolIndex = 3;
    return peers_bench::run(peers_bench::parseOptions(argc, argv), kind);
}
