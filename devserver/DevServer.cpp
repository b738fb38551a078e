#include "devserver/DevServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "devserver/CdnRoutes.h"
#include "devserver/CommentRoutes.h"
#include "devserver/FavoriteRoutes.h"
#include "devserver/FixtureFile.h"
#include "devserver/LiveRoutes.h"
#include "devserver/LoopbackHttpServer.h"
#include "devserver/NodePoolRoutes.h"
#include "devserver/PagedFixtures.h"
#include "devserver/PosterPictures.h"
#include "devserver/RtmfpTrackerRoutes.h"
#include "devserver/SearchRoutes.h"
#include "devserver/ShareRoutes.h"
#include "devserver/StreamRoutes.h"
#include "devserver/TopicRankRoutes.h"
#include "devserver/TrackerCollector.h"
#include "devserver/UserRoutes.h"
#include "devserver/VoiceSocketServer.h"
#include "devserver/WebSocketTrackerRoutes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// The largest "/dev/bytes" body; enough for any download test, small enough to keep in memory.
constexpr std::size_t kMaxPatternBytes = 64u << 20;

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A plain success is left unset so that the library answers a Range request with 206 (or 416).
void leaveStatusToRanges(httplib::Response& res) {
    if (res.status == 200) {
        res.status = -1;
    }
}

std::string statusBody(int status) {
    return "{\"status\":\"" + std::to_string(status) + "\"}";
}

}  // namespace

std::string DevServer::LoggedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return {};
}

struct DevServer::Impl {
    explicit Impl(std::filesystem::path dir)
        : fixturesDir(std::move(dir)),
          users(fixturesDir),
          favorites(fixturesDir, [this](const std::string& token) { return users.userOf(token); }),
          voices(std::make_shared<VoiceStore>()),
          comments(fixturesDir, voices),
          voiceServer(voices) {}

    std::filesystem::path fixturesDir;
    UserRoutes users;
    FavoriteRoutes favorites;
    ShareRoutes shares;
    std::shared_ptr<VoiceStore> voices;
    CommentRoutes comments;
    VoiceSocketServer voiceServer;
    int voicePort = 0;
    TrackerCollector tracker;
    int trackerPort = 0;
    LoopbackHttpServer server;
    bool running = false;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopRequested = false;
    std::vector<LoggedRequest> log;
    // The arrival number of each entry of `log`, so a held reply finds its entry after a clearing.
    std::vector<std::uint64_t> logArrivals;
    std::uint64_t arrivals = 0;
    std::map<std::string, Override> overrides;
    // How often a script ended the holds of each path: a reply held when the count moves goes at once.
    std::map<std::string, std::uint64_t> releases;

    void handle(const httplib::Request& req, httplib::Response& res);
    void normalReply(const httplib::Request& req, httplib::Response& res, std::string& body,
                     std::string& contentType);
    // Waits up to `seconds`; false when the server began stopping meanwhile.
    bool wait(double seconds);
    enum class Hold { Elapsed, Stopping, ClientLeft };
    // Holds a reply of `path` back for up to `seconds`, watching its client, which may give up meanwhile;
    // a script's hold of the path set to 0 meanwhile lets it go at once.
    Hold hold(const std::string& path, double seconds);
    void markAbandoned(std::uint64_t arrival);
};

bool DevServer::Impl::wait(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return !stopping.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopRequested; });
}

DevServer::Impl::Hold DevServer::Impl::hold(const std::string& path, double seconds) {
    // Short looks, so a cancelled request shows as given up at once while the server keeps its delay.
    constexpr double kLook = 0.02;
    std::uint64_t released = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = releases[path];
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (LoopbackHttpServer::clientHasLeft()) {
            return Hold::ClientLeft;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (releases[path] != released) {
                return Hold::Elapsed;
            }
        }
        auto left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        if (!wait(std::min(kLook, std::max(0.0, left)))) {
            return Hold::Stopping;
        }
    }
    return Hold::Elapsed;
}

