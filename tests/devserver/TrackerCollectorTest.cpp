// The devserver's tracker collector over a real socket: a whole frame is kept and acknowledged with one zero
// byte, and "/dev/tracker" lists it; a frame above the tracker's bound, or one cut short, is neither kept
// nor acknowledged.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>

#include "devserver/DevServer.h"

namespace {

std::string collectorFrame(int type, int ext, const std::string& payload, std::size_t announced) {
    std::string frame;
    frame += static_cast<char>(type);
    frame += '\x01';
    frame += static_cast<char>(ext);
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame += static_cast<char>((announced >> shift) & 0xFF);
    }
    return frame + payload;
}

// Sends `bytes` on a fresh connection, closes its writing side and returns all the collector answered.
std::string collectorExchange(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    for (;;) {
        pollfd item{fd, POLLIN, 0};
        if (::poll(&item, 1, 60000) <= 0) {
            break;
        }
        char buffer[64];
        auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST(TrackerCollector, KeepsAndAcknowledgesWholeFramesOnly) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    ASSERT_GT(server.trackerPort(), 0);
    const std::string payload = "app record bytes";

    EXPECT_EQ(collectorExchange(server.trackerPort(), collectorFrame(4, 2, payload, payload.size())),
              std::string(1, '\0'));
    // Cut short, and above the bound (the tracker's frame is 20,000 bytes, its payload at most 19,993):
    // dropped without an answer.
    EXPECT_EQ(collectorExchange(server.trackerPort(), collectorFrame(6, 2, "short", 50)), "");
    EXPECT_EQ(collectorExchange(server.trackerPort(), collectorFrame(6, 2, "", 19994)), "");

    auto frames = server.trackerFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 4);
    EXPECT_EQ(frames[0].second, payload);

    httplib::Client client("127.0.0.1", server.port());
    auto reply = client.Get("/dev/tracker");
    ASSERT_TRUE(reply);
    auto listed = nlohmann::json::parse(reply->body, nullptr, false);
    EXPECT_EQ(listed, (nlohmann::json{{"frames", {{{"type", 4}, {"ext", 2}, {"bytes", payload.size()}}}}}));
}

}  // namespace
