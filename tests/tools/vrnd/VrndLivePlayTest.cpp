// A live HLS window played through the engine daemon for a minute, as a player plays it: ffmpeg reads
// the daemon's live playlist and slices in real time while the source changes its programme half way.
// What the player recorded must read cleanly and without lost media, and the daemon's state must show
// the window moving and the programme change carried through.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/support/LiveHlsWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

constexpr int kPlaySeconds = 60;
// The window's frame rate (LiveHlsWindow).
constexpr int kFramesPerSecond = 10;

// ffmpeg's window on 127.0.0.1 as a live source of the maker's publishes it: each segment with its
// id and its one piece's size and checksum, and the programme id before the first segment of each
// programme. The test starts the next programme, and waits for the engine's next playlist reload.
class ProgrammedSource {
  public:
    explicit ProgrammedSource(const fs::path& folder) : folder_(folder) {
        server_.Get(R"(/live/([\w.]+))",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        const std::string name = request.matches[1];
                        if (name == testing_support::LiveHlsWindow::kPlaylistName) {
                            servePlaylist(response);
                            return;
                        }
                        std::error_code error;
                        if (!fs::exists(folder_ / name, error)) {
                            response.status = 404;
                            return;
                        }
                        const std::string data = testing_support::readFile(folder_ / name);
                        std::unique_lock<std::mutex> lock(mutex_);
                        changed_.wait(lock, [&] { return name != heldName_; });
                        response.set_content(data, "video/mp2t");
                    });
        port_ = channel_testing::serveOnLoopback(server_, thread_);
    }
    ~ProgrammedSource() {
        releaseHeld();
        server_.stop();
        thread_.join();
    }

    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/live/index.m3u8?stream_id=cam1";
    }
    // The segment after the newest one listed so far is the last of this programme, and is held back
    // until released; the segments after it belong to the next programme.
    void startNextProgramme() {
        std::lock_guard<std::mutex> lock(mutex_);
        heldId_ = newest_ + 1;
        nextProgrammeFrom_ = newest_ + 2;
    }
    void releaseHeld() {
        std::lock_guard<std::mutex> lock(mutex_);
        heldId_ = -1;
        heldName_.clear();
        changed_.notify_all();
    }
    // How many playlists served so far listed the next programme.
    int nextProgrammeListings() {
        std::lock_guard<std::mutex> lock(mutex_);
        return nextListings_;
    }
    int reloads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reloads_;
    }
    // Waits until the playlist has been asked for more than `seen` times, or `stop` holds.
    void waitForReload(int seen, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return reloads_ > seen || stop.load(); });
    }
    void wake() {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }

    static constexpr const char* kFirstProgramme = "programme-a";
    static constexpr const char* kNextProgramme = "programme-b";

  private:
    void servePlaylist(httplib::Response& response) {
        std::istringstream in(
            testing_support::readFile(folder_ / testing_support::LiveHlsWindow::kPlaylistName));
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        std::string extinf;
        int64_t sequence = 0;
        std::string programme;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0)
                sequence = std::stoll(line.substr(22));
            if (line.rfind("#EXTINF:", 0) == 0) {
                extinf = line;
                continue;
            }
            if (line.empty() || line[0] == '#') {
                out += line + "\n";
                continue;
            }
            const int64_t id = sequence++;
            std::error_code error;
            if (!fs::exists(folder_ / line, error))
                continue;
            const std::string data = testing_support::readFile(folder_ / line);
            if (id == heldId_)
                heldName_ = line;
            const char* current =
                nextProgrammeFrom_ >= 0 && id >= nextProgrammeFrom_ ? kNextProgramme : kFirstProgramme;
            if (programme != current) {
                programme = current;
                out += "#EXT-ORVU-PROGRAM-ID:" + programme + "\n";
            }
            out += "#EXT-ORVU-SEGMENT-ID:" + std::to_string(id) +
                   "\n#EXT-ORVU-CKS:PN=" + std::to_string(id + 1) + ",SZ=" + std::to_string(data.size()) +
                   ",CKS=" + std::to_string(channel_testing::tsChecksum(data)) + "\n" + extinf + "\n" + line +
                   "\n";
            newest_ = std::max(newest_, id);
        }
        reloads_ += 1;
        if (programme == kNextProgramme)
            nextListings_ += 1;
        changed_.notify_all();
        response.set_content(out, "application/vnd.apple.mpegurl");
    }

    fs::path folder_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t newest_ = -1;
    int64_t nextProgrammeFrom_ = -1;
    int64_t heldId_ = -1;
    std::string heldName_;
    int reloads_ = 0;
    int nextListings_ = 0;
};

// The live channel in the daemon's full state; null when there is none yet.
nlohmann::json liveChannel(const testing_support::VrndEngine& daemon) {
    const auto state = daemon.get("/state/current?vrn=1");
    const auto parsed = nlohmann::json::parse(state.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("channels"))
        return nullptr;
    for (const auto& channel : parsed["channels"])
        if (channel.value("liveStreamId", std::string()) == "cam1")
            return channel;
    return nullptr;
}

