#include "Scenes/Comment/QVVoiceSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/Scenes/Comment/VoiceServer.h"
#include "tests/support/MissingTool.h"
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
    VoiceServer server(VoiceServer::Behaviour::Answer, "amr_42-X");
    // 995 bytes of audio make a RequestMessage of exactly 1000 bytes.
    std::string audio = "#!AMR\n" + std::string(989, '\x3c');
    auto outcome = uploadTo(server.port(), audio);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->audioId, "amr_42-X");

    auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].size(), 1004u);
    EXPECT_EQ(uploads[0].substr(0, 4), std::string("\x00\x00\x03\xE8", 4));

    auto protoc = testing_support::findTool("protoc");
    if (protoc.empty()) {
        SKIP_FOR_MISSING_TOOL() << "protoc is not installed";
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
                      HostileCase{"gives_no_id", VoiceServer::Behaviour::Answer, 0, ""},
                      // Ids not of the service's form never reach the add-comment request.
                      HostileCase{"id_of_60000_bytes", VoiceServer::Behaviour::Answer, 0,
                                  std::string(60000, 'a')},
                      HostileCase{"id_with_nul", VoiceServer::Behaviour::Answer, 0, std::string("a\0b", 3)},
                      HostileCase{"id_with_slash", VoiceServer::Behaviour::Answer, 0, "a/b"},
                      HostileCase{"id_of_dots", VoiceServer::Behaviour::Answer, 0, ".."},
                      HostileCase{"id_with_escape", VoiceServer::Behaviour::Answer, 0, "a%00"},
                      HostileCase{"id_with_line_break", VoiceServer::Behaviour::Answer, 0, "a\r\nb"}),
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

// A loopback listener that never accepts, with its accept queue full: the kernel drops every further
// handshake, so a new connection neither succeeds nor is refused.
class FullListener {
  public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        // Fill the queue one handshake at a time; the listener's own counts say when it is full.
        for (int i = 0; i < 16 && !full(); ++i) {
            auto queued = queuedConnections();
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            fillers_.push_back(filler);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            testing_support::pollUntil([&] { return queuedConnections() > queued; });
        }
    }
    ~FullListener() {
        for (int fd : fillers_) {
            ::close(fd);
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }
    std::uint16_t port() const { return port_; }
    // A listening socket's TCP info gives its accept queue: the connections waiting and the most it takes.
    bool full() const {
        auto info = listenerInfo();
        return info && info->tcpi_unacked > info->tcpi_sacked;
    }

  private:
    std::optional<tcp_info> listenerInfo() const {
        tcp_info info{};
        socklen_t length = sizeof(info);
        if (::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
            return std::nullopt;
        }
        return info;
    }
    unsigned queuedConnections() const {
        auto info = listenerInfo();
        return info ? info->tcpi_unacked : 0;
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST(QVVoiceSocketExchange, AServiceThatNeverTakesTheConnectionFailsAtTheConnectTimeOut) {
    FullListener service;
    ASSERT_NE(service.port(), 0);
    ASSERT_TRUE(service.full()) << "the accept queue could not be filled";
    QVVoiceSocket::Timeouts timeouts;
    timeouts.connect = 0.5;
    // The write and read deadlines are an hour: an outcome within the main loop's wait (two minutes)
    // can only come from the connect deadline.
    timeouts.write = 3600;
    timeouts.read = 3600;
    auto started = std::chrono::steady_clock::now();
    auto outcome = uploadTo(service.port(), "#!AMR\n\x3c", timeouts);
    auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->audioId.has_value());
    EXPECT_EQ(outcome->message, "发送失败");
    EXPECT_EQ(outcome->reason, "no connection within the time-out") << "not refused, not written to";
    EXPECT_GE(waited, timeouts.connect);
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
