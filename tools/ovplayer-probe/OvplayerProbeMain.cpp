// Plays one address through the player wrapper on the real clock and prints its states as they come:
//   ovplayer-probe URL|PATH [--timeout N] [--seek SECONDS] [--for SECONDS]
// Ends at state 3 (exit 0), at state 99 (exit 1), or after --for seconds of playing (exit 0).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Scenes/Player/Views/OvPlayer.h"
#include "platform/foundation/RunLoop.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: ovplayer-probe URL|PATH [--timeout N] [--seek SECONDS] [--for SECONDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    std::string target = argv[1];
    int timeout = 15;
    double seek = NAN;
    double playFor = INFINITY;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--timeout") {
            timeout = std::atoi(argv[i + 1]);
        } else if (option == "--seek") {
            seek = std::atof(argv[i + 1]);
        } else if (option == "--for") {
            playFor = std::atof(argv[i + 1]);
        } else {
            return usage();
        }
    }
    std::optional<URL> address =
        target.find("://") == std::string::npos ? URL::fileURLWithPath(target) : URL::URLWithString(target);

    RunLoop& loop = RunLoop::main();
    loop.bindToCurrentThread();
    const double started = loop.now();
    auto player = OvPlayer::create();
    player->setTimeout(timeout);
    bool done = false;
    bool failed = false;
    bool seekAsked = false;
    double playingSince = NAN;
    player->addObserver({}, "state", NSKeyValueObservingOptionNew, [&](const KeyValueChange& change) {
        auto state = std::any_cast<std::uint64_t>(change.newValue);
        double at = loop.now() - started;
        std::printf("%7.3f s  state %llu", at, static_cast<unsigned long long>(state));
        if (state == OvPlayer::kStatePlaying) {
            double position =
                player->playerItem() ? CMTimeGetSeconds(player->playerItem()->currentTime()) : 0;
            std::printf("  duration %.3f  position %.3f", player->duration(), position);
            if (std::isnan(playingSince)) {
                playingSince = loop.now();
            }
        } else if (state == OvPlayer::kStateError) {
            std::printf("  \"%s\"", player->errorMessage().c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
        if (state == OvPlayer::kStateFinished || state == OvPlayer::kStateError) {
            done = true;
            failed = state == OvPlayer::kStateError;
        } else if (state == OvPlayer::kStatePlaying && !std::isnan(seek) && !seekAsked) {
            seekAsked = true;
            std::printf("%7.3f s  seek to %.3f\n", at, seek);
            loop.post([&] { player->seekTo(seek); });
        }
    });
    player->setVideoUrl(address);
    while (!done) {
        loop.runUntil([&] { return done; }, 0.25);
        if (!std::isnan(playingSince) && loop.now() - playingSince >= playFor) {
            std::printf("%7.3f s  played for %.3f s, position %.3f, buffered to %.3f\n", loop.now() - started,
                        playFor, CMTimeGetSeconds(player->playerItem()->currentTime()),
                        player->timeBuffered());
            break;
        }
    }
    // A load still under way holds the wrapper until its result has been dealt with on this loop; the
    // wrapper's release ends the item's fetching.
    std::weak_ptr<OvPlayer> released = player;
    player.reset();
    loop.runUntil([&] { return released.expired(); }, 5);
    return failed ? 1 : 0;
}