TEST(VrndLivePlayTest, AMinuteOfLivePlayReadsCleanlyAndFollowsTheProgrammeChange) {
    const std::string ffmpeg = testing_support::findTool("ffmpeg");
    const std::string ffprobe = testing_support::findTool("ffprobe");
    ASSERT_FALSE(ffmpeg.empty());
    ASSERT_FALSE(ffprobe.empty());
    testing_support::TempHome home(false);
    // A window long enough to hold the new programme while the old one plays out.
    testing_support::LiveHlsWindow window(home.path() / "live", 20);
    ASSERT_TRUE(window.running());
    ProgrammedSource source(home.path() / "live");
    ASSERT_TRUE(window.waitListed(3));

    const fs::path dir = home.path() / "engine";
    testing_support::VrndEngine daemon(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", dir,
                                       "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&test_report=1"
                                       "&test_report_address=127.0.0.1:9");
    ASSERT_GT(daemon.port, 0);

    // The player: ffmpeg follows the daemon's live playlist for a minute of media and records it.
    const std::string play = "http://127.0.0.1:" + std::to_string(daemon.port) +
                             "/play?enc=raw&url=" + testing_support::percentEncoded(source.url());
    const fs::path recorded = home.path() / "played.ts";
    std::atomic<bool> played{false};
    int playerStatus = -1;
    std::string playerErrors;
    std::thread player([&] {
        // The bound is a safety net against a daemon that stops answering, far above the minute.
        playerStatus = testing_support::runCommand(
            "timeout 300 '" + ffmpeg + "' -nostdin -hide_banner -loglevel error -i '" + play + "' -t " +
                std::to_string(kPlaySeconds) + " -c copy -f mpegts -y '" + recorded.string() + "' 2>&1",
            &playerErrors);
        played = true;
        source.wake();
    });

    // The daemon's state after each of its playlist reloads, while the player plays.
    int64_t firstNewest = -1, lastNewest = -1;
    int64_t firstPlayTime = -1, lastPlayTime = -1;
    int64_t changeAsked = -1;
    bool heldThrough = false;
    std::string firstGroup, lastGroup, playType;
    for (int seen = source.reloads(); !played; seen = source.reloads()) {
        source.waitForReload(seen, played);
        const auto channel = liveChannel(daemon);
        if (channel.is_null() || !channel.contains("metaData"))
            continue;
        const auto& meta = channel["metaData"];
        const int64_t newest = meta.value("segmentLastId", int64_t{-1});
        const std::string group = meta.value("p2pGroupId", std::string());
        if (firstNewest < 0 && newest > 0) {
            firstNewest = newest;
            firstPlayTime = channel.value("livePseudoPlayTime", int64_t{-1});
            firstGroup = group;
            if (channel.contains("context"))
                playType = channel["context"].value("playType", std::string());
        }
        lastNewest = newest;
        lastPlayTime = channel.value("livePseudoPlayTime", int64_t{-1});
        lastGroup = group;
        // A third of the way in, the source moves on to its next programme, the old one's last segment
        // still on its way.
        if (changeAsked < 0 && firstNewest > 0 && newest >= firstNewest + kPlaySeconds / 3) {
            source.startNextProgramme();
            changeAsked = newest;
        }
        // Two playlists of the new programme have been read and the channel still plays the old one,
        // waiting for its last segment: that segment may now come.
        if (changeAsked > 0 && !heldThrough && source.nextProgrammeListings() >= 2 &&
            group.rfind(ProgrammedSource::kFirstProgramme, 0) == 0) {
            heldThrough = true;
            source.releaseHeld();
        }
        // A channel that took the new group without waiting gets the segment at once, so that the
        // player does not stall on it.
        if (changeAsked > 0 && group.rfind(ProgrammedSource::kNextProgramme, 0) == 0)
            source.releaseHeld();
    }
    player.join();
    EXPECT_EQ(playType, "live") << "the kind the selector, the peers and the reports are told";
    EXPECT_EQ(playerStatus, 0) << playerErrors;
    EXPECT_EQ(playerErrors, "");

    // The recording reads without an error and holds the whole minute, frame after frame.
    std::string probe;
    ASSERT_EQ(testing_support::runCommand("'" + ffprobe +
                                              "' -v error -select_streams v:0 -show_entries "
                                              "stream=codec_name:format=duration:packet=dts_time -of json '" +
                                              recorded.string() + "' 2>&1",
                                          &probe),
              0)
        << probe;
    const auto report = nlohmann::json::parse(probe, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << probe;
    ASSERT_EQ(report["streams"].size(), 1u);
    EXPECT_EQ(report["streams"][0].value("codec_name", std::string()), "h264");
    EXPECT_GE(std::stod(report["format"].value("duration", std::string("0"))), kPlaySeconds - 1.0);
    // A segment lost on the way, the old programme's last one above all, would leave a gap.
    double previous = -1, widest = 0;
    for (const auto& packet : report["packets"]) {
        const double at = std::stod(packet.value("dts_time", std::string("0")));
        if (previous >= 0)
            widest = std::max(widest, at - previous);
        previous = at;
    }
    EXPECT_GE(report["packets"].size(),
              static_cast<size_t>(kPlaySeconds * kFramesPerSecond - kFramesPerSecond));
    EXPECT_LT(widest, 1.5 / kFramesPerSecond);

    // The window moved on with the source through the minute.
    ASSERT_GT(firstNewest, 0);
    EXPECT_GE(lastNewest, firstNewest + kPlaySeconds / 2);
    EXPECT_GE(lastPlayTime, firstPlayTime + kPlaySeconds / 2);
    // The programme change was seen, the old programme played out to its last segment, and then the
    // channel took the new group.
    ASSERT_GT(changeAsked, 0);
    EXPECT_TRUE(heldThrough);
    EXPECT_EQ(firstGroup.rfind(ProgrammedSource::kFirstProgramme, 0), 0u) << firstGroup;
    EXPECT_EQ(lastGroup.rfind(ProgrammedSource::kNextProgramme, 0), 0u) << lastGroup;

    EXPECT_EQ(daemon.stop(), 0);
    const std::string log = testing_support::readFile(dir / "vrn.log");
    EXPECT_NE(log.find("Meta p2p group id change from(programme-a"), std::string::npos);
}

}  // namespace

#endif
