// Single-file downloads of a running vrnd over its local API: a full disk, compressed replies, servers
// whose lengths lie, a queue at capacity and an MP4 resumed by byte offset after SIGKILL.

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/common/Base64.h"
#include "engine/front/common/Md5.h"
#include "engine/front/json/Value.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace fs = std::filesystem;
using testing_support::percentEncoded;
using testing_support::readFile;

namespace {

std::string fileVrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (auto& byte : data)
        byte = static_cast<char>(random());
    return data;
}

// A loopback HTTP server whose every reply is written by the test: `reply(head, index)` gets the request
// head and the request's number and returns the raw bytes to send before the connection is closed.
class ScriptedServer {
  public:
    using Reply = std::function<std::string(const std::string& head, int index)>;

    explicit ScriptedServer(Reply reply) : reply_(std::move(reply)) {
        listener_ = testing_support::listenOnLoopback(16, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> heads() const {
        std::lock_guard lock(mutex_);
        return heads_;
    }

  private:
    void serve() {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd wait{client, POLLIN, 0};
                if (stopping_ || ::poll(&wait, 1, 50) < 0)
                    break;
                ssize_t got = wait.revents ? ::recv(client, buffer, sizeof buffer, 0) : 1;
                if (got <= 0)
                    break;
                if (wait.revents)
                    head.append(buffer, static_cast<size_t>(got));
            }
            int index = 0;
            {
                std::lock_guard lock(mutex_);
                heads_.push_back(head);
                index = static_cast<int>(heads_.size()) - 1;
            }
            std::string out = reply_(head, index);
            for (size_t sent = 0; sent < out.size();) {
                ssize_t count = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (count <= 0)
                    break;
                sent += static_cast<size_t>(count);
            }
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    Reply reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::thread thread_;
};

// The first byte asked for by a "Range: bytes=N-" header of `head`, 0 when there is none.
size_t rangeStart(const std::string& head) {
    size_t at = head.find("Range: bytes=");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 13));
}

json::Value listDownloads(const testing_support::VrndEngine& engine) {
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    return root["state"]["resources"];
}

// The task's element once its state is one of `states` (null after the deadline).
json::Value waitForState(const testing_support::VrndEngine& engine, const std::vector<std::string>& states) {
    json::Value found;
    testing_support::pollUntil([&] {
        json::Value list = listDownloads(engine);
        if (list.size() != 1)
            return false;
        for (const auto& state : states) {
            if (list[0u]["stateName"].asString() == state) {
                found = list[0u];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::string fileTarget(const std::string& url, const fs::path& path, const std::string& id = "t1") {
    return "/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=" + id +
           "&url=" + percentEncoded(url) + "&filepath=" + percentEncoded(path.string());
}

bool answersOk(const testing_support::VrndEngine& engine) {
    std::string body = engine.get("/state/ok").body;
    return body.size() >= 2 && body.compare(body.size() - 2, 2, "OK") == 0;
}

class DownloadFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "needs nginx";
        fs::create_directories(cdnRoot());
        fs::create_directories(downloadRoot());
    }
    fs::path cdnRoot() const { return home_.path() / "cdn"; }
    fs::path downloadRoot() const { return home_.path() / "downloads"; }
    fs::path dataDir() const { return home_.path() / "data"; }
    std::string params() const { return "&vrn_home=" + downloadRoot().string(); }

    testing_support::TempHome home_{false};
    testing_support::NginxCdn cdn_;
};

// A vrnd whose files may not grow beyond `limit` bytes: writes past it fail as on a full disk.
class SizeLimitedVrnd {
  public:
    SizeLimitedVrnd(rlim_t limit, const fs::path& folder, const std::string& params) {
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = limit;
        // Ignored, the signal is ignored in the child too, and the write fails with EFBIG instead.
        auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limited);
        engine = std::make_unique<testing_support::VrndEngine>(fileVrndBinary(), "127.0.0.1", folder, params);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::signal(SIGXFSZ, previousHandler);
    }
    std::unique_ptr<testing_support::VrndEngine> engine;
};

TEST_F(DownloadFileTest, AFullDiskFailsTheTaskKeepsItsBytesAndAResumeEndsTheFile) {
    const std::string data = randomBytes(3 << 20, 1);
    testing_support::writeFile(cdnRoot() / "big.bin", data);
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    fs::path target = downloadRoot() / "big.bin";
    const rlim_t limit = 1 << 20;
    {
        SizeLimitedVrnd limited(limit, dataDir(), params());
        auto& engine = *limited.engine;
        ASSERT_GT(engine.port, 0);
        engine.get(fileTarget(cdn_.baseURL() + "/big.bin", target));
        json::Value task = waitForState(engine, {"failed", "finished", "paused"});
        EXPECT_EQ(task["stateName"].asString(), "failed") << engine.get("/state/downloads").body;
        EXPECT_EQ(task["errorCode"].asInt(), 51008);
        EXPECT_TRUE(answersOk(engine));
        engine.stop();
    }
    EXPECT_FALSE(fs::exists(target));
    std::string kept = readFile(target.string() + ".temp");
    ASSERT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), limit);
    EXPECT_EQ(kept, data.substr(0, kept.size()));

    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get("/download/resume?taskid=t1");
    json::Value task = waitForState(engine, {"finished", "failed"});
    EXPECT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
    // The size is known by then: the resume asks for the two mebibytes from where the file ends.
    bool resumed = false;
    for (const auto& request : cdn_.requestsFor("/big.bin"))
        resumed = resumed || request.range == "bytes=" + std::to_string(kept.size()) + "-" +
                                                  std::to_string(kept.size() + (2 << 20) - 1);
    EXPECT_TRUE(resumed);
}

