/*
 * Fetches voice comments from the development server and checks the resulting WAV file, the
 * request that was sent and the ways a fetch can fail. fetchVoice starts a request and runs the
 * main loop until the answer is in, so the tests read a finished VoiceFetch. The server is shared
 * between the tests, so its recorded requests and overrides are cleared before each one.
 */
#include "Scenes/Comment/QVVoiceCommentGetRequest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "devserver/DevServer.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using comment_test::server;

struct VoiceFetch {
    bool done = false;
    std::optional<std::string> filePath;
    std::shared_ptr<Error> error;
};

// Returns once the block has run or the wait has given up; in the second case done stays false and
// the EXPECT_TRUE fails the test.
VoiceFetch fetchVoice(const std::shared_ptr<QVVoiceCommentGetRequest>& request, const std::string& id) {
    VoiceFetch fetch;
    request->audioID = id;
    request->startWithCompleteBlock([&](std::optional<std::string> filePath, std::shared_ptr<Error> error) {
        fetch.done = true;
        fetch.filePath = filePath;
        fetch.error = error;
    });
    EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return fetch.done; }));
    return fetch;
}

// Cuts the seven characters of the scheme prefix off a file URL, leaving the plain path. A missing
// value or another scheme gives an empty string, which the callers check before using the path.
std::string localPath(const std::optional<std::string>& fileURL) {
    return fileURL && fileURL->rfind("file://", 0) == 0 ? fileURL->substr(7) : std::string();
}

class VoiceCommentFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearRequests();
        server().clearOverrides();
    }
};

TEST_F(VoiceCommentFetch, FetchesTheAudioAsAWavFileOfItsOwn) {
    auto request = std::make_shared<QVVoiceCommentGetRequest>();
    auto fetch = fetchVoice(request, "orvu12-voice-1");
    ASSERT_EQ(fetch.error, nullptr);
    auto wav = localPath(fetch.filePath);
    ASSERT_FALSE(wav.empty());
    EXPECT_EQ(wav.substr(wav.size() - 4), ".wav");
    auto samples = AmrWavConverter::readWav(testing_support::readFile(wav));
    ASSERT_TRUE(samples.has_value());
    // The fixture holds 121 speech frames of 20 ms.
    EXPECT_EQ(samples->size(), 121u * 160);
    // Nothing but the WAV is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(wav).parent_path())) {
        EXPECT_NE(entry.path().extension(), ".amr") << entry.path();
    }

    auto sent = server().requestsFor("/audio/get/orvu12-voice-1");
    ASSERT_EQ(sent.size(), 1u);
    auto query = comment_test::decodeForm(sent[0].query);
    EXPECT_EQ(query["channel"], "loopback");
    EXPECT_EQ(query["num"], "7");
    // count tells a parameter that was left out from one that was sent empty.
    EXPECT_EQ(query.count("blank"), 0u);

    // A second fetch replaces the first one's file; the request's end removes its own.
    auto again = fetchVoice(request, "orvu12-voice-1");
    auto second = localPath(again.filePath);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, wav);
    EXPECT_FALSE(std::filesystem::exists(wav));
    // The file lives only as long as its request, so whoever plays it has to keep the request
    // alive.
    request.reset();
    EXPECT_FALSE(std::filesystem::exists(second));
}

// The id contains a space, slashes, a question mark and a hash. Encoded, the slashes cannot split
// or climb the path, and the other two cannot begin a query or a fragment. The server records the
// decoded path, so the whole id appears after /audio/get/.
TEST_F(VoiceCommentFetch, EncodesTheIdAsOnePathSegment) {
    auto request = std::make_shared<QVVoiceCommentGetRequest>();
    request->audioID = "a b/../c?d#e";
    EXPECT_EQ(request->audioAddress(), request->urlHead + "a%20b%2F..%2Fc%3Fd%23e");
    auto fetch = fetchVoice(request, "a b/../c?d#e");
    EXPECT_NE(fetch.error, nullptr);
    auto sent = server().requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().path, "/audio/get/a b/../c?d#e");
}

TEST_F(VoiceCommentFetch, UnusableRepliesFailOnceAndAStoppedFetchNeverAnswers) {
    auto request = std::make_shared<QVVoiceCommentGetRequest>();
    auto missing = fetchVoice(request, "no-such-voice");
    ASSERT_NE(missing.error, nullptr);
    EXPECT_EQ(missing.error->domain(), QVVoiceCommentGetRequest::kErrorDomain);
    EXPECT_FALSE(missing.filePath.has_value());

    DevServer::Override garbage;
    garbage.body = std::string("\x08\x00\x12\x01x\x1a\x05hello", 11);
    server().setOverride("/audio/get/bad-audio", garbage);
    auto notAmr = fetchVoice(request, "bad-audio");
    EXPECT_NE(notAmr.error, nullptr);

    DevServer::Override slow;
    slow.delaySeconds = 2;
    server().setOverride("/audio/get/orvu12-voice-1", slow);
    bool called = false;
    request->audioID = "orvu12-voice-1";
    request->startWithCompleteBlock(
        [&](std::optional<std::string>, std::shared_ptr<Error>) { called = true; });
    // The fetch is stopped only when the server already has the request, so the case tested is an
    // answer under way and not a fetch that never began.
    ASSERT_TRUE(testing_support::pollUntil(
        [&] { return !server().requestsFor("/audio/get/orvu12-voice-1").empty(); }));
    request->stop();
    // The answer the server still sends after its delay reaches no one.
    auto other = std::make_shared<QVVoiceCommentGetRequest>();
    // Lifting the override lets the second request get its answer without the delay.
    server().clearOverride("/audio/get/orvu12-voice-1");
    auto later = fetchVoice(other, "orvu12-voice-1");
    EXPECT_EQ(later.error, nullptr);
    EXPECT_FALSE(called);
}

}  // namespace
