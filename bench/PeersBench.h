#pragma once
// The harness of the peer benchmarks: N `vrnd` engines on 127.0.0.2, 127.0.0.3, ... with their own data
// folders, started a few seconds apart, play the same vod in real time from one throttled loopback CDN
// (the devserver, which also plays GSLB, selector and tracker). Each run is made twice: with one kind of
// peer, and with peers disabled (the CDN-only figure). A benchmark names the peer kind; the
// harness does the rest.

#include <string>

namespace peers_bench {

struct Options {
    int engines = 8;
    int segments = 30;
    double cdnDelaySeconds = 0.4;
    double startGapSeconds = 3.0;
    // The selector's "p2pUrgentUploadEnabled": whether an engine answers peers while its own urgent
    // segments are incomplete.
    bool urgentUpload = true;
};

// Reads "[engines] [segments] [CDN delay ms] [start gap s] [urgent upload 0/1]" from the command line.
Options parseOptions(int argc, char** argv);

struct PeerKind {
    // Printed in the report, e.g. "WebSocket".
    std::string name;
    // The kind's switch in the selector answer's "protocols" and in the engine's "disable_<key>" start
    // parameter, e.g. "websocket". The selector enables the CDN and this kind only; the CDN-only run
    // starts the engines with the kind disabled.
    std::string key;
    // Index of the peer protocol in the channel statistics (2 RTMFP, 3 WebSocket).
    int protocolIndex = 0;
    // host:port of the RTMFP server named in the selector answer; empty names the devserver.
    std::string rtmfpServer;
};

// Runs both runs and prints the report; the exit status of the program.
int run(const Options& options, const PeerKind& kind);

}  // namespace peers_bench
