#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/common/Singleton.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/cdn/CdnManager.h"
#include "engine/protocols/cdn/CdnSession.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/protocols/SilentListener.h"
#include "tests/support/IoLoop.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"

namespace {

using protocol::base::Message;
using protocol::base::MessageRequest;
using protocol::base::MessageResponse;

constexpr int kPieceSize = 1000;
constexpr int kPieces = 8;
constexpr int64_t kFirstPieceId = 100;

// The bytes of the one segment file the CDN serves: every byte tells its offset.
std::string segmentBytes() {
    std::string bytes(kPieceSize * kPieces, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A loopback CDN node serving one segment file, answering Range as told and logging every Range.
class LoopbackCdn {
  public:
    // Earlier and Later answer 206 with a range beginning one piece before or after the one asked.
    // Stall sends the first piece of a range, then nothing until released.
    enum Mode { Honour, Ignore, Short, Fail, Hang, Earlier, Later, Stall };

    LoopbackCdn() : body(segmentBytes()) {
        server.Get("/seg0.ts", [this](const httplib::Request& request, httplib::Response& response) {
            std::string range = request.get_header_value("Range");
            {
                std::lock_guard<std::mutex> lock(mutex);
                ranges.push_back(range);
                targets.push_back(request.target);
            }
            switch (mode.load()) {
                case Fail:
                    response.status = 503;
                    response.set_content("busy", "text/plain");
                    return;
                case Hang:
                    testing_support::pollUntil([this] { return released.load(); });
                    response.status = 503;
                    return;
                case Ignore:
                    response.set_content(body, "video/mp2t");
                    return;
                default:
                    break;
            }
            long first = 0;
            long last = static_cast<long>(body.size()) - 1;
            if (!range.empty() && sscanf(range.c_str(), "bytes=%ld-%ld", &first, &last) == 2) {
                // The answer below is already the range: keep cpp-httplib from cutting it again.
                const_cast<httplib::Request&>(request).ranges.clear();
                if (mode.load() == Earlier)
                    first -= kPieceSize;
                if (mode.load() == Later)
                    first += kPieceSize;
                std::string part =
                    body.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
                if (mode.load() == Short)
                    part.resize(part.size() / 2);
                response.status = 206;
                if (mode.load() == Stall) {
                    response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                             std::to_string(last) + "/" +
                                                             std::to_string(body.size()));
                    response.set_content_provider(
                        part.size(), "video/mp2t",
                        [this, part](size_t offset, size_t, httplib::DataSink& sink) {
                            if (offset == 0)
                                return sink.write(part.data(), kPieceSize);
                            testing_support::pollUntil([this] { return released.load(); });
                            return false;
                        });
                    return;
                }
                response.set_header("Content-Range",
                                    "bytes " + std::to_string(first) + "-" +
                                        std::to_string(first + static_cast<long>(part.size()) - 1) + "/" +
                                        std::to_string(body.size()));
                response.set_content(part, "video/mp2t");
                return;
            }
            response.set_content(mode.load() == Short ? body.substr(0, body.size() / 2) : body, "video/mp2t");
        });
        server.Get("/a.m3u8", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            ++playlistHits;
            if (mode.load() == Fail) {
                response.status = 503;
                return;
            }
            response.set_content(playlist, "application/vnd.apple.mpegurl");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        EXPECT_TRUE(testing_support::pollUntil([this] { return server.is_running(); }))
            << "the loopback server did not start";
    }
    ~LoopbackCdn() {
        released = true;
        server.stop();
        thread.join();
    }
    std::vector<std::string> rangesSeen() {
        std::lock_guard<std::mutex> lock(mutex);
        return ranges;
    }
    // Path and query of every segment request.
    std::vector<std::string> targetsSeen() {
        std::lock_guard<std::mutex> lock(mutex);
        return targets;
    }

    const std::string body;
    std::atomic<int> mode{Honour};
    std::atomic<bool> released{false};
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> ranges;
    std::vector<std::string> targets;
    std::string playlist;
    int playlistHits = 0;
};

class Listener : public protocol_testing::SilentListener {
  public:
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>&) override { ++opened; }
    void onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>&,
                                  const Message& message) override {
        responses.insert(responses.end(), message.responses.begin(), message.responses.end());
    }
    void onProtocolSessionHttp(const std::shared_ptr<protocol::base::Session>&,
                               const std::shared_ptr<core::tarnel::HttpDownloader>&,
                               bool completed) override {
        if (completed)
            ++completions;
        else if (piecesBeforeFirstData < 0)
            piecesBeforeFirstData = static_cast<int>(responses.size());
    }

    void onProtocolSegmentFailed(const std::shared_ptr<protocol::base::Session>&, int64_t segmentId,
                                 bool answered) override {
        failedSegments.emplace_back(segmentId, answered);
    }

    int opened = 0;
    int completions = 0;
    // The segments reported undeliverable, and whether their node had answered.
    std::vector<std::pair<int64_t, bool>> failedSegments;
    // How many pieces had reached the listener when a request first signalled data; -1: never.
    int piecesBeforeFirstData = -1;
    std::vector<MessageResponse> responses;
};

class CdnSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::common::Singleton<core::tarnel::Enviroment>::createInstance();
        node.playlist = playlistText("", "seg0.ts?path=p9&proxy=px");
        meta.channelName = "cdn-test";
        ASSERT_TRUE(meta.loadM3u8(playlistText("", cdnUrl("/seg0.ts")), 0, true));
        ASSERT_EQ(meta.segments.size(), 1u);
        ASSERT_EQ(meta.segments[0].pieces.size(), static_cast<size_t>(kPieces));
        meta.firstSegmentUrl = meta.segments[0].url;
        manager = std::make_shared<protocol::cdn::Manager>(io, pool, &listener);
        ASSERT_TRUE(manager->open());
        ASSERT_EQ(manager->sessions.size(), 1u);
        session = std::static_pointer_cast<protocol::cdn::Session>(manager->sessions.front());
    }
    // A playlist of one segment of eight pieces at `url`, with `tags` before the URL line.
    static std::string playlistText(const std::string& tags, const std::string& url) {
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n";
        for (int i = 0; i < kPieces; ++i)
            text += "#EXT-ORVU-CKS:TN=" + std::to_string(kFirstPieceId + i) +
                    ",SZ=" + std::to_string(kPieceSize) + ",CKS=" +
                    std::to_string(testing_support::tsPieceChecksum(
                        segmentBytes().substr(static_cast<size_t>(i * kPieceSize), kPieceSize))) +
                    "\n";
        return text + tags + url + "\n#EXT-X-ENDLIST\n";
    }
    std::string cdnUrl(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(cdn.port) + target;
    }
    std::string nodeUrl(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(node.port) + target;
    }
    static json::Value nodeList(std::initializer_list<std::pair<const char*, std::string>> entries) {
        json::Value nodes(json::arrayValue);
        for (const auto& [name, location] : entries) {
            json::Value entry(json::objectValue);
            entry["name"] = json::Value(name);
            entry["location"] = json::Value(location);
            nodes.append(entry);
        }
        return nodes;
    }
    // Loads the channel's playlist again from `text` and reopens the manager with `nodes` as the GSLB
    // node list.
    void reopen(const std::string& text, const json::Value& nodes, uint32_t channelType = 0) {
        manager->close();
        session.reset();
        meta = core::tarnel::MetaData();
        meta.channelName = "cdn-test";
        meta.channelType = channelType;
        // Live segments without a program id are numbered from here.
        meta.liveSequence = 100;
        ASSERT_TRUE(meta.loadM3u8(text, 0, true));
        meta.firstSegmentUrl = meta.segments[0].url;
        context.gslbResponse = json::Value(json::objectValue);
        context.gslbResponse["nodelist"] = nodes;
        listener = Listener();
        ASSERT_TRUE(manager->open());
        ASSERT_FALSE(manager->sessions.empty());
        session = std::static_pointer_cast<protocol::cdn::Session>(manager->sessions.front());
    }
    std::shared_ptr<protocol::cdn::Session> sessionAt(size_t index) const {
        auto it = manager->sessions.begin();
        std::advance(it, index);
        return std::static_pointer_cast<protocol::cdn::Session>(*it);
    }
    void TearDown() override {
        manager->close();
        session.reset();
        manager.reset();
        core::common::Singleton<core::tarnel::Enviroment>::destroyInstance();
    }

    // Asks for the pieces at these indexes of the segment.
    void request(std::initializer_list<int> indexes) {
        Message message;
        for (int index : indexes) {
            MessageRequest item;
            item.segmentId = meta.segments[0].id;
            item.pieceId = kFirstPieceId + index;
            item.pieceType = 0;
            message.requests.push_back(item);
        }
        ASSERT_TRUE(session->sendMessage(message));
    }
    bool runUntil(const std::function<bool()>& done) { return testing_support::runIoUntil(io, done); }
    std::string pieceBytes(int index) const {
        return cdn.body.substr(static_cast<size_t>(index * kPieceSize), kPieceSize);
    }
    std::string rangeOf(int first, int last) const {
        return "bytes=" + std::to_string(first * kPieceSize) + "-" +
               std::to_string((last + 1) * kPieceSize - 1);
    }
    // The pieces delivered with data, by index.
    std::map<int, std::string> delivered() const {
        std::map<int, std::string> result;
        for (const auto& response : listener.responses)
            if (!response.data.empty())
                result[static_cast<int>(response.pieceId - kFirstPieceId)] = response.data;
        return result;
    }

    LoopbackCdn cdn;
    // A further node of the GSLB node list, serving its own copy of the playlist.
    LoopbackCdn node;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    core::tarnel::Enviroment enviroment;
    Listener listener;
    protocol::base::Pool pool{enviroment, context, meta, io, &listener, clock};
    std::shared_ptr<protocol::cdn::Manager> manager;
    std::shared_ptr<protocol::cdn::Session> session;
};