// Bytes that a repeated pattern cannot pass for: every 64 KiB block carries its own number.
std::string numberedBytes(size_t size) {
    std::string block = randomBytes(65536, 9);
    std::string data;
    data.reserve(size);
    for (uint32_t n = 0; data.size() < size; ++n) {
        std::memcpy(block.data(), &n, sizeof n);
        data.append(block, 0, std::min(block.size(), size - data.size()));
    }
    return data;
}

// The in-memory bound of a reply is for replies held whole; a file streams to disk whatever its size.
TEST_F(DownloadFileTest, AFileBeyondTheInMemoryBoundDownloadsWhole) {
    const std::string data = numberedBytes((64u << 20) + (5u << 20) + 1);
    testing_support::writeFile(cdnRoot() / "large.mp4", data);
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::path target = downloadRoot() / "large.mp4";
    engine.get(fileTarget(cdn_.baseURL() + "/large.mp4", target));
    json::Value task = waitForState(engine, {"finished", "failed"});
    ASSERT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(task["size"].asInt64(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(fs::file_size(target), data.size());
    EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
}

// A body without a size ends at the server's close; the download limit for such bodies ends the task
// cleanly before, with what it wrote kept.
TEST_F(DownloadFileTest, ABodyWithoutASizeIsBoundByTheDownloadLimit) {
    const std::string data = randomBytes(3 << 20, 7);
    ScriptedServer server([&](const std::string&, int) { return "HTTP/1.0 200 OK\r\n\r\n" + data; });
    struct Case {
        const char* name;
        std::string extra;
        const char* state;
    };
    const Case cases[] = {
        {"within", "", "finished"},
        {"beyond", "&download_unsized_limit=1048576", "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir() / c.name,
                                           params() + c.extra);
        ASSERT_GT(engine.port, 0);
        fs::path target = downloadRoot() / c.name;
        engine.get(fileTarget(server.url("/endless.mp4"), target));
        json::Value task = waitForState(engine, {"finished", "failed"});
        EXPECT_EQ(task["stateName"].asString(), c.state) << engine.get("/state/downloads").body;
        EXPECT_TRUE(answersOk(engine));
        if (std::string(c.state) == "finished") {
            EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
        } else {
            EXPECT_EQ(task["errorCode"].asInt(), 51008);
            const std::string kept = readFile(target.string() + ".temp");
            EXPECT_LE(kept.size(), 1u << 20);
            EXPECT_EQ(kept, data.substr(0, kept.size()));
        }
    }
}

// nginx sends "/gz/NAME" from "NAME.gz" with "Content-Encoding: gzip" whatever the client accepts.
TEST_F(DownloadFileTest, CompressedRepliesAreInflatedIntoTheFileOrFailTheTask) {
    const std::string data = randomBytes(200000, 2) + std::string(300000, 'a');
    fs::create_directories(cdnRoot() / "gz");
    testing_support::writeFile(home_.path() / "data.bin", data);
    testing_support::writeFile(home_.path() / "list.m3u8", "#EXTM3U\n#EXT-X-ENDLIST\n");
    ASSERT_EQ(testing_support::runCommand("gzip -c " + (home_.path() / "data.bin").string() + " > " +
                                          (cdnRoot() / "gz" / "data.bin.gz").string()),
              0);
    ASSERT_EQ(testing_support::runCommand("gzip -c " + (home_.path() / "list.m3u8").string() + " > " +
                                          (cdnRoot() / "gz" / "list.mp4.gz").string()),
              0);
    testing_support::writeFile(cdnRoot() / "gz" / "broken.bin.gz", "\x1f\x8b\x08" + randomBytes(5000, 3));
    testing_support::NginxCdn::Options options;
    options.serverConfig = "    location /gz/ { gzip_static always; }\n";
    ASSERT_TRUE(cdn_.start(cdnRoot(), options));

    struct Case {
        const char* name;
        const char* state;
        int code;
    };
    const Case cases[] = {
        {"data.bin", "finished", 0}, {"broken.bin", "failed", 51010}, {"list.mp4", "failed", 51009}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir() / c.name, params());
        ASSERT_GT(engine.port, 0);
        fs::path target = downloadRoot() / c.name;
        engine.get(fileTarget(cdn_.baseURL() + "/gz/" + c.name, target));
        json::Value task = waitForState(engine, {"finished", "failed"});
        EXPECT_EQ(task["stateName"].asString(), c.state) << engine.get("/state/downloads").body;
        EXPECT_EQ(task["errorCode"].asInt(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
    }
    EXPECT_EQ(cdn_.requestsFor("/gz/data.bin").at(0).status, 200);
}

TEST_F(DownloadFileTest, ServersThatLieAboutLengthsNeverGiveAFinishedWrongFile) {
    const std::string data = randomBytes(300000, 4);
    const std::string total = std::to_string(data.size());
    struct Case {
        const char* name;
        ScriptedServer::Reply reply;
        const char* state;
    };
    const Case cases[] = {
        // Announces the whole file, sends a third and hangs up; every resume gets the honest rest.
        {"short-then-honest",
         [&](const std::string& head, int) {
             size_t from = rangeStart(head);
             if (from == 0)
                 return "HTTP/1.1 200 OK\r\nContent-Length: " + total + "\r\n\r\n" + data.substr(0, 100000);
             return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(data.size() - from) +
                    "\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                    std::to_string(data.size() - 1) + "/" + total + "\r\n\r\n" + data.substr(from);
         },
         "finished"},
        // Claims more than there is: the missing bytes never come, so the file never finishes.
        {"claims-too-much",
         [&](const std::string& head, int) {
             size_t from = rangeStart(head);
             if (from >= data.size())
                 return std::string("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
             return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(data.size() * 2) + "\r\n\r\n" +
                    data;
         },
         "failed"},
        // A ranged answer that starts elsewhere than asked would splice the wrong bytes in.
        {"range-from-elsewhere",
         [&](const std::string& head, int index) {
             if (index == 0)
                 return "HTTP/1.1 200 OK\r\nContent-Length: " + total + "\r\n\r\n" + data.substr(0, 100000);
             (void)head;
             return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(data.size() - 50000) +
                    "\r\nContent-Range: bytes 50000-" + std::to_string(data.size() - 1) + "/" + total +
                    "\r\n\r\n" + data.substr(50000);
         },
         "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.reply);
        testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir() / c.name, params());
        ASSERT_GT(engine.port, 0);
        fs::path target = downloadRoot() / c.name;
        engine.get(fileTarget(server.url("/file.bin"), target));
        json::Value task = waitForState(engine, {"finished", "failed"});
        EXPECT_EQ(task["stateName"].asString(), c.state) << engine.get("/state/downloads").body;
        if (std::string(c.state) == "finished") {
            EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
        } else {
            EXPECT_FALSE(fs::exists(target));
            std::string kept = readFile(target.string() + ".temp");
            EXPECT_EQ(kept, data.substr(0, kept.size()));
        }
    }
}

TEST_F(DownloadFileTest, AFullQueueRefusesTheNextTaskAndTheApiKeepsAnswering) {
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    const size_t capacity = 1000;
    // All but one task come from a saved queue, so the test need not pay for a thousand adds.
    json::Value state(json::objectValue);
    json::Value& items = state["items"] = json::Value(json::arrayValue);
    for (size_t i = 0; i + 1 < capacity; ++i) {
        std::string id = "q" + std::to_string(i);
        json::Value item(json::objectValue);
        item["taskid"] = json::Value(id);
        item["url"] = json::Value(cdn_.baseURL() + "/" + id);
        item["filepath"] = json::Value((downloadRoot() / id).string());
        item["dataDirectory"] = json::Value(downloadRoot().string());
        item["downloadtype"] = json::Value(1);
        item["mediatype"] = json::Value("mp4");
        item["state"] = json::Value(3);
        items.append(item);
    }
    fs::create_directories(dataDir());
    testing_support::writeFile(dataDir() / "vrn-download-states.json", state.toFastString());
    // Manual mode: nothing starts, so the queue only fills.
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&auto_download=0");
    ASSERT_GT(engine.port, 0);
    ASSERT_EQ(listDownloads(engine).size(), capacity - 1);
    auto added = engine.get(fileTarget(cdn_.baseURL() + "/last", downloadRoot() / "last", "last"));
    EXPECT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;
    auto refused = engine.get(fileTarget(cdn_.baseURL() + "/more", downloadRoot() / "more", "more"));
    EXPECT_NE(refused.body.find("\"code\":-3"), std::string::npos) << refused.body;
    EXPECT_NE(refused.body.find("Capacity overflow"), std::string::npos) << refused.body;

    // Long lists are asked for again and again while the small answer must keep coming.
    std::atomic<bool> listing{true};
    std::atomic<int> lists{0};
    std::thread lister([&] {
        while (listing) {
            if (listDownloads(engine).size() == capacity)
                ++lists;
        }
    });
    bool answered = testing_support::pollUntil([&] { return lists >= 3 && answersOk(engine); });
    listing = false;
    lister.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(listDownloads(engine).size(), capacity);
}

// An ffmpeg MP4 of a few MiB from an nginx slowed with limit_rate, so the kill lands mid-file.
TEST_F(DownloadFileTest, AnMp4ResumesByByteOffsetAfterAKill) {
    if (testing_support::findTool("ffmpeg").empty())
        SKIP_FOR_MISSING_TOOL() << "needs ffmpeg";
    fs::path source = cdnRoot() / "movie.mp4";
    ASSERT_EQ(
        testing_support::runCommand(
            "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 "
            "-t 3 -vf noise=alls=40:allf=t -c:v libx264 -preset ultrafast -c:a aac " +
            source.string()),
        0);
    const std::string data = readFile(source);
    ASSERT_GT(data.size(), 2u << 20);
    testing_support::NginxCdn::Options options;
    options.serverConfig = "    limit_rate 1m;\n";
    ASSERT_TRUE(cdn_.start(cdnRoot(), options));
    fs::path target = downloadRoot() / "movie.mp4";
    fs::path temp = target.string() + ".temp";
    size_t before = 0;
    {
        testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
        ASSERT_GT(engine.port, 0);
        engine.get(fileTarget(cdn_.baseURL() + "/movie.mp4", target));
        // The queue is saved just after the answer, off the engine's loop: the kill comes once it is.
        ASSERT_TRUE(testing_support::pollUntil([&] {
            std::error_code error;
            auto size = fs::file_size(temp, error);
            return !error && size >= (1u << 20) &&
                   readFile(dataDir() / "vrn-download-states.json").find("movie.mp4") != std::string::npos;
        }));
        ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
        engine.stop();
        before = fs::file_size(temp);
    }
    ASSERT_LT(before, data.size());
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    json::Value task = waitForState(engine, {"finished", "failed"});
    EXPECT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
    auto requests = cdn_.requestsFor("/movie.mp4");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().range, "");
    // It asks from exactly what the file held at the kill, then two mebibytes a request to the end.
    const std::string from = "bytes=" + std::to_string(before) + "-";
    // The last such request: one before the kill may have begun at the same place.
    const auto last = std::find_if(requests.rbegin(), requests.rend(),
                                   [&](const auto& request) { return request.range.rfind(from, 0) == 0; });
    ASSERT_NE(last, requests.rend()) << from;
    const auto resume = std::prev(last.base());
    long long fetched = 0;
    for (auto it = resume; it != requests.end(); ++it) {
        EXPECT_EQ(it->status, 206) << it->range;
        fetched += it->bodyBytes;
    }
    EXPECT_EQ(static_cast<size_t>(fetched) + before, data.size());
    EXPECT_EQ(requests.back().range.substr(requests.back().range.find('-') + 1),
              std::to_string(data.size() - 1));
}

// The query of a request head's target, decoded enough for the test's plain values.
std::map<std::string, std::string> queryOf(const std::string& head) {
    std::map<std::string, std::string> query;
    size_t begin = head.find('?');
    size_t end = head.find(' ', begin);
    if (begin == std::string::npos || end == std::string::npos)
        return query;
    std::string text = head.substr(begin + 1, end - begin - 1);
    for (size_t at = 0; at <= text.size();) {
        size_t next = text.find('&', at);
        std::string pair = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        size_t equals = pair.find('=');
        if (equals != std::string::npos)
            query[pair.substr(0, equals)] = pair.substr(equals + 1);
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return query;
}

std::string itemTarget(const std::string& url, const fs::path& path, const std::string& extra = "") {
    return "/download/add?enc=raw&taskid=i1&url=" + percentEncoded(url) +
           "&filepath=" + percentEncoded(path.string()) + extra;
}

TEST_F(DownloadFileTest, AnOtherTypeFetchesTheFileStraightBesideAnExistingOne) {
    const std::string data = randomBytes(700000, 5);
    testing_support::writeFile(cdnRoot() / "a.mp4", data);
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    testing_support::writeFile(downloadRoot() / "a.mp4", "older");
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    auto added =
        engine.get(itemTarget(cdn_.baseURL() + "/a.mp4", downloadRoot() / "a.mp4", "&downloadtype=0"));
    EXPECT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;
    json::Value task = waitForState(engine, {"finished", "failed"});
    EXPECT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(task["filePath"].asString(), (fs::canonical(downloadRoot()) / "a(1).mp4").string());
    EXPECT_EQ(task["protocol"].asString(), "http");
    EXPECT_EQ(readFile(downloadRoot() / "a.mp4"), "older");
    EXPECT_EQ(testing_support::sha256Hex(readFile(downloadRoot() / "a(1).mp4")),
              testing_support::sha256Hex(data));

    // With "enc=base64" a Base64 name is decoded; a caller that sent its name plain keeps it as sent.
    const std::string url = percentEncoded(core::common::base64Encode(cdn_.baseURL() + "/a.mp4"));
    struct Case {
        const char* sent;
        const char* listed;
    };
    const Case cases[] = {{"ZGVzYw%3D%3D", "desc"}, {"desc%26name", "desc&name"}, {"%2F%2F8%3D", "//8="}};
    for (const auto& c : cases) {
        engine.get("/download/add?enc=base64&taskid=n&filepath=" +
                   percentEncoded((downloadRoot() / "n.mp4").string()) + "&name=" + c.sent + "&url=" + url);
        json::Value list = listDownloads(engine);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1u]["name"].asString(), c.listed);
        engine.get("/download/delete?taskid=n&del_file=1");
    }
}

// A partner address is first sent signed to its meta service, whose XML names the data address; the data
// then comes in ranges of 2 MiB. The secret of the signature is a start setting that no log shows.
TEST_F(DownloadFileTest, APartnerFileIsSignedThenFetchedInTwoMebibyteRanges) {
    const std::string data = randomBytes(5 << 20, 6);
    testing_support::writeFile(cdnRoot() / "part.bin", data);
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    const std::string secret = "k7Secret";
    std::atomic<int> goodSignatures{0};
    auto metaService = [&](bool withPlayUrl) {
        return [&, withPlayUrl](const std::string& head, int) {
            auto query = queryOf(head);
            std::string sign = "stream=" + query["stream"] + "&timestamp=" + query["timestamp"] +
                               "&vrsVideoInfoId=" + query["vrsVideoInfoId"] + secret;
            bool signedWell = core::common::md5Hex(sign, false) == query["sig"];
            goodSignatures += signedWell ? 1 : 0;
            std::string body =
                "<?xml version=\"1.0\"?><root><data>" +
                (withPlayUrl && signedWell ? "<playUrl>\n " + cdn_.baseURL() + "/part.bin </playUrl>"
                                           : std::string()) +
                "</data></root>";
            return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
        };
    };
    const std::string extra = "&filesize=" + std::to_string(data.size());
    {
        ScriptedServer meta(metaService(true));
        testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(),
                                           params() + "&download_meta_secret=" + secret);
        ASSERT_GT(engine.port, 0);
        engine.get(
            itemTarget(meta.url("/meta?stream=s1&vrsVideoInfoId=42"), downloadRoot() / "part.bin", extra));
        json::Value task = waitForState(engine, {"finished", "failed"});
        EXPECT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
        EXPECT_EQ(goodSignatures.load(), 1);
        engine.stop();
    }
    EXPECT_EQ(testing_support::sha256Hex(readFile(downloadRoot() / "part.bin")),
              testing_support::sha256Hex(data));
    std::vector<std::string> ranges;
    for (const auto& request : cdn_.requestsFor("/part.bin"))
        ranges.push_back(request.range);
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-2097151", "bytes=2097152-4194303",
                                                "bytes=4194304-" + std::to_string(data.size() - 1)}));
    std::string log = readFile(dataDir() / "vrn.log");
    EXPECT_NE(log.find("real data url"), std::string::npos);
    EXPECT_EQ(log.find(secret), std::string::npos);

    // Restarted, the queue comes back from the state file; a meta reply without a play address fails.
    ScriptedServer meta(metaService(false));
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&download_meta_secret=" + secret);
    ASSERT_GT(engine.port, 0);
    json::Value kept = waitForState(engine, {"finished"});
    EXPECT_EQ(kept["filePath"].asString(), (fs::canonical(downloadRoot()) / "part.bin").string());
    engine.get("/download/remove?taskid=i1");
    engine.get(
        itemTarget(meta.url("/meta?stream=s2&vrsVideoInfoId=43"), downloadRoot() / "other.bin", extra));
    json::Value task = waitForState(engine, {"finished", "failed"});
    EXPECT_EQ(task["stateName"].asString(), "failed");
    EXPECT_EQ(task["errorCode"].asInt(), 4);
    EXPECT_EQ(task["errorDetails"].asString(), "Get data url failed");
    EXPECT_FALSE(fs::exists(downloadRoot() / "other.bin"));
}

