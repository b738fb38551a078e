// Film-sized downloads through a running vrnd from a loopback nginx: an MP4 of 500 MiB and an HLS vod of
// 1 GiB, each made by ffmpeg from a short clip looped without re-encoding (so every byte differs and the
// media stays playable), must end byte-identical to what the CDN served and readable by ffprobe.

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace fs = std::filesystem;
using testing_support::percentEncoded;

namespace {

constexpr uintmax_t kMp4Bytes = uintmax_t{500} << 20;
constexpr uintmax_t kHlsBytes = uintmax_t{1} << 30;

// The digest of a file read in pieces: the files here are too large to hold whole in memory.
std::string fileSha256(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "missing " + path.string();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Four seconds of lossless video with noisy sound: a few MiB, encoded in about a second.
bool makeClip(const fs::path& clip) {
    return testing_support::runCommand(
               "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i anoisesrc=d=4 -t 4 "
               "-c:v libx264 -preset ultrafast -qp 0 -c:a aac -b:a 128k " +
               clip.string()) == 0;
}

// How many times the clip plays one after another to fill at least `bytes`.
long playsFor(const fs::path& clip, uintmax_t bytes) {
    return static_cast<long>(bytes / fs::file_size(clip) + 1);
}

// What ffprobe reads of a media file or playlist, demuxing all of it: its duration in seconds and the
// packets of its video stream (0 and 0 when it cannot read it). `out` gets ffprobe's output.
struct Probe {
    double duration = 0;
    long long videoPackets = 0;
};
Probe probeMedia(const fs::path& media, std::string* out) {
    Probe probe;
    if (testing_support::runCommand("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                    "stream=nb_read_packets:format=duration -of default=nw=1 " +
                                        media.string() + " 2>&1",
                                    out) != 0)
        return probe;
    const size_t packets = out->find("nb_read_packets=");
    const size_t duration = out->find("duration=");
    if (packets != std::string::npos)
        probe.videoPackets = std::atoll(out->c_str() + packets + 16);
    if (duration != std::string::npos)
        probe.duration = std::atof(out->c_str() + duration + 9);
    return probe;
}

// What stops a test that keeps `bytes` on disk at once (the served film and the engine's copy of it) from
// running here, or nothing. A machine whose disk is that full cannot run it, and filling the disk would
// fail the tests beside it: the test is skipped, under CI as well, with what it needs and finds.
constexpr uintmax_t kRoomForOthers = uintmax_t{1} << 30;
std::string shortOfRoom(const fs::path& folder, uintmax_t bytes) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    if (error || space.available >= bytes + kRoomForOthers)
        return {};
    return "needs " + std::to_string((bytes + kRoomForOthers) >> 20) + " MiB free on " + folder.string() +
           ", has " + std::to_string(space.available >> 20) + " MiB";
}

json::Value onlyDownload(const testing_support::VrndEngine& engine) {
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    const json::Value& list = root["state"]["resources"];
    return list.size() == 1 ? list[0u] : json::Value();
}

// Polls the queue until its one task has finished or failed, and gives the task's last state.
json::Value waitForEnd(const testing_support::VrndEngine& engine) {
    json::Value task;
    testing_support::pollUntil(
        [&] {
            task = onlyDownload(engine);
            const std::string state = task["stateName"].asString();
            return state == "finished" || state == "failed";
        },
        std::chrono::seconds(560));
    return task;
}

class BigDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing_support::findTool("ffmpeg").empty() || testing_support::findTool("ffprobe").empty() ||
            !testing_support::NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "needs ffmpeg, ffprobe and nginx";
        fs::create_directories(cdnRoot());
        fs::create_directories(downloadRoot());
        ASSERT_TRUE(makeClip(clip()));
    }
    fs::path clip() const { return home_.path() / "clip.mp4"; }
    fs::path cdnRoot() const { return home_.path() / "cdn"; }
    fs::path downloadRoot() const { return home_.path() / "downloads"; }
    fs::path dataDir() const { return home_.path() / "data"; }
    // The node pool's GSLB and selector queries and the reports of an HLS task stay on loopback, where
    // nobody answers.
    std::string params() const { return testing_support::downloadEngineParams(downloadRoot()); }

    // Removed with its files at the end, whatever the outcome: the test writes gigabytes.
    testing_support::TempHome home_{false};
    testing_support::NginxCdn cdn_;
};