TEST_F(CdnSessionTest, NeighbouringPiecesMergeIntoOneRange) {
    EXPECT_EQ(listener.opened, 1);
    EXPECT_EQ(context.cdnTotalNodeCount, 1);
    request({3, 4, 6});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 3; }));
    EXPECT_EQ(cdn.rangesSeen(), (std::vector<std::string>{rangeOf(3, 4), rangeOf(6, 6)}));
    for (int index : {3, 4, 6})
        EXPECT_EQ(delivered()[index], pieceBytes(index)) << index;
    EXPECT_TRUE(session->pendingGroups().empty());
    EXPECT_EQ(session->address, "* 127.0.0.1:" + std::to_string(cdn.port));
}

TEST_F(CdnSessionTest, AWholeSegmentIsAskedWithoutRange) {
    request({0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == kPieces; }));
    EXPECT_EQ(cdn.rangesSeen(), (std::vector<std::string>{""}));
    for (int index = 0; index < kPieces; ++index)
        EXPECT_EQ(delivered()[index], pieceBytes(index)) << index;
    EXPECT_EQ(listener.piecesBeforeFirstData, 0)
        << "first data is signalled before the pieces, however they arrive";
}

TEST_F(CdnSessionTest, ANodeIgnoringRangeIsCutAtTheRangeStart) {
    cdn.mode = LoopbackCdn::Ignore;
    request({5, 6});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 2; }));
    EXPECT_EQ(delivered()[5], pieceBytes(5));
    EXPECT_EQ(delivered()[6], pieceBytes(6));
}