// An address that is not fetched as it is (no "direct") is a GSLB query: the service answers where the
// file is, and the file comes from there, its first two mebibytes showing that ranges are honoured and
// the rest two mebibytes a request over one kept connection. A refusal fails the task with its code.
TEST_F(DownloadFileTest, AFileIsLocatedThroughTheGslbThenFetchedInTwoMebibyteRanges) {
    const std::string data = randomBytes((5 << 20) + 100, 8);
    testing_support::writeFile(cdnRoot() / "film.mp4", data);
    testing_support::writeFile(cdnRoot() / "gslb-refused", "{\"ercode\":403,\"errinfo\":\"refused\"}");
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    testing_support::writeFile(cdnRoot() / "gslb-film",
                               "{\"ercode\":0,\"location\":\"" + cdn_.baseURL() + "/film.mp4\"}");
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    const auto located = [&](const std::string& query, const std::string& id) {
        return "/download/add?enc=raw&downloadtype=1&mediatype=mp4&taskid=" + id +
               "&url=" + percentEncoded(cdn_.baseURL() + query) +
               "&filepath=" + percentEncoded((downloadRoot() / (id + ".mp4")).string());
    };
    EXPECT_NE(engine.get(located("/gslb-film?vid=1", "film")).body.find("\"code\":1"), std::string::npos);
    EXPECT_NE(engine.get(located("/gslb-refused?vid=2", "refused")).body.find("\"code\":1"),
              std::string::npos);
    json::Value film;
    json::Value refused;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value root;
        root.parse(engine.get("/state/downloads").body, false);
        for (const auto& task : root["state"]["resources"])
            (task["taskid"].asString() == "film" ? film : refused) = task;
        return film["stateName"].asString() == "finished" && refused["stateName"].asString() == "failed";
    })) << engine.get("/state/downloads").body;
    EXPECT_EQ(testing_support::sha256Hex(readFile(downloadRoot() / "film.mp4")),
              testing_support::sha256Hex(data));
    EXPECT_EQ(refused["errorCode"].asInt(), 52403);
    EXPECT_EQ(refused["errorDetails"].asString(), "GSLB Failed 52403");
    EXPECT_FALSE(fs::exists(downloadRoot() / "refused.mp4.temp"));
    // The query asks for the file's address, as downloads of a single file do.
    const auto asked = cdn_.requestsFor("/gslb-film");
    ASSERT_FALSE(asked.empty());
    for (const char* wanted : {"vid=1", "format=1", "expect=3", "m3v=0", "tss=no"})
        EXPECT_NE(asked.front().uri.find(wanted), std::string::npos) << wanted << " " << asked.front().uri;
    const auto fetched = cdn_.requestsFor("/film.mp4");
    std::vector<std::string> ranges;
    for (const auto& request : fetched)
        ranges.push_back(request.range);
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=2097152-4194303",
                                                "bytes=4194304-" + std::to_string(data.size() - 1)}));
    ASSERT_EQ(fetched.size(), 3u);
    EXPECT_EQ(fetched[1].connection, fetched[2].connection);
}

