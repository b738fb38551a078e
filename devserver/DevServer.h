#pragma once
// A loopback stand-in for the product's servers, for ./run and the tests: the "/tovik/" endpoints answer
// from fixture JSON, "/time" tells the server's clock, files are served with byte ranges, and every request
// is logged so a test can check what went over the wire. A test may override the reply of one path
// (status, delay, body, headers, or a connection cut after some bytes).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VoiceStore;

class DevServer {
  public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // What a request looked like on arrival. `query` is exactly as sent, still percent-encoded, without "?".
    struct LoggedRequest {
        std::string method;
        std::string path;
        std::string query;
        std::string body;
        Headers headers;
        // A multipart form's parts (name, content); its body is not kept whole.
        std::vector<std::pair<std::string, std::string>> parts;
        // The client closed the connection while the reply was held back by an override's delay, before any
        // of it was sent: the request was given up (cancelled) on the client's side.
        bool abandoned = false;

        // The first value of a header, matched without regard to case; empty when absent.
        std::string header(const std::string& name) const;
    };

    // Replaces parts of the reply of one path; unset parts keep the normal reply.
    struct Override {
        std::optional<int> status;
        // Seconds to wait before answering; a stopping server ends the wait.
        double delaySeconds = 0;
        std::optional<std::string> body;
        std::optional<std::string> contentType;
        Headers headers;
        // Close the connection after this many body bytes of the reply have been sent.
        std::optional<std::size_t> cutAfterBytes;
        // Seconds to hold the connection open, silent, at the cut before closing it; a stopping server
        // ends the wait.
        double stallSeconds = 0;
    };

    explicit DevServer(std::filesystem::path fixturesDir = defaultFixturesDir());
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Listens on 127.0.0.1 (port 0 picks a free one) and serves on a thread of its own. False when the
    // port cannot be bound.
    bool start(int port = 0);
    void stop();
    bool isRunning() const;

    int port() const;
    // "http://127.0.0.1:<port>", the host prefix that endpoint paths are appended to.
    std::string baseURL() const;
    // The port of the voice-comment upload service started with the server (0 when it could not listen).
    int voicePort() const;
    // The voices the upload service keeps (and the comment routes check voice comments against).
    std::shared_ptr<VoiceStore> voiceStore() const;
    // The port of the analytics tracker's collector started with the server (0 when it could not listen), and
    // the frames it received, oldest first ("/dev/tracker" lists them too).
    int trackerPort() const;
    std::vector<std::pair<int, std::string>> trackerFrames() const;

    std::vector<LoggedRequest> requests() const;
    // The logged requests of one path, in arrival order.
    std::vector<LoggedRequest> requestsFor(const std::string& path) const;
    void clearRequests();

    void setOverride(const std::string& path, Override replyOverride);
    void clearOverride(const std::string& path);
    void clearOverrides();

    // The repository's devserver/fixtures folder.
    static std::filesystem::path defaultFixturesDir();
    // The bytes that "/dev/bytes/<size>" serves: a fixed pattern, so a client can check what it received.
    static std::string patternBytes(std::size_t size);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
