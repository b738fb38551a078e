// The engine daemon driven from outside, as a person with curl would: start, ask, signal, exit code.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

std::string vrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

std::string request(int port, const std::string& target) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        std::string text = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
            reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

TEST(VrndTest, AnswersOnLoopbackAndStopsOnSigterm) {
    testing_support::TempHome home(false);
    std::string dir = home.path().string();
    std::string params = "port=0&data_dir=" + dir + "&log_type=4&log_file=" + dir + "/vrn.log";
    testing_support::VrndProcess daemon(vrndBinary(), params);
    int port = daemon.readPort();
    ASSERT_GT(port, 0);
    // The daemon announces its port once it listens; the answer is awaited on that condition.
    std::string reply;
    while ((reply = request(port, "/state/ok")).empty()) {
    }
    EXPECT_NE(reply.find("200 OK"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - 2), "OK");

    // A second daemon on the same data folder says the engine is running and leaves.
    std::string second;
    testing_support::VrndProcess other(vrndBinary(), params, true);
    EXPECT_EQ(other.readPort(&second), 0);
    EXPECT_EQ(other.wait(), 1);
    EXPECT_NE(second.find("already running"), std::string::npos) << second;

    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    EXPECT_EQ(daemon.wait(), 0);
    std::string log = testing_support::readFile(home.path() / "vrn.log");
    size_t exiting = log.find("Exiting....");
    size_t threadExit = log.find("Thread exit");
    size_t exited = log.find("]Exited");
    ASSERT_NE(exiting, std::string::npos);
    EXPECT_LT(exiting, threadExit);
    EXPECT_LT(threadExit, exited);
}

TEST(VrndTest, RefusesAMissingParameterText) {
    std::string out;
    EXPECT_NE(testing_support::runCommand(std::string(PALVUE_BIN_DIR) + "/vrnd 2>&1", &out), 0);
    EXPECT_NE(out.find("usage"), std::string::npos);
}

}  // namespace

#endif