void DevServer::Impl::markAbandoned(std::uint64_t arrival) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < logArrivals.size(); ++i) {
        if (logArrivals[i] == arrival) {
            log[i].abandoned = true;
        }
    }
}

void DevServer::Impl::normalReply(const httplib::Request& req, httplib::Response& res, std::string& body,
                                  std::string& contentType) {
    static const std::regex tovik("^/tovik/([A-Za-z0-9_-]+)$");
    static const std::regex status("^/dev/status/([1-5][0-9]{2})$");
    static const std::regex bytes("^/dev/bytes/([0-9]{1,9})$");
    // Launch pictures and survey tiles; the name keeps the path inside the fixtures folder.
    static const std::regex startPicture("^/startimg/([A-Za-z0-9_-]+)\\.png$");
    // The head pictures the comment fixtures name; any other stays missing.
    static const std::regex headPicture("^/img/head/([A-Za-z0-9_-]+)\\.png$");
    std::smatch match;
    contentType = kJsonType;
    res.status = 200;
    if (users.reply(req, res.status, body) || favorites.reply(req, res.status, body) ||
        shares.reply(req, res.status, body)) {
        return;
    }
    if (comments.reply(req, res.status, body)) {
        if (req.path.rfind("/audio/", 0) == 0 && res.status == 200) {
            contentType = "application/octet-stream";
        }
        return;
    }
    if (serveStreamRoute(fixturesDir, req, res, body, contentType) ||
        serveCdnRoute(req, res, body, contentType) || pagedFixtureReply(fixturesDir, req, body) ||
        searchRouteReply(fixturesDir, req, body) || liveRouteReply(fixturesDir, req, res.status, body) ||
        topicRankRouteReply(fixturesDir, req, body) || webSocketTrackerReply(req, res.status, body)) {
        return;
    }
    if (req.path == "/orlis_home/config/query") {
        // Ahead of the node pool's selector, which takes every ".../query".
        // The tracker's remote configuration, asked with the device identifier (32 hexadecimal digits):
        // the extension value of its reports and the minutes between its fetches.
        static const std::regex deviceId("^[0-9A-Fa-f]{32}$");
        if (!std::regex_match(req.get_param_value("imei"), deviceId)) {
            res.status = 400;
            body = statusBody(400);
        } else {
            body = R"({"res":{"value":{"sync":{"interval":60},"ext":1}}})";
        }
    } else if (std::regex_match(req.path, match, tovik)) {
        // The name is letters, digits, "_" and "-" only, so it cannot leave the fixtures folder.
        if (auto fixture = readFixtureFile(fixturesDir / "tovik" / (match[1].str() + ".json"))) {
            fillHostPlaceholder(*fixture, req.get_header_value("Host"));
            body = std::move(*fixture);
        } else {
            res.status = 404;
            body = statusBody(404);
        }
    } else if (std::regex_match(req.path, match, startPicture)) {
        if (auto picture = readFixtureFile(fixturesDir / "startimg" / (match[1].str() + ".png"))) {
            contentType = "image/png";
            body = std::move(*picture);
        } else {
            res.status = 404;
            body = statusBody(404);
        }
    } else if (std::regex_match(req.path, match, headPicture)) {
        if (auto picture = readFixtureFile(fixturesDir / "comment" / "head" / (match[1].str() + ".png"))) {
            contentType = "image/png";
            body = std::move(*picture);
        } else {
            res.status = 404;
            body = statusBody(404);
        }
    } else if (posterPictureReply(req.path, body, contentType)) {
    } else if (nodePoolReply(req, fixturesDir, res.status, body)) {
    } else if (rtmfpTrackerReply(req, res.status, body)) {
    } else if (req.path == "/") {
        // The statistics collector: every record arrives as the query of a GET to the host's root, which the
        // request log keeps; the reply is never read.
        body = "{}";
    } else if (req.path == "/time") {
        // The engine's time service: the server's clock in Unix seconds, which the engine signs play
        // addresses with.
        body = "{\"stime\":" + std::to_string(static_cast<long long>(std::time(nullptr))) + "}";
    } else if (req.path == "/dev/tracker") {
        // What reached the tracker's collector: each frame's wire type, extension value and size.
        auto list = nlohmann::json::array();
        for (const auto& frame : tracker.frames()) {
            list.push_back({{"type", frame.type}, {"ext", frame.ext}, {"bytes", frame.payload.size()}});
        }
        body = nlohmann::json{{"frames", list}}.dump();
    } else if (req.path == "/dev/requests") {
        // What the log holds for one path, oldest first: each query as sent and whether it was given up.
        auto list = nlohmann::json::array();
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& logged : log) {
            if (logged.path == req.get_param_value("path")) {
                list.push_back({{"query", logged.query}, {"abandoned", logged.abandoned}});
            }
        }
        body = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else if (req.path == "/dev/hold") {
        // A script holds the replies of one path back for some seconds (0 answers at once again, the held
        // ones too), as a test sets an override's delay.
        auto path = req.get_param_value("path");
        double seconds = std::strtod(req.get_param_value("seconds").c_str(), nullptr);
        if (path.empty() || path.rfind("/dev/", 0) == 0 || !(seconds >= 0 && seconds <= 600)) {
            res.status = 400;
        } else {
            std::lock_guard<std::mutex> lock(mutex);
            if (seconds > 0) {
                overrides[path].delaySeconds = seconds;
            } else {
                ++releases[path];
                if (auto found = overrides.find(path); found != overrides.end()) {
                    found->second.delaySeconds = 0;
                }
            }
        }
        body = statusBody(res.status);
    } else if (req.path == "/dev/slow") {
        double seconds = 30;
        if (req.has_param("seconds")) {
            seconds = std::strtod(req.get_param_value("seconds").c_str(), nullptr);
        }
        if (!wait(seconds)) {
            res.status = 503;
        }
        body = statusBody(res.status);
    } else if (std::regex_match(req.path, match, status)) {
        res.status = std::stoi(match[1].str());
        body = statusBody(res.status);
    } else if (std::regex_match(req.path, match, bytes)) {
        std::size_t size = std::stoul(match[1].str());
        if (size > kMaxPatternBytes) {
            res.status = 400;
            body = statusBody(400);
        } else {
            contentType = "application/octet-stream";
            body = DevServer::patternBytes(size);
        }
    } else {
        res.status = 404;
        body = statusBody(404);
    }
}

