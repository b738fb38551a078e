// A download whose locating service or playlist never answers, on a clock the test moves: the task asks
// again after each time-out, as a player's channel does, and only the failure after the last allowed try
// fails it and hands its slot to the next task.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "tests/engine/download/DownloadManagerFixture.h"
#include "tests/support/IoLoop.h"
#include "tests/support/LoopbackPorts.h"

namespace {

// A loopback HTTP server that reads every request and never answers it: each waits out its time-out.
class SilentServer {
  public:
    SilentServer() {
        listener_ = testing_support::listenOnLoopback(64, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        stopping_ = true;
        thread_.join();
        for (const auto& [client, head] : clients_)
            ::close(client);
        ::close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Requests for `path` whose head has come in whole.
    int requestsFor(const std::string& path) const {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const auto& target : targets_)
            count += target == path || target.rfind(path + "?", 0) == 0 ? 1 : 0;
        return count;
    }

  private:
    void serve() {
        while (!stopping_) {
            std::vector<pollfd> entries{{listener_, POLLIN, 0}};
            for (const auto& [client, head] : clients_)
                entries.push_back({client, POLLIN, 0});
            if (::poll(entries.data(), entries.size(), 50) <= 0)
                continue;
            for (size_t i = 1; i < entries.size(); ++i) {
                if (entries[i].revents == 0)
                    continue;
                char buffer[4096];
                const ssize_t got = ::recv(entries[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    // The engine gave the request up.
                    ::close(entries[i].fd);
                    clients_.erase(entries[i].fd);
                    continue;
                }
                std::string& head = clients_[entries[i].fd];
                const bool whole = head.find("\r\n\r\n") != std::string::npos;
                head.append(buffer, static_cast<size_t>(got));
                if (!whole && head.find("\r\n\r\n") != std::string::npos) {
                    const size_t start = head.find(' ') + 1;
                    std::lock_guard lock(mutex_);
                    targets_.push_back(head.substr(start, head.find(' ', start) - start));
                }
            }
            if (entries[0].revents != 0) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client >= 0)
                    clients_[client];
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    // Open connections and what each has sent; only the serving thread touches them until it ends.
    std::map<int, std::string> clients_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::thread thread_;
};

struct Unanswered {
    const char* name;
    const char* mediatype;
    // What the task asks the server for: a path that is no playlist is a query of the locating service.
    const char* path;
    // How long the engine waits for each answer, µs.
    int64_t timeout;
    int code;
    const char* details;
};

void PrintTo(const Unanswered& c, std::ostream* out) {
    *out << c.name;
}

class DownloadRetryTest
    : public download_testing::DownloadManagerFixture<::testing::TestWithParam<Unanswered>> {
  protected:
    bool needsNginx() const override { return false; }
    void prepare() override { enviroment_.downloadParallelCount = 1; }
    void add(const std::string& id, const std::string& mediatype, const std::string& url) {
        json::Value params(json::objectValue);
        params["taskid"] = json::Value(id);
        params["downloadtype"] = json::Value(1);
        params["mediatype"] = json::Value(mediatype);
        params["filepath"] =
            json::Value((home_.path() / "home" / (mediatype == "mp4" ? id + ".mp4" : id)).string());
        std::string message;
        ASSERT_EQ(manager_->createTask(url, params, {}, false, message), 1) << message;
    }
    json::Value task(const std::string& id) {
        json::Value list(json::arrayValue);
        manager_->getDownloadStates(list);
        for (const auto& task : list) {
            if (task["taskid"].asString() == id)
                return task;
        }
        return json::Value(json::objectValue);
    }
    std::string stateOf(const std::string& id) { return task(id)["stateName"].asString(); }

    protocol::base::ManualClock clock_;
};

TEST_P(DownloadRetryTest, TheFailureAfterTheHundredthFailsTheTaskAndFreesItsSlot) {
    const Unanswered& c = GetParam();
    SilentServer server;
    manager_ = std::make_shared<logic::download::HttpManager>(io_, *channels_, enviroment_, nullptr, clock_);
    ASSERT_TRUE(manager_->initialize());
    add("held", c.mediatype, server.url(c.path));
    // Behind it in the one slot; it asks the same server as soon as it starts.
    add("next", "mp4", server.url("/next"));
    for (int tries = 1; tries <= 101; ++tries) {
        SCOPED_TRACE(tries);
        // The clock moves only once the request is at the server, which never answers: nothing but the
        // time-out can end it.
        ASSERT_TRUE(testing_support::runIoUntil(
            io_, [&] { return server.requestsFor(c.path) >= tries || stateOf("held") != "started"; }));
        ASSERT_EQ(stateOf("held"), "started") << task("held").toFastString();
        ASSERT_EQ(server.requestsFor(c.path), tries);
        ASSERT_EQ(stateOf("next"), "pending");
        clock_.advance(c.timeout);
    }
    ASSERT_TRUE(testing_support::runIoUntil(io_, [&] { return server.requestsFor("/next") == 1; }))
        << task("held").toFastString();
    const json::Value held = task("held");
    EXPECT_EQ(held["stateName"].asString(), "failed");
    EXPECT_EQ(held["errorCode"].asInt(), c.code) << held.toFastString();
    EXPECT_EQ(held["errorDetails"].asString(), c.details);
    EXPECT_EQ(stateOf("next"), "started");
    EXPECT_EQ(server.requestsFor(c.path), 101);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DownloadRetryTest,
    ::testing::Values(Unanswered{"HlsLocation", "m3u8", "/locate", 5'000'000, 52000, "GSLB Failed 52000"},
                      Unanswered{"FileLocation", "mp4", "/locate", 5'000'000, 52000, "GSLB Failed 52000"},
                      Unanswered{"HlsPlaylist", "m3u8", "/never.m3u8", 8'000'000, 53001,
                                 "META Failed 53001"}),
    [](const ::testing::TestParamInfo<Unanswered>& info) { return info.param.name; });

}  // namespace
