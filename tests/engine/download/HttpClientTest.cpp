// The download client against a real nginx: bodies drained piece by piece still end at their length,
// and an https address never goes out as plain HTTP; a held body waits at its sender.

#include "engine/download/HttpClient.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"

namespace {

struct Drain : logic::download::HttpClientListener {
    std::string received;
    bool done = false;
    bool success = false;
    int status = 0;
    void onHttpData(logic::download::HttpClient* client) override {
        received += client->body();
        client->body().clear();
    }
    void onHttpComplete(logic::download::HttpClient* client) override {
        received += client->body();
        done = true;
        success = client->success();
        status = client->statusCode();
    }
};

// Runs the loop until the request ends; the bound only keeps a broken client from hanging the suite.
void runUntilDone(boost::asio::io_context& io, const Drain& drain) {
    auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!drain.done && std::chrono::steady_clock::now() < bound)
        io.run_one_for(std::chrono::seconds(1));
}

TEST(HttpClientTest, ADrainedBodyEndsAtItsLength) {
    if (!testing_support::NginxCdn::available())
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    testing_support::TempHome home(false);
    std::string data;
    for (int i = 0; data.size() < 3 * 1024 * 1024; ++i)
        data += std::to_string(i) + ",";
    testing_support::writeFile(home.path() / "file.bin", data);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(home.path()));

    boost::asio::io_context io;
    Drain drain;
    auto client = std::make_shared<logic::download::HttpClient>(io, &drain);
    client->download(cdn.baseURL() + "/file.bin");
    runUntilDone(io, drain);
    ASSERT_TRUE(drain.done);
    EXPECT_TRUE(drain.success);
    EXPECT_EQ(drain.status, 200);
    EXPECT_EQ(testing_support::sha256Hex(drain.received), testing_support::sha256Hex(data));
    client->close(true);
}

TEST(HttpClientTest, AnHttpsAddressNeverGoesOutInClear) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    std::string first;
    // The server gives up once the client is done, so the test ends even when no connection came.
    std::atomic<bool> clientDone{false};
    std::thread server([&] {
        int connection = -1;
        while (connection < 0 && !clientDone) {
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, 100) > 0)
                connection = ::accept(listener, nullptr, nullptr);
        }
        if (connection < 0)
            return;
        char buffer[16];
        ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
        if (count > 0)
            first.assign(buffer, static_cast<size_t>(count));
        ::close(connection);
    });
    boost::asio::io_context io;
    Drain drain;
    auto client = std::make_shared<logic::download::HttpClient>(io, &drain);
    client->download("https://127.0.0.1:" + std::to_string(port) + "/secret.mp4?token=abc");
    runUntilDone(io, drain);
    clientDone = true;
    server.join();
    ::close(listener);
    EXPECT_TRUE(drain.done);
    EXPECT_FALSE(drain.success);
    ASSERT_FALSE(first.empty());
    // A TLS record (handshake), not a request line.
    EXPECT_EQ(static_cast<unsigned char>(first[0]), 0x16);
    EXPECT_EQ(first.find("GET"), std::string::npos);
    client->close(true);
}

// The listener of a download whose disk is behind: it stops the reading at the first piece.
struct HoldAtFirstPiece : Drain {
    size_t heldAt = 0;
    bool holding = false;
    void onHttpData(logic::download::HttpClient* client) override {
        Drain::onHttpData(client);
        if (heldAt == 0) {
            heldAt = received.size();
            holding = true;
            client->holdReading(true);
        }
    }
};

// While the owner holds the reading, nothing more of the body is read: the sender's socket fills and its
// sending stops, rather than the bytes piling up in the engine. Released, the body ends whole.
TEST(HttpClientTest, AHeldBodyWaitsAtTheSenderUntilReleased) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    std::string body(32 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
    // Set once a send could not go on: the receiver reads nothing and the socket buffers are full.
    std::atomic<bool> stalled{false};
    std::atomic<bool> clientDone{false};
    std::thread server([&] {
        int connection = -1;
        while (connection < 0 && !clientDone) {
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, 100) > 0)
                connection = ::accept(listener, nullptr, nullptr);
        }
        if (connection < 0)
            return;
        char request[4096];
        ::recv(connection, request, sizeof(request), 0);
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        ::send(connection, head.data(), head.size(), MSG_NOSIGNAL);
        ::fcntl(connection, F_SETFL, ::fcntl(connection, F_GETFL) | O_NONBLOCK);
        size_t sent = 0;
        while (sent < body.size() && !clientDone) {
            ssize_t count = ::send(connection, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
            if (count > 0) {
                sent += static_cast<size_t>(count);
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            stalled = true;
            pollfd entry{connection, POLLOUT, 0};
            ::poll(&entry, 1, 100);
        }
        ::close(connection);
    });
    boost::asio::io_context io;
    HoldAtFirstPiece drain;
    auto client = std::make_shared<logic::download::HttpClient>(io, &drain);
    client->download("http://127.0.0.1:" + std::to_string(port) + "/film.mp4");
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((!drain.holding || !stalled) && !drain.done && std::chrono::steady_clock::now() < bound)
        io.run_one_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(drain.holding);
    ASSERT_TRUE(stalled);
    // Whatever the loop still has to do, none of it reads more of the body.
    io.restart();
    io.poll();
    EXPECT_EQ(drain.received.size(), drain.heldAt);
    EXPECT_LT(drain.received.size(), body.size());
    client->holdReading(false);
    // Nothing was left for the loop while held, which stopped it.
    io.restart();
    runUntilDone(io, drain);
    clientDone = true;
    server.join();
    ::close(listener);
    EXPECT_TRUE(drain.success);
    EXPECT_EQ(testing_support::sha256Hex(drain.received), testing_support::sha256Hex(body));
    client->close(true);
}

}  // namespace
