/*
 * Runs nginx as a child process from a temporary prefix folder and reads its access log back as
 * records. start makes the prefix once, then has launch try up to eight ports; launch writes the
 * text from config, forks, and sets pid_ and port_ only once the child itself is listening. stop
 * ends the child but leaves the prefix, so the logs stay readable until the next launch clears the
 * access log or the destructor removes the folder. The log_format in config and the parsing in
 * requests have to change together.
 */
#include "tests/support/NginxCdn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

std::string config(const fs::path& prefix, const fs::path& root, const NginxCdn::Options& options, int port) {
    const std::string p = prefix.string();
    std::ostringstream conf;
    // Started as root without this line, nginx runs its workers as an unprivileged user, who may
    // be unable to read the served folder.
    if (::geteuid() == 0)
        conf << "user root;\n";
    // With daemon off the forked process stays the nginx master, so its pid is the one to poll and
    // signal; a daemonised nginx would look to launch like an early exit.
    conf << "worker_processes 1;\n"
         << "daemon off;\n"
         << "pid " << p << "/nginx.pid;\n"
         << "error_log " << p << "/logs/error.log;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  log_format cdn '$request_method $request_uri \"$http_range\" $status $body_bytes_sent "
            "$connection';\n"
         << "  access_log " << p << "/logs/access.log cdn;\n"
         << "  sendfile on;\n"
         << "  keepalive_timeout " << (options.keepAlive ? "65" : "0") << ";\n"
         << "  client_body_temp_path " << p << "/body_temp;\n"
         << "  proxy_temp_path " << p << "/proxy_temp;\n"
         << "  fastcgi_temp_path " << p << "/fastcgi_temp;\n"
         << "  uwsgi_temp_path " << p << "/uwsgi_temp;\n"
         << "  scgi_temp_path " << p << "/scgi_temp;\n"
         << "  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; video/mp4 mp4; }\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port << ";\n"
         << "    root " << root.string() << ";\n"
         << (options.honourRange ? "" : "    max_ranges 0;\n") << "    location /fail503/ { return 503; }\n"
         << options.serverConfig << "  }\n"
         << "}\n";
    return conf.str();
}

}  // namespace

NginxCdn::NginxCdn() = default;

NginxCdn::~NginxCdn() {
    // nginx has to be gone before its folder is removed, or it could still be writing there.
    stop();
    if (!prefix_.empty()) {
        std::error_code ec;
        fs::remove_all(prefix_, ec);
    }
}

std::string NginxCdn::binary() {
    std::string found = findTool("nginx");
    if (found.empty() && ::access("/usr/sbin/nginx", X_OK) == 0)
        found = "/usr/sbin/nginx";
    return found;
}

bool NginxCdn::start(const fs::path& root, Options options) {
    stop();
    if (!available())
        return false;
    if (prefix_.empty()) {
        std::random_device random;
        for (;;) {
            auto candidate = fs::temp_directory_path() /
                             ("palvue-nginx-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
            std::error_code ec;
            // create_directory returns false for a folder that already exists, so another run's
            // folder is not adopted and a new number is drawn.
            if (fs::create_directory(candidate, ec)) {
                prefix_ = candidate;
                break;
            }
        }
        fs::create_directories(prefix_ / "logs");
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        int port = pickFreePort();
        // Another process can take the port before nginx binds it, hence the retries. The root is
        // made absolute because nginx resolves a relative one against its prefix.
        if (port > 0 && launch(fs::absolute(root), options, port))
            return true;
    }
    return false;
}

bool NginxCdn::launch(const fs::path& root, const Options& options, int port) {
    const fs::path conf = prefix_ / "nginx.conf";
    {
        // The enclosing block closes the stream, so the whole config is written out before nginx
        // reads it.
        std::ofstream out(conf, std::ios::trunc);
        out << config(prefix_, root, options, port);
    }
    std::error_code ec;
    // With the old log gone, requests() reports this launch only; stderr.log is opened for
    // appending and keeps earlier output.
    fs::remove(prefix_ / "logs" / "access.log", ec);
    const std::string nginx = binary();
    const std::string prefixText = prefix_.string() + "/";
    const std::string confText = conf.string();
    const std::string errorText = (prefix_ / "logs" / "error.log").string();
    const std::string stderrText = (prefix_ / "logs" / "stderr.log").string();
    // Everything the child needs is prepared before the fork: only exec-safe calls follow it.
    const char* argv[] = {nginx.c_str(),    "-p", prefixText.c_str(), "-c",
                          confText.c_str(), "-e", errorText.c_str(),  nullptr};
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int sink = ::open(stderrText.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (sink >= 0) {
            ::dup2(sink, 1);
            ::dup2(sink, 2);
        }
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    // A safety net against a hang, far above a normal start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A child that has already exited, for instance because its port was taken, is reaped here
        // and needs no kill.
        if (::waitpid(child, &status, WNOHANG) == child)
            return false;
        if (loopbackAccepts(port) && listensOn(child, port)) {
            pid_ = child;
            port_ = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

void NginxCdn::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Cleared so that a later stop, such as the destructor's, does not signal a pid the system may
    // have given to another process.
    pid_ = -1;
    port_ = 0;
}

std::string NginxCdn::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<NginxCdn::LoggedRequest> NginxCdn::requests() const {
    std::vector<LoggedRequest> found;
    std::ifstream in(prefix_ / "logs" / "access.log");
    std::string line;
    while (std::getline(in, line)) {
        // METHOD URI "RANGE" STATUS BYTES CONNECTION; an absent header is logged as "-".
        const auto firstSpace = line.find(' ');
        // For GET /a.ts?x=1 "bytes=0-99" 206 100 7, firstSpace is 3, open 13 and close 25: the URI
        // is the 9 characters from 4, the range the 10 from 15, and the numbers start at 27.
        const auto open = line.find(" \"", firstSpace == std::string::npos ? 0 : firstSpace);
        const auto close = open == std::string::npos ? open : line.find("\" ", open + 2);
        if (firstSpace == std::string::npos || open == std::string::npos || close == std::string::npos)
            continue;
        LoggedRequest entry;
        entry.method = line.substr(0, firstSpace);
        entry.uri = line.substr(firstSpace + 1, open - firstSpace - 1);
        entry.range = line.substr(open + 2, close - open - 2);
        if (entry.range == "-")
            entry.range.clear();
        std::istringstream rest(line.substr(close + 2));
        rest >> entry.status >> entry.bodyBytes >> entry.connection;
        found.push_back(std::move(entry));
    }
    return found;
}

std::vector<NginxCdn::LoggedRequest> NginxCdn::requestsFor(const std::string& path) const {
    std::vector<LoggedRequest> found;
    // Without a query, find gives npos and substr keeps the whole URI. The comparison is exact and
    // on the URI as sent, so `path` needs its leading slash and the same percent-escapes.
    for (auto& entry : requests())
        if (entry.uri.substr(0, entry.uri.find('?')) == path)
            found.push_back(std::move(entry));
    return found;
}

std::string NginxCdn::errorLog() const {
    return readFile(prefix_ / "logs" / "error.log");
}

}  // namespace testing_support
