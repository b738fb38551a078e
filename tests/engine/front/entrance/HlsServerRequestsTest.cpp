// A running vrnd's local API on loopback: an answer that closes its connection ends it, with nothing
// pipelined behind it taken, changes of the download queue answered within a bound while the state
// file's write never returns and giving way to the clients behind them, and request heads and bodies
// refused whole, with nothing sent behind them taken either.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/download/HttpManager.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

// Named: the test folder is built as one unit, beside other tests' helpers of the same names.
namespace hls_server_requests_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* const kStateFile = "vrn-download-states.json";

// The state file's write stuck for good, as on a disk that never returns: its temporary file is a pipe
// nobody reads, whose opening for writing blocks. Released (read to its end) when the object goes, so
// that the engine can stop.
class StuckStateWrite {
  public:
    explicit StuckStateWrite(const fs::path& folder) : pipe_(folder / (std::string(kStateFile) + ".tmp")) {
        made_ = ::mkfifo(pipe_.c_str(), 0644) == 0;
    }
    ~StuckStateWrite() { release(); }
    bool made() const { return made_; }
    // Reads what the writer sends until it closes the pipe; the write then fails (a pipe cannot be
    // synced) and later ones go to a plain file.
    void release() {
        if (!made_ || released_)
            return;
        released_ = true;
        std::thread([path = pipe_] {
            const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                return;
            char buffer[4096];
            while (::read(descriptor, buffer, sizeof(buffer)) > 0) {
            }
            ::close(descriptor);
        }).detach();
    }

  private:
    fs::path pipe_;
    bool made_ = false;
    bool released_ = false;
};

struct Answer {
    std::string status;
    std::string body;
};

// The answers in `bytes`, each framed by its Content-Length.
std::vector<Answer> splitAnswers(const std::string& bytes) {
    std::vector<Answer> answers;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t headEnd = bytes.find("\r\n\r\n", at);
        if (headEnd == std::string::npos)
            break;
        const std::string head = bytes.substr(at, headEnd - at);
        const size_t lengthAt = head.find("Content-Length: ");
        const size_t length = lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 16));
        answers.push_back({head.substr(0, head.find("\r\n")), bytes.substr(headEnd + 4, length)});
        at = headEnd + 4 + length;
    }
    return answers;
}

class HlsServerRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(downloads());
        engine_ = std::make_unique<testing_support::VrndEngine>(std::string(PALVUE_BIN_DIR) + "/vrnd",
                                                                "127.0.0.1", data(), engineParams());
        ASSERT_GT(engine_->port, 0);
        ASSERT_EQ(engine_->get("/state/ok").body, "OK");
        port_ = static_cast<uint16_t>(engine_->port);
    }
    virtual std::string engineParams() const { return testing_support::downloadEngineParams(downloads()); }
    void TearDown() override {
        if (engine_)
            EXPECT_EQ(engine_->stop(), 0);
    }
    fs::path data() const { return home_.path() / "data"; }
    fs::path downloads() const { return home_.path() / "downloads"; }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }
    // An add of a file task, `n` telling the tasks apart.
    std::string addRequest(int n, const std::string& connection = "") const {
        const std::string path = (downloads() / ("file" + std::to_string(n) + ".mp4")).string();
        return "GET /download/add?enc=raw&taskid=t" + std::to_string(n) +
               "&url=" + testing_support::percentEncoded("http://127.0.0.1:9/f.mp4") +
               "&filepath=" + testing_support::percentEncoded(path) + " HTTP/1.1\r\n" + host() + connection +
               "\r\n";
    }
    std::string pollRequest() const {
        return "GET /state/ok HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n";
    }
    size_t taskCount() const {
        const std::string list = engine_->get("/state/downloads").body;
        size_t count = 0;
        for (size_t at = 0; (at = list.find("\"taskid\"", at)) != std::string::npos; ++at)
            ++count;
        return count;
    }

    testing_support::TempHome home_{false};
    std::unique_ptr<testing_support::VrndEngine> engine_;
    uint16_t port_ = 0;
};

