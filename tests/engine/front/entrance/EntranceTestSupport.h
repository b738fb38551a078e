#pragma once
// Helpers of the entrance tests: a test channel that serves a prepared HLS folder, a local server
// running on its own service thread, raw HTTP exchanges and sample media made with ffmpeg.

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/transport/Enviroment.h"
#include "tests/support/TimeService.h"

namespace entrance_testing {

// A vod channel over a folder holding "index.m3u8" and its segment files; its play address is
// "test-hls:" followed by the folder. Segments can be held back and released later.
class FolderChannel : public logic::base::Channel {
  public:
    FolderChannel(const std::string& url, const std::filesystem::path& folder,
                  logic::base::EventListener* listener);

    bool readSegmentData(int64_t segmentId, int64_t urgentId, int32_t& pieceIndex, bool& discontinuity,
                         int64_t& totalSize, std::string& data) override;
    bool findSegmentByTime(int64_t milliseconds, SegmentTime& segment) const override;
    bool segmentPieces(int64_t segmentId, std::vector<Piece>& pieces) const override;
    int64_t firstSegmentId() const override { return segments_.empty() ? -1 : 0; }
    int64_t seek(int64_t milliseconds) override;
    void startFarDownload(int64_t segmentId) override { farDownloadFrom = segmentId; }
    // The report carries `reportFields` as it is, beside the base members.
    void report(const json::Value& params, json::Value& out) const override;
    json::Value reportFields;

    // Held segments answer "no data yet" until released; run these on the service thread.
    void hold(int64_t segmentId) { held_.insert(segmentId); }
    void release(int64_t segmentId);
    // Splits every segment into pieces of this many bytes (0: one piece per segment).
    void setPieceSize(int64_t size) { pieceSize_ = size; }
    // Only the first `complete` pieces of the segment are there until `completePiece` adds the next.
    void holdPieces(int64_t segmentId, int complete) { partial_[segmentId] = complete; }
    void completePiece(int64_t segmentId);
    // Reports the segment undeliverable, as a channel whose nodes gave it up (`answered`) or timed out.
    void failSegment(int64_t segmentId, bool answered);
    // Answers the play list only when `releasePlayList` runs.
    void holdPlayList() { answered = false; }
    void releasePlayList();

    int64_t lastSeek = -1;
    int64_t farDownloadFrom = -1;
    std::weak_ptr<FolderChannel> self;

  private:
    struct Segment {
        std::filesystem::path path;
        int64_t start = 0;
        int64_t duration = 0;
    };
    std::vector<Segment> segments_;
    std::set<int64_t> held_;
    std::map<int64_t, int> partial_;
    int64_t pieceSize_ = 0;
    logic::base::EventListener* listener_;
};

// The channel maker for "test-hls:" addresses; every channel made is recorded.
logic::base::ChannelMaker folderChannelMaker(std::vector<std::shared_ptr<FolderChannel>>* made = nullptr);

// Listens on an ephemeral port of 127.0.0.1 and runs `io` on `thread` until it is stopped; the port.
uint16_t serveOnLoopback(core::entrance::HlsServer& server, boost::asio::io_context& io, std::thread& thread);

// A local server on 127.0.0.1 with a fresh environment whose data folder is `dataDir`; it learns the
// server time from a loopback time service, so that its channels open at once.
class ServerFixture {
  public:
    explicit ServerFixture(const std::filesystem::path& dataDir,
                           const std::filesystem::path& downloadDir = {});
    ~ServerFixture();

    // Runs `work` on the service thread and waits for it.
    void onServiceThread(const std::function<void()>& work);

    uint16_t port() const { return port_; }
    core::entrance::HlsServer& server() { return *server_; }
    core::tarnel::Enviroment& enviroment() { return enviroment_; }
    boost::asio::io_context& io() { return io_; }
    std::vector<std::shared_ptr<FolderChannel>> channels;

  protected:
    // Leaves the engine's own channel maker for http(s) play addresses in place of the folder
    // channels; their reports stay on loopback, where the test address refuses them.
    struct EngineChannels {};
    ServerFixture(const std::filesystem::path& dataDir, EngineChannels);

  private:
    testing_support::TimeService time_;
    boost::asio::io_context io_;
    core::tarnel::Enviroment enviroment_;
    std::shared_ptr<core::entrance::HlsServer> server_;
    std::thread thread_;
    uint16_t port_ = 0;
};

// A local server on 127.0.0.1 whose engine makes its own channels for http(s) play addresses, with a
// fresh environment whose data folder is `dataDir`.
class EngineServer : public ServerFixture {
  public:
    explicit EngineServer(const std::filesystem::path& dataDir) : ServerFixture(dataDir, EngineChannels{}) {}
};

struct Reply {
    int status = 0;
    std::string head;
    std::string body;
    std::string header(const std::string& name) const;
};

// Sends `request` as it is to 127.0.0.1:`port` and reads one reply (head and Content-Length body).
Reply exchange(uint16_t port, const std::string& request);
// A GET of `target` with a loopback Host header and any extra header lines.
Reply get(uint16_t port, const std::string& target, const std::string& extraHeaders = "");

// Writes an HLS folder (index.m3u8 and segments) of `seconds` of test video made by ffmpeg; false
// when ffmpeg is missing or fails.
bool makeHls(const std::filesystem::path& folder, int seconds);

}  // namespace entrance_testing
