#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"

namespace {

using protocol::base::Message;
using protocol::base::MessageRequest;
using protocol::base::MessageResponse;
using testing_support::NginxCdn;

constexpr int kNginxPieceSize = 1000;
constexpr int kNginxPieces = 8;
constexpr int64_t kNginxFirstPiece = 500;

std::string nginxSegmentBytes() {
    std::string bytes(kNginxPieceSize * kNginxPieces, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 509) & 0xff);
    return bytes;
}

class CollectingListener : public protocol_testing::SilentListener {
  public:
    void onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>&,
                                  const Message& message) override {
        responses.insert(responses.end(), message.responses.begin(), message.responses.end());
    }

    std::vector<MessageResponse> responses;
};

// One segment file of eight pieces on a real nginx; the playlist names it by `path`. A shorter copy
// ("short.ts") stands for a node whose file is cut.
class CdnNginxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "nginx is not installed";
        testing_support::writeFile(root.path() / "seg0.ts", body);
        testing_support::writeFile(root.path() / "short.ts", body.substr(0, 2500));
    }
    void TearDown() override {
        if (manager)
            manager->close();
        session.reset();
        manager.reset();
    }
    void openOn(const std::string& path, NginxCdn::Options options = {}) {
        ASSERT_TRUE(cdn.start(root.path(), options)) << cdn.errorLog();
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n";
        for (int i = 0; i < kNginxPieces; ++i)
            text += "#EXT-ORVU-CKS:TN=" + std::to_string(kNginxFirstPiece + i) +
                    ",SZ=" + std::to_string(kNginxPieceSize) + ",CKS=" +
                    std::to_string(testing_support::tsPieceChecksum(
                        body.substr(static_cast<size_t>(i * kNginxPieceSize), kNginxPieceSize))) +
                    "\n";
        text += cdn.baseURL() + path + "\n#EXT-X-ENDLIST\n";
        meta.channelName = "nginx-test";
        ASSERT_TRUE(meta.loadM3u8(text, 0, true));
        meta.firstSegmentUrl = meta.segments[0].url;
        manager = std::make_shared<protocol::cdn::Manager>(io, pool, &listener);
        ASSERT_TRUE(manager->open());
        session = std::static_pointer_cast<protocol::cdn::Session>(manager->sessions.front());
    }
    void request(std::initializer_list<int> indexes) {
        Message message;
        for (int index : indexes) {
            MessageRequest item;
            item.segmentId = meta.segments[0].id;
            item.pieceId = kNginxFirstPiece + index;
            message.requests.push_back(item);
        }
        ASSERT_TRUE(session->sendMessage(message));
    }
    bool runUntil(const std::function<bool()>& done) { return testing_support::runIoUntil(io, done); }
    std::map<int, std::string> delivered() const {
        std::map<int, std::string> result;
        for (const auto& response : listener.responses)
            if (!response.data.empty())
                result[static_cast<int>(response.pieceId - kNginxFirstPiece)] = response.data;
        return result;
    }
    std::vector<int> failed() const {
        std::vector<int> result;
        for (const auto& response : listener.responses)
            if (response.data.empty())
                result.push_back(static_cast<int>(response.pieceId - kNginxFirstPiece));
        return result;
    }
    std::string piece(int index) const {
        return body.substr(static_cast<size_t>(index * kNginxPieceSize), kNginxPieceSize);
    }
    std::string range(int first, int last) const {
        return "bytes=" + std::to_string(first * kNginxPieceSize) + "-" +
               std::to_string((last + 1) * kNginxPieceSize - 1);
    }
    // The Range headers nginx logged for one path, once it has logged `count` requests.
    std::vector<std::string> loggedRanges(const std::string& path, size_t count) {
        runUntil([&] { return cdn.requestsFor(path).size() >= count; });
        std::vector<std::string> ranges;
        for (const auto& entry : cdn.requestsFor(path))
            ranges.push_back(entry.range);
        return ranges;
    }

    const std::string body = nginxSegmentBytes();
    testing_support::TempHome root{false};
    NginxCdn cdn;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Enviroment enviroment;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    CollectingListener listener;
    protocol::base::Pool pool{enviroment, context, meta, io, &listener, clock};
    std::shared_ptr<protocol::cdn::Manager> manager;
    std::shared_ptr<protocol::cdn::Session> session;
};

TEST_F(CdnNginxTest, NeighbouringPiecesTravelAsOneRange) {
    openOn("/seg0.ts");
    request({3, 4, 6});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 3; }));
    EXPECT_EQ(loggedRanges("/seg0.ts", 2), (std::vector<std::string>{range(3, 4), range(6, 6)}));
    for (int index : {3, 4, 6})
        EXPECT_EQ(delivered()[index], piece(index)) << index;
    for (const auto& entry : cdn.requestsFor("/seg0.ts"))
        EXPECT_EQ(entry.status, 206);
}

