/*
 * Spawns a Python script with its standard output on a pipe and turns what arrives into whole
 * lines. The constructor blocks until the script's first line, which carries the port. After that,
 * line() waits for output while saw() takes just what is ready; both append to pending_ and cut
 * lines from it through take(). The destructor sends SIGTERM and reaps the child before closing
 * the pipe.
 */
#include "tests/support/RtmfpServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace testing_support {

bool rtmfpServerUsable() {
    return ::access("/usr/bin/python3", X_OK) == 0 &&
           std::system("/usr/bin/python3 -c 'import cryptography' >/dev/null 2>&1") == 0;
}

RtmfpServerProcess::RtmfpServerProcess(const std::string& script, const std::string& fixtureDir, long rounds,
                                       int seconds) {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all = {
        "/usr/bin/python3",     script, fixtureDir, "--rounds", std::to_string(rounds), "--seconds",
        std::to_string(seconds)};
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    // argv points into the strings of `all`, so that vector must stay unchanged until the spawn;
    // the null ends the list.
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    // The parent's write end must be closed too, or read() would not report end of file after the
    // child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    fd_ = fds[0];
    if (pid_ <= 0)
        return;
    const std::string first = line();
    // "PORT 4100" gives 4100, read from offset 5; another first line, or none, gives 0.
    port = first.rfind("PORT ", 0) == 0 ? std::atoi(first.c_str() + 5) : 0;
}

RtmfpServerProcess::~RtmfpServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RtmfpServerProcess::line() {
    std::string out;
    while (!take(out)) {
        char buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return std::string();
        pending_.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Lines already returned by line() are not in seen_, so they are not found here.
bool RtmfpServerProcess::saw(const std::string& prefix) {
    for (;;) {
        std::string out;
        while (take(out))
            seen_.push_back(out);
        // A zero timeout makes this a check, not a wait.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending_.append(buffer, static_cast<size_t>(n));
    }
    for (const auto& l : seen_)
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool RtmfpServerProcess::take(std::string& out) {
    const size_t nl = pending_.find('\n');
    if (nl == std::string::npos)
        return false;
    out = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    return true;
}

}  // namespace testing_support