// Every answer of the local API says the connection closes, and then it does: a request pipelined
// behind the first, here an add, is not run, whether the first asked to keep the connection, to close
// it, or neither.
TEST_F(HlsServerRequestsTest, AnAnswerThatClosesItsConnectionEndsItAndNothingBehindItRuns) {
    const std::vector<std::string> connections = {"", "Connection: close\r\n", "Connection: keep-alive\r\n"};
    for (size_t i = 0; i < connections.size(); ++i) {
        SCOPED_TRACE(connections[i]);
        const std::string first = "GET /state/ok HTTP/1.1\r\n" + host() + connections[i] + "\r\n";
        const std::string reply = testing_support::exchangeOnce(
            port_, first + addRequest(static_cast<int>(i)), std::chrono::seconds(10));
        const std::vector<Answer> answers = splitAnswers(reply);
        ASSERT_EQ(answers.size(), 1u) << reply;
        EXPECT_EQ(answers[0].body, "OK");
        EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
    }
    EXPECT_EQ(taskCount(), 0u);
}

// An add waiting for the state file, whose write never ends, is answered as not saved within the
// bound; that answer closes the connection, so the add pipelined behind it is not run.
TEST_F(HlsServerRequestsTest, AnAddWaitingForTheStateFileIsAnsweredWithinTheBound) {
    StuckStateWrite stuck(data());
    ASSERT_TRUE(stuck.made());
    // Answered within the exchange's 20 s while the write is still stuck, so by the bound (3 s): without
    // it the add waits for as long as the write does.
    const std::string reply =
        testing_support::exchangeOnce(port_, addRequest(1) + addRequest(2), std::chrono::seconds(20));
    const std::vector<Answer> answers = splitAnswers(reply);
    ASSERT_EQ(answers.size(), 1u) << reply;
    EXPECT_EQ(answers[0].status, "HTTP/1.1 200 OK");
    EXPECT_NE(answers[0].body.find("\"saved\":false"), std::string::npos) << answers[0].body;
    EXPECT_NE(answers[0].body.find("not saved"), std::string::npos) << answers[0].body;
    stuck.release();
    // The first task was made all the same; the second never.
    const std::string list = engine_->get("/state/downloads").body;
    EXPECT_NE(list.find("\"t1\""), std::string::npos) << list;
    EXPECT_EQ(list.find("\"t2\""), std::string::npos) << list;
}

// A waiting change's state-file bound lengthened to a minute, past every exchange's deadline here: an
// answer within one comes from something other than that bound. No task starts, so the state file is
// written only for the changes a test makes, and the log keeps every line in one file.
class HlsServerLongSaveWaitTest : public HlsServerRequestsTest {
  protected:
    std::string engineParams() const override {
        return HlsServerRequestsTest::engineParams() +
               "&download_save_wait=60000&auto_download=0&log_size_capacity=67108864";
    }
};

// Connections a test opened, closed when it ends however it ends.
struct OpenClients {
    ~OpenClients() {
        for (const int client : descriptors)
            ::close(client);
    }
    std::vector<int> descriptors;
};

// How the server's log names the client of `descriptor`.
std::string clientName(int descriptor) {
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return std::string();
    return "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
}