TEST_F(CdnSessionTest, APartialAnswerIsCutWhereItsContentRangeSays) {
    cdn.mode = LoopbackCdn::Earlier;
    request({4, 5});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 2; }));
    EXPECT_EQ(delivered()[4], pieceBytes(4));
    EXPECT_EQ(delivered()[5], pieceBytes(5));
}

TEST_F(CdnSessionTest, APartialAnswerFromBeyondTheRangeFailsItsPieces) {
    cdn.mode = LoopbackCdn::Later;
    request({4, 5});
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 2; }));
    EXPECT_TRUE(delivered().empty());
    for (const auto& response : listener.responses)
        EXPECT_TRUE(response.pieceId == kFirstPieceId + 4 || response.pieceId == kFirstPieceId + 5);
    EXPECT_EQ(clock.now(), 0);
}

TEST_F(CdnSessionTest, AShortBodyFailsItsMissingPiecesAtOnce) {
    cdn.mode = LoopbackCdn::Short;
    request({2, 3, 4});
    // Half of three pieces arrives: piece 2 whole, the other two are reported failed with the
    // request's completion, not at the range time-out.
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 3; }));
    EXPECT_EQ(delivered().size(), 1u);
    EXPECT_EQ(delivered()[2], pieceBytes(2));
    for (const auto& response : listener.responses) {
        if (response.pieceId == kFirstPieceId + 2)
            continue;
        EXPECT_TRUE(response.data.empty());
        EXPECT_EQ(response.segmentId, meta.segments[0].id);
        EXPECT_TRUE(response.pieceId == kFirstPieceId + 3 || response.pieceId == kFirstPieceId + 4);
    }
    EXPECT_EQ(clock.now(), 0);
}

