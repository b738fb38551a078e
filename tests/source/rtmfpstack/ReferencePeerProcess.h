#pragma once
// The independent Python reference peer of tests/fixtures/rtmfp as a child process whose standard
// output the tests read line by line.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace rtmfp_test {

inline const char* kPython = "/usr/bin/python3";

inline bool referencePeerUsable() {
    return access(kPython, X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import cryptography' >/dev/null 2>&1") == 0;
}

// The reference peer as a child process whose standard output we read line by line.
class ReferencePeer {
  public:
    explicit ReferencePeer(std::vector<std::string> args) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string script = std::string(RTMFP_FIXTURE_DIR) + "/reference_peer.py";
        std::vector<std::string> all = {kPython, script};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, kPython, &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        fd_ = fds[0];
    }
    ~ReferencePeer() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        close(fd_);
    }
    // The next line of output, or empty when the peer ended.
    std::string line() {
        for (;;) {
            size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                std::string l = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return l;
            }
            char buf[512];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) {
                std::string rest;
                rest.swap(pending_);
                return rest;
            }
            pending_.append(buf, static_cast<size_t>(n));
        }
    }
    // A line if one is ready, without waiting.
    bool try_line(std::string& out) {
        for (;;) {
            size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                out = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1)
                return false;
            char buf[512];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0)
                return false;
            pending_.append(buf, static_cast<size_t>(n));
        }
    }
    int port() {
        std::string l = line();
        return l.rfind("PORT ", 0) == 0 ? std::stoi(l.substr(5)) : 0;
    }
    // Waits for the peer to stop by itself (it does within its time limit); its exit code.
    int wait() {
        if (!exited_)
            reap(0);
        return code_;
    }
    // True once the peer has stopped, without waiting.
    bool ended() { return exited_ || reap(WNOHANG); }

  private:
    bool reap(int options) {
        int status = 0;
        if (waitpid(pid_, &status, options) != pid_)
            return false;
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    int code_ = -1;
    bool exited_ = false;
    std::string pending_;
};

}  // namespace rtmfp_test
