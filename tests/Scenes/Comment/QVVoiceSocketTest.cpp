#include "Scenes/Comment/QVVoiceSocket.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/Scenes/Comment/VoiceServer.h"
#include "tests/support/TestSupport.h"

namespace {

using comment_test::VoiceServer;

std::optional<QVVoiceSocket::Outcome> uploadTo(std::uint16_t port, const std::string& audio,
                                               QVVoiceSocket::Timeouts timeouts = {}) {
    auto socket = std::make_shared<QVVoiceSocket>("127.0.0.1", port, timeouts);
    std::optional<QVVoiceSocket::Outcome> outcome;
    EXPECT_TRUE(socket->upload(audio, [&](const QVVoiceSocket::Outcome& o) { outcome = o; }));
    EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return outcome.has_value(); }));
    return outcome;
}

TEST(QVVoiceSocketExchange, FramesTheRecordingAndReadsTheIdTheServiceGives) {
    VoiceServer server(VoiceServer::Behaviour::Answer, "amr/42 x");
    // 995 bytes of audio make a RequestMessage of exactly 1000 bytes.
    std::string audio = "#!AMR\n" + std::string(989, '\x3c');
    auto outcome = uploadTo(server.port(), audio);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->audioId, "amr/42 x");

    auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].size(), 1004u);
    EXPECT_EQ(uploads[0].substr(0, 4), std::string("\x00\x00\x03\xE8", 4));

    auto protoc = testing_support::findTool("protoc");
    if (protoc.empty()) {
        GTEST_SKIP() << "protoc is not installed";
    }
    testing_support::TempHome scratch(false);
    testing_support::writeFile(scratch.path() / "message.bin", uploads[0].substr(4));
    std::string decoded;
    auto protoDir = testing_support::sourceDir() / "Scenes" / "Comment";
    ASSERT_EQ(testing_support::runCommand(protoc + " --proto_path=" + protoDir.string() +
                                              " --decode=RequestMessage AudioMessage.proto < " +
                                              (scratch.path() / "message.bin").string(),
                                          &decoded),
              0);
    // The format is written even at its default value.
    EXPECT_NE(decoded.find("audioFormat: 0"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("audioFile: \"#!AMR\\n<<<"), std::string::npos) << decoded.substr(0, 80);
}

struct HostileCase {
    const char* name;
    VoiceServer::Behaviour behaviour;
    std::int32_t resultCode;
    std::string audioId;
};

class HostileVoiceServices : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileVoiceServices, FailTheUploadWithoutHanging) {
    VoiceServer server(GetParam().behaviour, GetParam().audioId, GetParam().resultCode);
    QVVoiceSocket::Timeouts timeouts;
    timeouts.read = 1.0;
    auto outcome = uploadTo(server.port(), "#!AMR\n\x3c", timeouts);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->audioId.has_value());
    EXPECT_FALSE(outcome->message.empty());
    EXPECT_FALSE(outcome->reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileVoiceServices,
    ::testing::Values(HostileCase{"huge_reply", VoiceServer::Behaviour::HugeReply, 0, "id"},
                      HostileCase{"slow_drip", VoiceServer::Behaviour::Drip, 0, "voice-id-1"},
                      HostileCase{"garbage", VoiceServer::Behaviour::Garbage, 0, "id"},
                      HostileCase{"closes_silently", VoiceServer::Behaviour::CloseSilently, 0, "id"},
                      HostileCase{"refuses_with_a_result", VoiceServer::Behaviour::Answer, 5, "id"},
                      HostileCase{"gives_no_id", VoiceServer::Behaviour::Answer, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QVVoiceSocketExchange, RefusedAndUnstartableConnectionsFail) {
    std::uint16_t closedPort;
    {
        VoiceServer gone(VoiceServer::Behaviour::Answer);
        closedPort = gone.port();
    }
    auto refused = uploadTo(closedPort, "x");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "发送失败");

    auto noPort = std::make_shared<QVVoiceSocket>("127.0.0.1", 0);
    EXPECT_FALSE(noPort->upload("x", [](const QVVoiceSocket::Outcome&) { ADD_FAILURE(); }));
    auto noHost = std::make_shared<QVVoiceSocket>("", 80);
    EXPECT_FALSE(noHost->upload("x", [](const QVVoiceSocket::Outcome&) { ADD_FAILURE(); }));
}

TEST(QVVoiceSocketExchange, DisconnectedUploadNeverCompletes) {
    VoiceServer server(VoiceServer::Behaviour::Garbage);
    auto socket = std::make_shared<QVVoiceSocket>("127.0.0.1", server.port());
    bool called = false;
    ASSERT_TRUE(socket->upload("#!AMR\n", [&](const QVVoiceSocket::Outcome&) { called = true; }));
    ASSERT_TRUE(testing_support::pollUntil([&] { return !server.uploads().empty(); }));
    socket->disconnect();
    EXPECT_FALSE(socket->isUploading());
    // A second upload on the same socket runs to its own end.
    VoiceServer answering(VoiceServer::Behaviour::Answer, "second");
    auto other = std::make_shared<QVVoiceSocket>("127.0.0.1", answering.port());
    std::optional<QVVoiceSocket::Outcome> outcome;
    ASSERT_TRUE(other->upload("#!AMR\n", [&](const QVVoiceSocket::Outcome& o) { outcome = o; }));
    ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->audioId, "second");
    EXPECT_FALSE(called);
}

TEST(QVVoiceReplyReader, ReadsCompleteRepliesOnly) {
    auto whole = VoiceServer::replyBytes(5, "");
    auto read = QVVoiceReply::read(whole);
    EXPECT_EQ(read.state, QVVoiceReply::State::Complete);
    EXPECT_EQ(read.resultCode, 5);
    EXPECT_EQ(read.auidoId, "");
    // Without the id the reply is not complete yet.
    EXPECT_EQ(QVVoiceReply::read(whole.substr(0, 2)).state, QVVoiceReply::State::Incomplete);
    auto withId = VoiceServer::replyBytes(0, "abc");
    EXPECT_EQ(QVVoiceReply::read(withId.substr(0, withId.size() - 1)).state, QVVoiceReply::State::Incomplete);
    // An unknown field is skipped; the audio of a fetch is kept.
    auto extended = withId + std::string("\x20\x07\x1a\x03", 4) + "amr";
    auto full = QVVoiceReply::read(extended);
    ASSERT_EQ(full.state, QVVoiceReply::State::Complete);
    EXPECT_EQ(full.auidoId, "abc");
    EXPECT_EQ(full.audioFile, "amr");
}

}  // namespace