void DevServer::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    LoggedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    if (auto mark = req.target.find('?'); mark != std::string::npos) {
        entry.query = req.target.substr(mark + 1);
    }
    entry.body = req.body;
    for (const auto& [name, part] : req.files) {
        entry.parts.emplace_back(name, part.content);
    }
    for (const auto& [key, value] : req.headers) {
        entry.headers.emplace_back(key, value);
    }
    std::optional<Override> replyOverride;
    std::uint64_t arrival = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        arrival = ++arrivals;
        log.push_back(std::move(entry));
        logArrivals.push_back(arrival);
        if (auto found = overrides.find(req.path); found != overrides.end()) {
            replyOverride = found->second;
        }
    }

    if (replyOverride && replyOverride->delaySeconds > 0) {
        auto held = hold(req.path, replyOverride->delaySeconds);
        if (held == Hold::ClientLeft) {
            markAbandoned(arrival);
        }
        if (held != Hold::Elapsed) {
            res.status = 503;
            return;
        }
    }

    std::string body;
    std::string contentType;
    if (replyOverride && replyOverride->body) {
        res.status = 200;
        body = *replyOverride->body;
        contentType = kJsonType;
    } else {
        normalReply(req, res, body, contentType);
    }
    if (replyOverride) {
        if (replyOverride->status) {
            res.status = *replyOverride->status;
        }
        if (replyOverride->contentType) {
            contentType = *replyOverride->contentType;
        }
        for (const auto& [key, value] : replyOverride->headers) {
            res.set_header(key, value);
        }
    }

    if (replyOverride && replyOverride->cutAfterBytes) {
        // Send the announced length, but stop writing after the cut, so the client sees a connection lost
        // mid-body. The provider is called with the requested range's offsets, so ranges still work.
        auto shared = std::make_shared<std::string>(std::move(body));
        auto budget = std::make_shared<std::size_t>(*replyOverride->cutAfterBytes);
        double stall = replyOverride->stallSeconds;
        res.set_content_provider(
            shared->size(), contentType,
            [this, shared, budget, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::size_t n = std::min(length, *budget);
                if (n > 0) {
                    sink.write(shared->data() + offset, n);
                    *budget -= n;
                }
                if (n < length && stall > 0) {
                    wait(stall);
                }
                return n == length;
            });
        leaveStatusToRanges(res);
        return;
    }
    res.set_content(body, contentType);
    leaveStatusToRanges(res);
}