TEST_F(BigDownloadTest, AFiveHundredMebibyteMp4EndsIdenticalAndPlayable) {
    if (const std::string shortOf = shortOfRoom(home_.path(), 2 * kMp4Bytes); !shortOf.empty())
        GTEST_SKIP() << shortOf;
    const fs::path served = cdnRoot() / "film.mp4";
    ASSERT_EQ(testing_support::runCommand("ffmpeg -v error -y -stream_loop " +
                                          std::to_string(playsFor(clip(), kMp4Bytes) - 1) + " -i " +
                                          clip().string() + " -c copy " + served.string()),
              0);
    ASSERT_GE(fs::file_size(served), kMp4Bytes);
    ASSERT_TRUE(cdn_.start(cdnRoot()));

    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", dataDir(),
                                       params());
    ASSERT_GT(engine.port, 0);
    const fs::path target = downloadRoot() / "film.mp4";
    engine.get("/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=film&url=" +
               percentEncoded(cdn_.baseURL() + "/film.mp4") + "&filepath=" + percentEncoded(target.string()));
    json::Value task = waitForEnd(engine);
    ASSERT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(task["size"].asInt64(), static_cast<int64_t>(fs::file_size(served)));
    ASSERT_EQ(fs::file_size(target), fs::file_size(served));
    EXPECT_EQ(fileSha256(target), fileSha256(served));
    std::string probe;
    std::string sourceProbe;
    const Probe downloaded = probeMedia(target, &probe);
    const Probe source = probeMedia(served, &sourceProbe);
    EXPECT_GT(downloaded.videoPackets, 0) << probe;
    EXPECT_EQ(downloaded.videoPackets, source.videoPackets) << probe << sourceProbe;
    EXPECT_EQ(downloaded.duration, source.duration) << probe << sourceProbe;
}

TEST_F(BigDownloadTest, AOneGibibyteHlsVodEndsIdenticalAndPlayable) {
    if (const std::string shortOf = shortOfRoom(home_.path(), 2 * kHlsBytes); !shortOf.empty())
        GTEST_SKIP() << shortOf;
    const fs::path vod = cdnRoot() / "vod";
    fs::create_directories(vod);
    // Ten-second segments cut at the clip's key frames, their times running on across the loops.
    ASSERT_EQ(
        testing_support::runCommand(
            "ffmpeg -v error -y -stream_loop " + std::to_string(playsFor(clip(), kHlsBytes) - 1) + " -i " +
            clip().string() + " -c copy -f hls -hls_time 10 -hls_list_size 0 -hls_segment_filename " +
            (vod / "seg%04d.ts").string() + " " + (vod / "index.m3u8").string()),
        0);
    std::vector<fs::path> segments;
    uintmax_t servedBytes = 0;
    for (const auto& entry : fs::directory_iterator(vod)) {
        if (entry.path().extension() == ".ts") {
            segments.push_back(entry.path());
            servedBytes += entry.file_size();
        }
    }
    std::sort(segments.begin(), segments.end());
    ASSERT_GE(servedBytes, kHlsBytes);
    ASSERT_TRUE(cdn_.start(cdnRoot()));

    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", dataDir(),
                                       params());
    ASSERT_GT(engine.port, 0);
    const fs::path item = downloadRoot() / "vod";
    // A speed ratio far beyond play time: the task is paced by the CDN alone.
    engine.get("/download/add?enc=raw&downloadtype=1&mediatype=m3u8&taskid=vod&dsratio=1000&url=" +
               percentEncoded(cdn_.baseURL() + "/vod/index.m3u8") +
               "&filepath=" + percentEncoded(item.string()));
    json::Value task = waitForEnd(engine);
    ASSERT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(task["size"].asInt64(), static_cast<int64_t>(servedBytes));
    uintmax_t storedBytes = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const fs::path stored = item / (std::to_string(i) + ".ts");
        EXPECT_EQ(fileSha256(stored), fileSha256(segments[i])) << segments[i];
        storedBytes += fs::exists(stored) ? fs::file_size(stored) : 0;
    }
    EXPECT_EQ(storedBytes, servedBytes);
    // The engine's product is its local playlist over the stored segments, as its local server plays it:
    // read through it, every segment gives the packets the served ones do.
    std::string probe;
    std::string sourceProbe;
    const Probe downloaded = probeMedia(item / "index.m3u8", &probe);
    const Probe source = probeMedia(vod / "index.m3u8", &sourceProbe);
    EXPECT_GT(downloaded.videoPackets, 0) << probe;
    EXPECT_EQ(downloaded.videoPackets, source.videoPackets) << probe << sourceProbe;
    EXPECT_NEAR(downloaded.duration, source.duration, 1.0) << probe << sourceProbe;
}

}  // namespace

#endif
