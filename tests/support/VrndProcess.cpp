/*
 * Starts a vrnd as a child process, talks to it over plain HTTP and picks values out of query
 * strings. VrndEngine strings the steps together: it builds the parameter string, forks the daemon
 * and reads the pipe until the port is printed, after which vrndGet can reach it. The process id
 * and the pipe belong to VrndProcess, and wait() gives both up, so stop(), wait() and the
 * destructor may follow one another in any order.
 */
#include "tests/support/VrndProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace testing_support {

// The parent closes its copy of the write end; with it open, readPort would never see the end of
// the output when the daemon dies early. If the binary cannot be run, the child leaves with status
// 127, which wait() then reports.
VrndProcess::VrndProcess(const std::string& binary, const std::string& params, bool mergeStderr) {
    int pipes[2];
    if (::pipe(pipes) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipes[1], 1);
        if (mergeStderr)
            ::dup2(pipes[1], 2);
        ::close(pipes[0]);
        ::close(pipes[1]);
        ::execl(binary.c_str(), binary.c_str(), params.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipes[1]);
    if (pid_ < 0) {
        ::close(pipes[0]);
        return;
    }
    out_ = ::fdopen(pipes[0], "r");
}

VrndProcess::~VrndProcess() {
    stop();
}

int VrndProcess::readPort(std::string* seen) {
    char line[512];
    while (port_ == 0 && out_ != nullptr && std::fgets(line, sizeof(line), out_) != nullptr) {
        const std::string text = line;
        if (seen != nullptr)
            *seen += text;
        // The words searched for are 18 characters long, so "listening on port 41873" is read from
        // its first digit and gives 41873.
        const size_t at = text.find("listening on port ");
        if (at != std::string::npos)
            port_ = std::atoi(text.c_str() + at + 18);
    }
    return port_;
}

int VrndProcess::stop() {
    if (pid_ > 0)
        ::kill(pid_, SIGTERM);
    return wait();
}

int VrndProcess::wait() {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Forgetting the id makes a later stop() or wait() return -1 instead of signalling a number
    // the system may have given to another process.
    pid_ = -1;
    if (out_ != nullptr)
        std::fclose(out_);
    out_ = nullptr;
    // A daemon ended by SIGTERM, signal 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

std::string engineParams(const std::string& address, const std::filesystem::path& folder,
                         const std::string& extraParams) {
    std::filesystem::create_directories(folder);
    std::string params = "port=0&address=" + address + "&peer_address=" + address +
                         "&data_dir=" + folder.string() +
                         "&log_type=4&log_file=" + (folder / "vrn.log").string() + extraParams;
    // Every service the engine knows stays on loopback: a port where nothing answers, unless named.
    if (extraParams.find("service_host=") == std::string::npos)
        params += std::string("&service_host=") + kSilentServiceHost;
    return params;
}

}  // namespace

// time_ is declared before process_, so the service has its port before the parameters name it,
// and on destruction the daemon is stopped before the service goes.
VrndEngine::VrndEngine(const std::string& binary, const std::string& address,
                       const std::filesystem::path& folder, const std::string& extraParams)
    : address(address),
      time_(extraParams.find("time_host=") == std::string::npos ? std::make_unique<TimeService>() : nullptr),
      process_(binary, engineParams(address, folder,
                                    time_ ? extraParams + "&time_host=" + time_->host() : extraParams)) {
    port = process_.readPort();
}

VrndReply vrndGet(const std::string& address, int port, const std::string& target) {
    VrndReply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A safety net against a daemon that stops answering, far above any real wait.
    timeval patience{300, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
        std::string text = "GET " + target + " HTTP/1.1\r\nHost: " + address + ":" + std::to_string(port) +
                           "\r\nConnection: close\r\n\r\n";
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        char buffer[16384];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
            raw.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t blank = raw.find("\r\n\r\n");
    // A status line such as "HTTP/1.1 200 OK" has its code at index 9. Anything without that start
    // or without a complete head leaves status 0.
    if (raw.rfind("HTTP/1.", 0) != 0 || blank == std::string::npos)
        return reply;
    reply.status = std::atoi(raw.c_str() + 9);
    std::string head = raw.substr(0, blank);
    reply.body = raw.substr(blank + 4);
    // Compiled once: tests poll the daemon every few milliseconds, and building the pattern cost more than
    // the request under the sanitizers.
    static const std::regex lengthHeader("[Cc]ontent-[Ll]ength: *([0-9]+)");
    std::smatch length;
    if (std::regex_search(head, length, lengthHeader))
        reply.body.resize(std::min(reply.body.size(), static_cast<size_t>(std::stoul(length[1]))));
    return reply;
}

std::string percentEncoded(const std::string& text) {
    std::string out;
    // The unsigned type keeps bytes above 127 positive, as isalnum requires, and gives two hex
    // digits: the first byte of 长 becomes %E9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string queryValue(const std::string& query, const std::string& name) {
    std::istringstream pairs(query);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        // The name has to start the pair, so asking for id does not find vid=5; the first match
        // wins, and its value may itself hold an equals sign.
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
    }
    return std::string();
}

}  // namespace testing_support