TEST_F(CdnSessionTest, AServerErrorFailsEveryPieceOfTheRange) {
    cdn.mode = LoopbackCdn::Fail;
    request({1, 2});
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 2; }));
    for (const auto& response : listener.responses) {
        EXPECT_TRUE(response.data.empty());
        EXPECT_GE(response.pieceId, kFirstPieceId);
    }
    EXPECT_EQ(session->failureReports, 1);
    EXPECT_EQ(session->getSpeed(), 0);
}

TEST_F(CdnSessionTest, ARangeThatNeverAnswersTimesOutOnTheSessionClock) {
    cdn.mode = LoopbackCdn::Hang;
    request({0, 1});
    ASSERT_TRUE(runUntil([&] { return !cdn.rangesSeen().empty(); }));
    clock.advance(29'999'000);
    io.restart();
    io.poll();
    EXPECT_TRUE(listener.responses.empty());
    clock.advance(1000);
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 2; }));
    for (const auto& response : listener.responses)
        EXPECT_EQ(response.pieceId, -1);
    EXPECT_FALSE(session->currentGroup().active);
}

TEST_F(CdnSessionTest, ARangeWithoutAnswerInTimeReportsItsSegment) {
    cdn.mode = LoopbackCdn::Hang;
    request({0, 1});
    ASSERT_TRUE(runUntil([&] { return !cdn.rangesSeen().empty(); }));
    EXPECT_TRUE(listener.failedSegments.empty());
    clock.advance(30'000'000);
    ASSERT_TRUE(runUntil([&] { return !listener.failedSegments.empty(); }));
    ASSERT_EQ(listener.failedSegments.size(), 1u);
    EXPECT_EQ(listener.failedSegments[0], std::make_pair(meta.segments[0].id, false));
}

TEST_F(CdnSessionTest, ASegmentTheOnlyNodeGivesUpIsReportedAndAgainWhenAskedFor) {
    cdn.mode = LoopbackCdn::Fail;
    int answers = 0;
    for (int tries = 0; tries < protocol::cdn::Session::kMaxSegmentTries; ++tries) {
        EXPECT_TRUE(listener.failedSegments.empty()) << tries;
        request({0});
        answers += 1;
        ASSERT_TRUE(runUntil([&] { return listener.responses.size() == static_cast<size_t>(answers); }));
        // Past the waits the node and the segment are given after a bad answer.
        clock.advance(60'000'000);
    }
    ASSERT_TRUE(session->segmentFailed(meta.segments[0].id));
    ASSERT_EQ(listener.failedSegments.size(), 1u);
    EXPECT_EQ(listener.failedSegments[0], std::make_pair(meta.segments[0].id, true));
    const size_t asked = cdn.rangesSeen().size();
    request({0, 1});
    ASSERT_EQ(listener.failedSegments.size(), 2u);
    EXPECT_EQ(listener.failedSegments[1], std::make_pair(meta.segments[0].id, true));
    EXPECT_EQ(cdn.rangesSeen().size(), asked);
}