// "resume" goes on with a paused or failed file; a running or waiting one is refused and left as it is.
TEST_F(DownloadFileTest, AResumeOfARunningOrWaitingFileIsRefused) {
    const std::string data = randomBytes(3 << 20, 10);
    testing_support::writeFile(cdnRoot() / "slow.mp4", data);
    testing_support::NginxCdn::Options options;
    options.serverConfig = "    limit_rate 512k;\n";
    ASSERT_TRUE(cdn_.start(cdnRoot(), options));
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&download_parallel_count=1");
    ASSERT_GT(engine.port, 0);
    engine.get(fileTarget(cdn_.baseURL() + "/slow.mp4", downloadRoot() / "run.mp4", "run"));
    engine.get(fileTarget(cdn_.baseURL() + "/slow.mp4", downloadRoot() / "wait.mp4", "wait"));
    std::map<std::string, json::Value> tasks;
    const auto look = [&] {
        tasks.clear();
        for (const auto& task : listDownloads(engine))
            tasks[task["taskid"].asString()] = task;
    };
    ASSERT_TRUE(testing_support::pollUntil([&] {
        look();
        return tasks["run"]["stateName"].asString() == "started" &&
               tasks["run"]["finishedSize"].asInt64() > 0;
    })) << engine.get("/state/downloads").body;
    const struct {
        const char* id;
        const char* state;
    } refused[] = {{"run", "started"}, {"wait", "pending"}};
    for (const auto& entry : refused) {
        const std::string answer = engine.get(std::string("/download/resume?taskid=") + entry.id).body;
        EXPECT_NE(answer.find("\"code\":0"), std::string::npos) << entry.id << " " << answer;
        look();
        EXPECT_EQ(tasks[entry.id]["stateName"].asString(), entry.state) << entry.id;
    }
    EXPECT_NE(engine.get("/download/pause?taskid=run").body.find("\"code\":1"), std::string::npos);
    EXPECT_NE(engine.get("/download/resume?taskid=run").body.find("\"code\":1"), std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] {
        look();
        return tasks["run"]["stateName"].asString() == "finished" &&
               tasks["wait"]["stateName"].asString() == "finished";
    })) << engine.get("/state/downloads").body;
    EXPECT_EQ(testing_support::sha256Hex(readFile(downloadRoot() / "run.mp4")),
              testing_support::sha256Hex(data));
}

