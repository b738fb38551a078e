#pragma once
// A real CDN for tests: nginx serving a folder on 127.0.0.1 from a private prefix (its own config,
// logs and temporary folders), with an access log that records the Range header of every request.
// Besides the files, "/fail503/..." always answers 503. Needs nginx installed; `available()` says.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class NginxCdn {
  public:
    struct Options {
        // False: nginx ignores Range and answers every request with the whole file (200).
        bool honourRange = true;
        bool keepAlive = true;
        // Directives added to the server block as they are, e.g. a rate limit or a compressed location.
        std::string serverConfig;
    };
    // One line of the access log.
    struct LoggedRequest {
        std::string method;
        // As sent, with the query.
        std::string uri;
        // The Range header; empty when none was sent.
        std::string range;
        int status = 0;
        long long bodyBytes = 0;
        // nginx's serial number of the connection that carried the request.
        long long connection = 0;
    };

    NginxCdn();
    // Stops nginx and removes the prefix folder.
    ~NginxCdn();
    NginxCdn(const NginxCdn&) = delete;
    NginxCdn& operator=(const NginxCdn&) = delete;

    // The nginx binary, or empty when it is not installed.
    static std::string binary();
    static bool available() { return !binary().empty(); }

    // Starts nginx serving `root` on an ephemeral port and returns once it accepts connections.
    // False when nginx is missing or did not come up.
    bool start(const std::filesystem::path& root, Options options);
    bool start(const std::filesystem::path& root) { return start(root, Options{}); }
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string baseURL() const;
    // The requests nginx has logged so far (nginx logs a request once its answer is sent).
    std::vector<LoggedRequest> requests() const;
    // The logged requests whose URI, without the query, is `path`.
    std::vector<LoggedRequest> requestsFor(const std::string& path) const;
    // The error log, for a failure message.
    std::string errorLog() const;

  private:
    bool launch(const std::filesystem::path& root, const Options& options, int port);

    std::filesystem::path prefix_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testing_support