TEST_F(CdnSessionTest, APieceFailingItsChecksumGoesBackFailedAndIsTheNodesBadAnswer) {
    // The playlist gives the third piece a checksum its bytes never have.
    std::string text = playlistText("", cdnUrl("/seg0.ts"));
    const std::string listed =
        "TN=" + std::to_string(kFirstPieceId + 2) + ",SZ=" + std::to_string(kPieceSize) + ",CKS=";
    const size_t at = text.find(listed);
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find('\n', at);
    text.replace(at + listed.size(), end - at - listed.size(), "65536");
    reopen(text, nodeList({}));
    size_t answers = 0;
    for (int tries = 0; tries < protocol::cdn::Session::kMaxSegmentTries; ++tries) {
        EXPECT_TRUE(listener.failedSegments.empty()) << tries;
        if (tries == 0)
            request({1, 2, 3});
        else
            request({2});
        answers += tries == 0 ? 3 : 1;
        ASSERT_TRUE(runUntil([&] { return listener.responses.size() == answers; })) << tries;
        const MessageResponse& bad = listener.responses[answers - (tries == 0 ? 2 : 1)];
        EXPECT_EQ(bad.pieceId, kFirstPieceId + 2) << tries;
        EXPECT_TRUE(bad.data.empty()) << tries;
        // Past the waits the node and the segment are given after a bad answer.
        clock.advance(60'000'000);
    }
    // The pieces beside the bad one came as they are, once.
    EXPECT_EQ(delivered(), (std::map<int, std::string>{{1, pieceBytes(1)}, {3, pieceBytes(3)}}));
    EXPECT_TRUE(session->segmentFailed(meta.segments[0].id));
    ASSERT_EQ(listener.failedSegments.size(), 1u);
    EXPECT_EQ(listener.failedSegments[0], std::make_pair(meta.segments[0].id, true));
}

TEST_F(CdnSessionTest, ANodeThatCannotBeReachedGivesTheSegmentUpForAWhile) {
    testing_support::RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    reopen(playlistText("", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/seg0.ts"),
           nodeList({}));
    const int64_t segmentId = meta.segments[0].id;
    int answers = 0;
    for (int tries = 0; tries < protocol::cdn::Session::kMaxSegmentTries; ++tries) {
        EXPECT_TRUE(listener.failedSegments.empty()) << tries;
        // Past the waits after a failed request.
        if (tries > 0)
            clock.advance(60'000'000);
        request({0});
        answers += 1;
        ASSERT_TRUE(runUntil([&] { return listener.responses.size() >= static_cast<size_t>(answers); }));
    }
    ASSERT_EQ(listener.failedSegments.size(), 1u);
    EXPECT_EQ(listener.failedSegments[0], std::make_pair(segmentId, true));
    // The node may be back later: the segment is asked of it once more after a while, and given up at
    // once again while it still cannot be reached.
    clock.advance(protocol::cdn::Session::kUnreachableGiveUp - 1);
    EXPECT_TRUE(session->segmentFailed(segmentId));
    clock.advance(1);
    EXPECT_FALSE(session->segmentFailed(segmentId));
    request({0});
    ASSERT_TRUE(runUntil([&] { return listener.failedSegments.size() == 2u; }));
    EXPECT_TRUE(session->segmentFailed(segmentId));
}

// Segment addresses this node cannot fetch over plain HTTP, or longer than 8192 bytes, are given up
// without a request.
TEST_F(CdnSessionTest, AnAddressOfAnotherSchemeOrAbsurdLengthIsRefusedUnasked) {
    const std::string cases[] = {
        "ftp://127.0.0.1:" + std::to_string(cdn.port) + "/seg0.ts",
        "gopher://127.0.0.1:" + std::to_string(cdn.port) + "/seg0.ts",
        "file:///etc/passwd",
        cdnUrl("/seg0.ts?pad=" + std::string(8192, 'a')),
    };
    for (const auto& address : cases) {
        reopen(playlistText("", address), nodeList({}));
        request({0, 1});
        ASSERT_EQ(listener.failedSegments.size(), 1u) << address.substr(0, 40);
        EXPECT_EQ(listener.failedSegments[0], std::make_pair(meta.segments[0].id, true));
        EXPECT_EQ(listener.responses.size(), 2u);
        EXPECT_TRUE(session->segmentFailed(meta.segments[0].id));
    }
    EXPECT_TRUE(cdn.rangesSeen().empty());
}

TEST_F(CdnSessionTest, ARangeThatStallsFailsOnlyThePiecesNotDelivered) {
    cdn.mode = LoopbackCdn::Stall;
    request({2, 3, 4});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 1; }));
    EXPECT_EQ(delivered()[2], pieceBytes(2));
    clock.advance(30'000'000);
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 3; }));
    for (size_t i = 1; i < listener.responses.size(); ++i)
        EXPECT_EQ(listener.responses[i].pieceId, -1);
    io.restart();
    io.poll();
    EXPECT_EQ(listener.responses.size(), 3u);
}