// A task that failed on an address that answers nothing resumes with the one the resume names.
TEST_F(DownloadFileTest, AResumeWithAnAddressFetchesTheFileFromThere) {
    const std::string data = randomBytes(300000, 9);
    testing_support::writeFile(cdnRoot() / "moved.mp4", data);
    ASSERT_TRUE(cdn_.start(cdnRoot()));
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get(fileTarget("http://127.0.0.1:9/gone.mp4", downloadRoot() / "moved.mp4", "m"));
    json::Value failed = waitForState(engine, {"failed", "finished"});
    ASSERT_EQ(failed["stateName"].asString(), "failed") << engine.get("/state/downloads").body;
    EXPECT_NE(engine.get("/download/resume?taskid=m&url=" + percentEncoded(cdn_.baseURL() + "/moved.mp4"))
                  .body.find("\"code\":1"),
              std::string::npos);
    json::Value task = waitForState(engine, {"finished"});
    EXPECT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(task["url"].asString(), cdn_.baseURL() + "/moved.mp4");
    EXPECT_EQ(testing_support::sha256Hex(readFile(downloadRoot() / "moved.mp4")),
              testing_support::sha256Hex(data));
}

TEST_F(DownloadFileTest, AnOtherTypePausesAndResumesFromWhereItStopped) {
    const std::string data = randomBytes(3 << 20, 7);
    testing_support::writeFile(cdnRoot() / "slow.bin", data);
    testing_support::NginxCdn::Options options;
    options.serverConfig = "    limit_rate 1m;\n";
    ASSERT_TRUE(cdn_.start(cdnRoot(), options));
    testing_support::VrndEngine engine(fileVrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::path target = downloadRoot() / "slow.bin";
    engine.get(itemTarget(cdn_.baseURL() + "/slow.bin", target));
    fs::path temp = target.string() + ".tmp";
    ASSERT_TRUE(testing_support::pollUntil([&] {
        std::error_code error;
        return fs::file_size(temp, error) >= (512u << 10) && !error;
    }));
    EXPECT_NE(engine.get("/download/pause?taskid=i1").body.find("\"code\":1"), std::string::npos);
    json::Value paused = waitForState(engine, {"paused"});
    EXPECT_EQ(paused["stateName"].asString(), "paused") << engine.get("/state/downloads").body;
    const auto held = fs::file_size(temp);
    ASSERT_LT(held, data.size());
    // A paused task cannot be paused again.
    EXPECT_EQ(engine.get("/download/pause?taskid=i1").body.find("\"code\":1"), std::string::npos);
    EXPECT_NE(engine.get("/download/resume?taskid=i1").body.find("\"code\":1"), std::string::npos);
    json::Value task = waitForState(engine, {"finished", "failed"});
    EXPECT_EQ(task["stateName"].asString(), "finished") << engine.get("/state/downloads").body;
    EXPECT_EQ(testing_support::sha256Hex(readFile(target)), testing_support::sha256Hex(data));
    ASSERT_TRUE(testing_support::pollUntil([&] { return cdn_.requestsFor("/slow.bin").size() == 2; }));
    EXPECT_EQ(cdn_.requestsFor("/slow.bin").back().range, "bytes=" + std::to_string(held) + "-");
}

}  // namespace

#endif