TEST_F(CdnNginxTest, TheWholeSegmentIsAskedWithoutRange) {
    openOn("/seg0.ts");
    request({0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == kNginxPieces; }));
    EXPECT_EQ(loggedRanges("/seg0.ts", 1), (std::vector<std::string>{""}));
    for (int index = 0; index < kNginxPieces; ++index)
        EXPECT_EQ(delivered()[index], piece(index)) << index;
}

TEST_F(CdnNginxTest, ANodeIgnoringRangeIsCutAtTheRangeStart) {
    NginxCdn::Options options;
    options.honourRange = false;
    openOn("/seg0.ts", options);
    request({5, 6});
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 2; }));
    EXPECT_EQ(delivered()[5], piece(5));
    EXPECT_EQ(delivered()[6], piece(6));
    ASSERT_EQ(loggedRanges("/seg0.ts", 1).size(), 1u);
    EXPECT_EQ(cdn.requestsFor("/seg0.ts")[0].status, 200);
    EXPECT_EQ(cdn.requestsFor("/seg0.ts")[0].range, range(5, 6));
}

TEST_F(CdnNginxTest, AShortFileFailsTheMissingPiecesWithTheAnswer) {
    openOn("/short.ts");
    request({1, 2, 3});
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 3; }));
    EXPECT_EQ(delivered().size(), 1u);
    EXPECT_EQ(delivered()[1], piece(1));
    EXPECT_EQ(failed(), (std::vector<int>{2, 3}));
    // Failed with the answer, not at the range time-out.
    EXPECT_EQ(clock.now(), 0);
}

TEST_F(CdnNginxTest, AServerErrorFailsEveryPieceOfTheRange) {
    openOn("/fail503/seg0.ts");
    request({1, 2});
    ASSERT_TRUE(runUntil([&] { return listener.responses.size() == 2; }));
    EXPECT_EQ(failed(), (std::vector<int>{1, 2}));
    EXPECT_EQ(session->failureReports, 1);
    EXPECT_EQ(loggedRanges("/fail503/seg0.ts", 1).size(), 1u);
    EXPECT_EQ(cdn.requestsFor("/fail503/seg0.ts")[0].status, 503);
}

// A node that answers a segment badly, asked again at once for every piece it fails, as a channel with
// no other source asks: the node is asked again only after growing waits, and after a few bad answers
// it gives the segment up instead of being asked for ever.
TEST_F(CdnNginxTest, ASegmentAnsweredBadlyIsAskedAFewTimesThenGivenUp) {
    struct Case {
        const char* path;
        const char* what;
    };
    for (const Case& item : {Case{"/short.ts", "a file shorter than the playlist says"},
                             Case{"/fail503/seg0.ts", "a server error"}}) {
        SCOPED_TRACE(item.what);
        TearDown();
        cdn.stop();
        meta = core::tarnel::MetaData();
        listener.responses.clear();
        openOn(item.path);
        const int64_t segment = meta.segments[0].id;
        size_t answered = 0;
        auto askAgain = [&] {
            Message message;
            for (; answered < listener.responses.size(); ++answered) {
                const auto& response = listener.responses[answered];
                if (response.pieceId < 0 || !response.data.empty())
                    continue;
                MessageRequest again;
                again.segmentId = response.segmentId;
                again.pieceId = response.pieceId;
                message.requests.push_back(again);
            }
            if (!message.requests.empty())
                session->sendMessage(message);
        };
        request({1, 2, 3});
        // Thirty seconds of the session's clock, a tenth of a second at a time.
        for (int step = 0; step < 300; ++step) {
            ASSERT_TRUE(runUntil([&] { return !session->currentGroup().active; }));
            askAgain();
            clock.advance(100'000);
            io.restart();
            io.poll();
        }
        ASSERT_TRUE(runUntil([&] { return !session->currentGroup().active; }));
        EXPECT_TRUE(session->segmentFailed(segment));
        EXPECT_EQ(cdn.requestsFor(item.path).size(),
                  static_cast<size_t>(protocol::cdn::Session::kMaxSegmentTries));
        // Once given up, the segment's pieces come back at once without a request.
        const size_t before = listener.responses.size();
        request({2});
        ASSERT_EQ(listener.responses.size(), before + 1);
        EXPECT_EQ(listener.responses.back().pieceId, -1);
    }
}

}  // namespace