TEST_F(CdnSessionTest, QueuedPiecesThatArrivedElsewhereAreTakenBackUnfetched) {
    request({3, 4, 6, 7});
    ASSERT_TRUE(session->currentGroup().active);
    const auto piece = [&](int index) {
        MessageRequest item;
        item.segmentId = meta.segments[0].id;
        item.pieceId = kFirstPieceId + index;
        return item;
    };
    // Piece 3 is on the wire already and cannot be taken back; 6 is queued; 5 was never asked.
    const auto withdrawn = session->withdrawPieces({piece(3), piece(6), piece(5)});
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_EQ(withdrawn[0].pieceId, kFirstPieceId + 6);
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 3 && !session->currentGroup().active; }));
    EXPECT_EQ(cdn.rangesSeen(), (std::vector<std::string>{rangeOf(3, 4), rangeOf(7, 7)}));
    EXPECT_EQ(delivered().count(6), 0u);
    // A group whose every queued piece is taken back is not asked at all.
    request({0, 2});
    ASSERT_EQ(session->withdrawPieces({piece(2)}).size(), 1u);
    EXPECT_TRUE(session->pendingGroups().empty());
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 4 && !session->currentGroup().active; }));
    EXPECT_EQ(cdn.rangesSeen(), (std::vector<std::string>{rangeOf(3, 4), rangeOf(7, 7), rangeOf(0, 0)}));
    EXPECT_TRUE(session->withdrawPieces({piece(4)}).empty()) << "a delivered piece is not queued";
}

TEST_F(CdnSessionTest, CancelAllDropsPendingWithoutFailures) {
    cdn.mode = LoopbackCdn::Hang;
    request({0, 5});
    EXPECT_EQ(session->pendingGroups().size(), 1u);
    Message cancel;
    cancel.requests.emplace_back();
    cancel.requests.back().pieceId = -1;
    ASSERT_TRUE(session->sendMessage(cancel));
    EXPECT_TRUE(session->pendingGroups().empty());
    EXPECT_FALSE(session->currentGroup().active);
    EXPECT_EQ(session->getSpeed(), -1);
    EXPECT_TRUE(listener.responses.empty());
}

TEST_F(CdnSessionTest, UnknownSegmentsAndDuplicatesFail) {
    cdn.mode = LoopbackCdn::Hang;
    Message message;
    MessageRequest unknown;
    unknown.segmentId = 999;
    unknown.pieceId = 1;
    message.requests.push_back(unknown);
    MessageRequest piece;
    piece.segmentId = meta.segments[0].id;
    piece.pieceId = kFirstPieceId + 7;
    message.requests.push_back(piece);
    MessageRequest stranger = piece;
    stranger.pieceId = 5;
    message.requests.push_back(stranger);
    ASSERT_TRUE(session->sendMessage(message));
    request({0});
    request({0});
    ASSERT_EQ(listener.responses.size(), 3u);
    for (const auto& response : listener.responses)
        EXPECT_EQ(response.pieceId, -1);
}

