// The engine daemon driven from outside, as a person with curl would: start, ask, signal, exit code.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

// A started vrnd whose standard output the test reads.
struct Daemon {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Daemon startDaemon(const std::string& params, bool keepStderr = true) {
    int pipes[2];
    EXPECT_EQ(::pipe(pipes), 0);
    Daemon daemon;
    daemon.pid = ::fork();
    if (daemon.pid == 0) {
        ::dup2(pipes[1], 1);
        if (!keepStderr)
            ::dup2(pipes[1], 2);
        ::close(pipes[0]);
        ::close(pipes[1]);
        std::string binary = std::string(PALVUE_BIN_DIR) + "/vrnd";
        ::execl(binary.c_str(), binary.c_str(), params.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipes[1]);
    daemon.out = ::fdopen(pipes[0], "r");
    return daemon;
}

// Reads the daemon's output until it names its port; 0 when it ended without one.
int readPort(Daemon& daemon, std::string* seen = nullptr) {
    char line[512];
    while (std::fgets(line, sizeof(line), daemon.out) != nullptr) {
        std::string text = line;
        if (seen != nullptr)
            *seen += text;
        size_t at = text.find("listening on port ");
        if (at != std::string::npos)
            return std::atoi(text.c_str() + at + 18);
    }
    return 0;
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

int waitExit(Daemon& daemon) {
    int status = 0;
    ::waitpid(daemon.pid, &status, 0);
    std::fclose(daemon.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(VrndTest, AnswersOnLoopbackAndStopsOnSigterm) {
    testing_support::TempHome home(false);
    std::string dir = home.path().string();
    std::string params = "port=0&data_dir=" + dir + "&log_type=4&log_file=" + dir + "/vrn.log";
    Daemon daemon = startDaemon(params);
    int port = readPort(daemon);
    ASSERT_GT(port, 0);
    // The daemon announces its port once it listens; the answer is awaited on that condition.
    std::string reply;
    while ((reply = request(port, "/state/ok")).empty()) {
    }
    EXPECT_NE(reply.find("200 OK"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - 2), "OK");

    // A second daemon on the same data folder says the engine is running and leaves.
    std::string second;
    Daemon other = startDaemon(params, false);
    EXPECT_EQ(readPort(other, &second), 0);
    EXPECT_EQ(waitExit(other), 1);
    EXPECT_NE(second.find("already running"), std::string::npos) << second;

    ASSERT_EQ(::kill(daemon.pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(daemon), 0);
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