// More adds than the server holds connections, waiting on a write that never returns, do not lock the
// player's poll out: the oldest waiting adds give way to the clients behind them, each answered as not
// saved. Once the write is let go every other add is answered as saved, each add once.
TEST_F(HlsServerLongSaveWaitTest, ManyChangesWaitingOnAStuckWriteDoNotLockTheApiOut) {
    constexpr int kAdds = 300;
    // Tasks enough that the list takes the loop two turns (fifty tasks a turn), each saved at once.
    constexpr int kListed = 60;
    for (int i = 0; i < kListed; ++i) {
        const std::string reply = testing_support::exchangeOnce(
            port_, addRequest(kAdds + i, "Connection: close\r\n"), std::chrono::seconds(20));
        ASSERT_NE(reply.find("\"code\":1"), std::string::npos) << reply;
        ASSERT_EQ(reply.find("\"saved\":false"), std::string::npos) << reply;
    }
    StuckStateWrite stuck(data());
    ASSERT_TRUE(stuck.made());
    OpenClients clients;
    std::vector<std::string> names;
    const auto sendAdd = [&](int n) {
        const int client = testing_support::connectLoopback(port_);
        if (client < 0)
            return false;
        clients.descriptors.push_back(client);
        names.push_back(clientName(client));
        const std::string request = addRequest(n, "Connection: close\r\n");
        return ::send(client, request.data(), request.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(request.size());
    };
    // The first add alone begins the write that sticks. A list that shows its task ends on a later turn
    // than the add's, after the write the add asked for has begun: every later add waits for the next
    // write, which begins, into a plain file, once the stuck one has failed.
    ASSERT_TRUE(sendAdd(0));
    ASSERT_TRUE(testing_support::pollUntil([&] { return taskCount() == kListed + 1; }));
    for (int i = 1; i < kAdds; ++i)
        ASSERT_TRUE(sendAdd(i)) << i;
    // Within the exchange's 20 s the bound of a minute frees no connection: only an add that gives way
    // lets the poll in.
    const std::string poll = testing_support::exchangeOnce(port_, pollRequest(), std::chrono::seconds(20));
    EXPECT_EQ(poll.substr(poll.size() < 2 ? 0 : poll.size() - 2), "OK") << poll;
    stuck.release();
    // Every add is answered and its connection closed.
    std::vector<std::string> replies(kAdds);
    std::vector<bool> ended(kAdds, false);
    int open = kAdds;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (open > 0 && Clock::now() < deadline) {
        std::vector<pollfd> waiting;
        for (int i = 0; i < kAdds; ++i) {
            if (!ended[i])
                waiting.push_back({clients.descriptors[i], POLLIN, 0});
        }
        if (::poll(waiting.data(), waiting.size(), 200) <= 0)
            continue;
        for (int i = 0; i < kAdds; ++i) {
            if (ended[i])
                continue;
            char buffer[4096];
            const ssize_t count = ::recv(clients.descriptors[i], buffer, sizeof(buffer), 0);
            if (count > 0) {
                replies[i].append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                ended[i] = true;
                --open;
            }
        }
    }
    EXPECT_EQ(open, 0);
    // The server logs each add that gave way by its client before answering it.
    const std::string log = testing_support::readFile(data() / "vrn.log");
    int gaveWay = 0;
    for (int i = 0; i < kAdds; ++i) {
        SCOPED_TRACE("add " + std::to_string(i) + " from " + names[i]);
        const bool gave =
            log.find("Answer waiting connection(" + names[i] + ") now to make room") != std::string::npos;
        gaveWay += gave ? 1 : 0;
        const std::vector<Answer> answers = splitAnswers(replies[i]);
        ASSERT_EQ(answers.size(), 1u) << replies[i];
        EXPECT_EQ(answers[0].status, "HTTP/1.1 200 OK");
        EXPECT_NE(answers[0].body.find("\"code\":1"), std::string::npos) << answers[0].body;
        // Given way: not saved, said so at once. Otherwise the next write, which ends, holds it.
        EXPECT_EQ(answers[0].body.find("\"saved\":false") != std::string::npos, gave) << answers[0].body;
        EXPECT_EQ(answers[0].body.find("not saved") != std::string::npos, gave) << answers[0].body;
    }
    // The oldest waiting add, the one on the stuck write, gave way first.
    EXPECT_NE(log.find("Answer waiting connection(" + names[0] + ") now to make room"), std::string::npos);
    EXPECT_GE(gaveWay, 1);
    std::printf("%d of %d adds gave way\n", gaveWay, kAdds);
    EXPECT_EQ(taskCount(), static_cast<size_t>(kListed + kAdds));
}

// Refused requests (a head a proxy may read otherwise, no host, a body where none is taken) end their
// connection: what was pipelined behind them is not run.
TEST_F(HlsServerRequestsTest, RefusedRequestsEndTheirConnectionAndNothingBehindThemRuns) {
    struct Case {
        const char* name;
        std::string head;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"blank before the colon", "GET /state/ok HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"folded line", "GET /state/ok HTTP/1.1\r\n" + host() + "X-Long: a\r\n b\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"no host", "GET /state/ok HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"other host", "GET /state/ok HTTP/1.1\r\nHost: media.example\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        // The body would be the add below, for a reader that takes it as a request.
        {"a body where none is taken",
         "POST /state/ok HTTP/1.1\r\n" + host() + "Content-Length: " + std::to_string(addRequest(0).size()) +
             "\r\n\r\n",
         "HTTP/1.1 413 Content Too Large"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string reply = testing_support::exchangeOnce(
            port_, cases[i].head + addRequest(static_cast<int>(i)), std::chrono::seconds(10));
        const std::vector<Answer> answers = splitAnswers(reply);
        EXPECT_EQ(answers.size(), 1u) << reply;
        if (!answers.empty())
            EXPECT_EQ(answers[0].status, cases[i].status);
    }
    EXPECT_EQ(taskCount(), 0u);
    // The same add alone is taken.
    const std::string reply = testing_support::exchangeOnce(port_, addRequest(0, "Connection: close\r\n"),
                                                            std::chrono::seconds(10));
    EXPECT_NE(reply.find("\"code\":1"), std::string::npos) << reply;
    EXPECT_EQ(taskCount(), 1u);
}

// A state file of far more elements than the queue holds is read no further than the cap: the engine
// answers soon after its start, with the valid task among the first elements loaded.
TEST(HlsServerStartTest, AStateFileOfAMillionBareElementsDelaysNoAnswer) {
    testing_support::TempHome home(false);
    const fs::path data = home.path() / "data";
    const fs::path downloads = home.path() / "downloads";
    fs::create_directories(data);
    fs::create_directories(downloads);
    std::string items =
        "{\"id\":\"kept\",\"downloadtype\":0,\"state\":4,\"url\":\"http://127.0.0.1:9/f.mp4\","
        "\"filePath\":\"" +
        (downloads / "kept.mp4").string() + "\",\"tempPath\":\"" + (downloads / "kept.mp4.tmp").string() +
        "\"}";
    for (int i = 0; i < 1000000; ++i)
        items += ",{}";
    testing_support::writeFile(data / kStateFile, "{\"lastSaveTime\":0,\"items\":[" + items + "]}");
    // About a second here, fifteen under the sanitizers on a loaded machine; walking every element took
    // over a minute. The deadline is only a net: that no element past the cap is walked, the log shows.
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", data,
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);
    const std::string reply = testing_support::exchangeOnce(
        static_cast<uint16_t>(engine.port),
        "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port) +
            "\r\nConnection: close\r\n\r\n",
        std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
    EXPECT_EQ(reply.substr(reply.size() < 2 ? 0 : reply.size() - 2), "OK") << reply;
    // Each element the engine takes up is logged.
    const std::string log = testing_support::readFile(data / "vrn.log");
    size_t walked = 0;
    for (size_t at = 0; (at = log.find("Loaded tasks start(", at)) != std::string::npos; ++at)
        ++walked;
    EXPECT_GE(walked, 1u);
    EXPECT_LE(walked, logic::download::HttpManager::kCapacity);
    EXPECT_NE(engine.get("/state/downloads").body.find("\"kept\""), std::string::npos);
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace hls_server_requests_test

#endif  // PALVUE_HAS_VRND