class CdnNodesTest : public CdnSessionTest {
  protected:
    void SetUp() override {
        CdnSessionTest::SetUp();
        manager->close();
        json::Value nodes(json::arrayValue);
        json::Value primaryNode(json::objectValue);
        primaryNode["name"] = json::Value("primary");
        primaryNode["location"] = json::Value("");
        nodes.append(primaryNode);
        json::Value further(json::objectValue);
        further["name"] = json::Value("second");
        further["location"] = json::Value("http://127.0.0.1:" + std::to_string(node.port) + "/a.m3u8");
        nodes.append(further);
        context.gslbResponse = json::Value(json::objectValue);
        context.gslbResponse["nodelist"] = nodes;
        listener = Listener();
        ASSERT_TRUE(manager->open());
        ASSERT_EQ(manager->sessions.size(), 2u);
        session = std::static_pointer_cast<protocol::cdn::Session>(manager->sessions.front());
        second = std::static_pointer_cast<protocol::cdn::Session>(manager->sessions.back());
    }
    int playlistHits() {
        std::lock_guard<std::mutex> lock(node.mutex);
        return node.playlistHits;
    }
    void TearDown() override {
        second.reset();
        CdnSessionTest::TearDown();
    }

    std::shared_ptr<protocol::cdn::Session> second;
};

TEST_F(CdnNodesTest, AFurtherNodeLoadsItsPlaylistThenServesRangesFromItsOwnHost) {
    EXPECT_EQ(listener.opened, 1);
    EXPECT_FALSE(second->isConnected());
    EXPECT_EQ(manager->sessions.front()->description, "primary");
    EXPECT_EQ(second->description, "second");
    EXPECT_EQ(context.cdnTotalNodeCount, 2);
    clock.advance(4'999'000);
    io.restart();
    io.poll();
    EXPECT_EQ(second->metaRequestTime, 0);
    clock.advance(1'000);
    ASSERT_TRUE(runUntil([&] { return listener.opened == 2; }));
    EXPECT_TRUE(second->isConnected());

    Message message;
    for (int index : {1, 2}) {
        MessageRequest item;
        item.segmentId = meta.segments[0].id;
        item.pieceId = kFirstPieceId + index;
        message.requests.push_back(item);
    }
    ASSERT_TRUE(second->sendMessage(message));
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 2; }));
    EXPECT_EQ(node.rangesSeen(), (std::vector<std::string>{rangeOf(1, 2)}));
    // The channel's segment moves to this node with the node's own "path" and "proxy".
    EXPECT_EQ(node.targetsSeen(), (std::vector<std::string>{"/seg0.ts?path=p9&proxy=px"}));
    EXPECT_TRUE(cdn.rangesSeen().empty());
    EXPECT_EQ(delivered()[1], pieceBytes(1));
    EXPECT_EQ(second->address, "127.0.0.1:" + std::to_string(node.port));
}

TEST_F(CdnNodesTest, ANodeWithoutPlaylistIsAskedThreeTimes) {
    node.mode = LoopbackCdn::Fail;
    for (int expected : {1, 2, 3}) {
        clock.advance(expected == 1 ? 5'000'000 : 10'000'000);
        ASSERT_TRUE(runUntil([&] { return playlistHits() == expected; })) << expected;
        ASSERT_TRUE(runUntil([&] { return second->metaTries == expected; })) << expected;
    }
    clock.advance(10'000'000);
    ASSERT_TRUE(runUntil([&] { return second->metaTries == 4; }));
    clock.advance(100'000'000);
    io.restart();
    io.poll();
    EXPECT_EQ(playlistHits(), 3);
    EXPECT_FALSE(second->isConnected());
}

TEST_F(CdnNodesTest, AFailingNodeWakesItsSiblings) {
    cdn.mode = LoopbackCdn::Fail;
    request({0});
    ASSERT_TRUE(runUntil([&] { return listener.opened == 2; }));
    EXPECT_EQ(playlistHits(), 1);
}