DevServer::DevServer(std::filesystem::path fixturesDir)
    : impl_(std::make_unique<Impl>(std::move(fixturesDir))) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
    auto& routes = impl_->server.routes();
    routes.Get(".*", handler);
    routes.Post(".*", handler);
    routes.Put(".*", handler);
    routes.Delete(".*", handler);
}

DevServer::~DevServer() {
    stop();
}

bool DevServer::start(int port) {
    if (impl_->running) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopRequested = false;
    }
    int bound = impl_->server.start(port);
    if (bound <= 0) {
        return false;
    }
    impl_->port = bound;
    impl_->voicePort = impl_->voiceServer.start();
    impl_->trackerPort = impl_->tracker.start();
    impl_->running = true;
    return true;
}

void DevServer::stop() {
    if (!impl_->running) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopRequested = true;
    }
    impl_->stopping.notify_all();
    impl_->server.stop();
    impl_->voiceServer.stop();
    impl_->tracker.stop();
    impl_->running = false;
}

bool DevServer::isRunning() const {
    return impl_->running;
}

int DevServer::port() const {
    return impl_->port;
}

int DevServer::voicePort() const {
    return impl_->voicePort;
}

std::shared_ptr<VoiceStore> DevServer::voiceStore() const {
    return impl_->voices;
}

int DevServer::trackerPort() const {
    return impl_->trackerPort;
}

std::vector<std::pair<int, std::string>> DevServer::trackerFrames() const {
    std::vector<std::pair<int, std::string>> frames;
    for (auto& frame : impl_->tracker.frames()) {
        frames.emplace_back(frame.type, std::move(frame.payload));
    }
    return frames;
}

std::string DevServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<DevServer::LoggedRequest> DevServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log;
}

std::vector<DevServer::LoggedRequest> DevServer::requestsFor(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<LoggedRequest> found;
    for (const auto& entry : impl_->log) {
        if (entry.path == path) {
            found.push_back(entry);
        }
    }
    return found;
}

void DevServer::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->log.clear();
    impl_->logArrivals.clear();
}

void DevServer::setOverride(const std::string& path, Override replyOverride) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->overrides[path] = std::move(replyOverride);
}

void DevServer::clearOverride(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->overrides.erase(path);
}

void DevServer::clearOverrides() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->overrides.clear();
}

std::filesystem::path DevServer::defaultFixturesDir() {
    if (const char* source = std::getenv("PALVUE_SOURCE_DIR")) {
        return std::filesystem::path(source) / "devserver" / "fixtures";
    }
    return PALVUE_DEVSERVER_FIXTURES;
}

std::string DevServer::patternBytes(std::size_t size) {
    std::string data(size, '\0');
    // A cheap generator whose bytes do not repeat with a short period, so an offset mistake shows.
    std::uint32_t state = 0x9e3779b9u;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        data[i] = static_cast<char>(state & 0xff);
    }
    return data;
}
