// The devserver as a program of its own: serves until interrupted.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onSignal(int signal) {
    stopSignal = signal;
}

int usage() {
    std::cerr << "usage: devserver [--port N] [--fixtures DIR] [--media DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::filesystem::path fixtures = DevServer::defaultFixturesDir();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 0 || value > 65535) {
                return usage();
            }
            port = static_cast<int>(value);
        } else if (arg == "--fixtures" && i + 1 < argc) {
            fixtures = argv[++i];
        } else if (arg == "--media" && i + 1 < argc) {
            // The CDN's playlist and segments.
            setCdnMediaFolder(argv[++i]);
        } else {
            return usage();
        }
    }

    // The secret shared with an engine started with "link_protect=1&link_secret=...": set, the CDN
    // challenges segment requests. Read from the environment, so that it shows in no process list.
    if (const char* secret = std::getenv("PALVUE_CDN_CHALLENGE_SECRET");
        secret != nullptr && *secret != '\0') {
        setCdnChallengeSecret(secret);
    }

    DevServer server(fixtures);
    if (!server.start(port)) {
        std::cerr << "devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << server.baseURL() << std::endl;
    // The second line: where voice comments are uploaded (the configuration's audio socket host and port).
    std::cout << "voice 127.0.0.1:" << server.voicePort() << std::endl;
    // The third: the analytics tracker's collector (the app's PALVUE_TRACKER_HOST and PALVUE_TRACKER_PORT).
    std::cout << "tracker 127.0.0.1:" << server.trackerPort() << std::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (stopSignal == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server.stop();
    return 0;
}