TEST_F(CdnSessionTest, SessionsFollowThePlayTypeAndTheNodeList) {
    struct Case {
        const char* name;
        const char* playType;
        int32_t downloadPrimary;
        bool multiRequest;
        int32_t maxHosts;
        // Sessions without a location come first; the node list's origin entry names the last.
        size_t primaries;
        size_t further;
    };
    const Case cases[] = {
        {"vod", "vod", 2, true, 15, 1, 1},
        {"vod, one node only", "vod", 0, false, 15, 1, 0},
        {"vod, host limit reached", "vod", 0, true, 1, 1, 0},
        {"download with two more primaries", "download", 2, true, 15, 3, 1},
        {"download, one node only", "download", 2, false, 15, 3, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        context.playType = test.playType;
        context.downloadPrimary = test.downloadPrimary;
        context.cdnMultiRequest = test.multiRequest;
        context.cdnMultiMaxHost = test.maxHosts;
        reopen(playlistText("", cdnUrl("/seg0.ts")),
               nodeList({{"origin", ""}, {"second", nodeUrl("/a.m3u8")}}));
        ASSERT_EQ(manager->sessions.size(), test.primaries + test.further);
        EXPECT_EQ(context.cdnTotalNodeCount, static_cast<int32_t>(test.primaries + test.further));
        EXPECT_EQ(listener.opened, static_cast<int>(test.primaries));
        for (size_t i = 0; i < manager->sessions.size(); ++i) {
            auto each = sessionAt(i);
            EXPECT_EQ(each->sessionIndex, static_cast<int32_t>(i));
            EXPECT_EQ(each->primary, i < test.primaries) << i;
            const char* description =
                i + 1 == test.primaries ? "origin" : (i < test.primaries ? "" : "second");
            EXPECT_EQ(each->description, description) << i;
        }
    }
}

TEST_F(CdnSessionTest, AnAttachedNodeServesFromBackupUrlsWithoutAPlaylist) {
    const std::string tags =
        "#EXT-ORVU-PATH1:" + cdnUrl("/seg0.ts") + "\n#EXT-ORVU-PATH2:" + nodeUrl("/seg0.ts") + "\n";
    // Backup URLs are kept for live playlists.
    reopen(playlistText(tags, cdnUrl("/seg0.ts")),
           nodeList({{"attached", nodeUrl("/a.m3u8?__vrn_attach__=1")}}), 1);
    ASSERT_EQ(meta.segments[0].cdnPaths.size(), 2u);
    ASSERT_EQ(manager->sessions.size(), 2u);
    auto attached = sessionAt(1);
    EXPECT_TRUE(attached->isConnected());
    EXPECT_EQ(listener.opened, 2);
    EXPECT_EQ(attached->getSpeed(), 1);

    Message message;
    MessageRequest item;
    item.segmentId = meta.segments[0].id;
    item.pieceId = kFirstPieceId + 2;
    message.requests.push_back(item);
    ASSERT_TRUE(attached->sendMessage(message));
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 1; }));
    EXPECT_EQ(delivered()[2], pieceBytes(2));
    EXPECT_EQ(node.rangesSeen(), (std::vector<std::string>{rangeOf(2, 2)}));
    EXPECT_TRUE(cdn.rangesSeen().empty());
    std::lock_guard<std::mutex> lock(node.mutex);
    EXPECT_EQ(node.playlistHits, 0);
}

TEST_F(CdnSessionTest, RangeRequestsAreSignedAndCarryThePlayUrlExtras) {
    pool.signUrl = [](core::tarnel::Url& url) { url.query["vrnkey"] = "signed"; };
    context.extraQuery = "p1=a&p2=b&p3=c";
    reopen(playlistText("", cdnUrl("/seg0.ts?qos=3")), json::Value(json::arrayValue));
    request({0});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 1; }));
    EXPECT_EQ(cdn.targetsSeen(), (std::vector<std::string>{"/seg0.ts?qos=3&vrnkey=signed&p1=a&p2=b&p3=c"}));
    EXPECT_EQ(context.qos, 3);
}

TEST_F(CdnSessionTest, AClosedSessionTakesNoRequests) {
    session->close();
    Message message;
    message.requests.emplace_back();
    message.requests.back().pieceId = kFirstPieceId;
    EXPECT_FALSE(session->sendMessage(message));
}

}  // namespace
