/*
 * Checks how BaseCommand runs, reports and copies itself, using small subclasses against the
 * shared devserver. Most tests set a reply override, run a FetchCommand on the operation queue and
 * compare the notifications that the fixture recorded, in order and with their threads. Others
 * call the command's methods directly on the test thread, where the notifications are recorded
 * before the call returns. The remaining tests cover the overall time-out, the shutdown of the
 * queue, the request's query, listeners and reply decoding.
 */
#include "App/API/BaseCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "tests/App/API/ApiTestEnvironment.h"
#include "tests/support/DripServer.h"
#include "tests/support/TestSupport.h"

namespace {

using api_test::server;

// A command in the usual shape: one GET to the play host, success on "200".
class FetchCommand : public BaseCommand {
  public:
    FetchCommand() { completionNotificationName = "fetchTestComplete"; }
    // The copy test expects copy() to give back a FetchCommand, so there has to be a way to make
    // an object of the subclass.
    std::shared_ptr<BaseCommand> newInstance() const override { return std::make_shared<FetchCommand>(); }
    void main() override {
        error = nullptr;
        auto request = createRequestObject(TovikAPI::sharedInstance()._hosts->play + "/tovik/command?own=1");
        std::shared_ptr<HTTPURLResponse> response;
        std::shared_ptr<Error> failure;
        auto body = sendSynchronousRequest(request, &response, &failure);
        // This call both decides and reports: on failure it posts the login or network
        // notification itself. The completion notification below therefore comes second, which is
        // the order the failure tests compare.
        if (wasCallSuccessful(response, failure)) {
            results = body.value_or("");
            status = 1;
            sendCompletionNotification();
        } else {
            error = failure;
            sendCompletionFailureNotification();
        }
    }
};

// What the observers heard. The vectors run in parallel: one index describes one notification. The
// mutex is needed because a handler runs on the thread that posts, which is often the operation
// thread. Holding the commands by shared_ptr keeps a failure's copy alive for the checks.
struct Heard {
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::shared_ptr<BaseCommand>> objects;
    std::vector<std::thread::id> threads;
};

class BaseCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server is shared by the whole test run, so overrides and requests left by an earlier
        // test are dropped first.
        server().clearOverrides();
        server().clearRequests();
        for (const char* name :
             {BaseCommand::kLoginRequired, BaseCommand::kNetworkError, "fetchTestComplete"}) {
            // No sender is named, so commands created later are heard too. `this` is the
            // observer's identity, which lets TearDown remove all three registrations with one
            // call; the handlers capture the fixture and must not outlive it.
            NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification& n) {
                    std::lock_guard lock(heard.mutex);
                    heard.names.push_back(n.name());
                    heard.objects.push_back(n.objectAs<BaseCommand>());
                    heard.threads.push_back(std::this_thread::get_id());
                });
        }
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    // Runs one command to its end. main() posts its notifications before the operation counts as
    // finished, so after the wait `heard` is complete and the tests read it without the lock.
    void runCommand() {
        auto command = std::make_shared<FetchCommand>();
        command->enqueueOperation();
        BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    }

    Heard heard;
};

TEST_F(BaseCommandTest, Status200CompletesWithTheCommandItself) {
    DevServer::Override reply;
    reply.body = "fine";
    server().setOverride("/tovik/command", reply);
    runCommand();
    // Exactly one entry: a success posts neither of the two error notifications. The assertion
    // also guards the index 0 used below.
    ASSERT_EQ(heard.names, std::vector<std::string>{"fetchTestComplete"});
    EXPECT_EQ(heard.objects[0]->status, 1);
    // any_cast throws if the result is held as another type, so this checks the type as well as
    // the text.
    EXPECT_EQ(std::any_cast<std::string>(heard.objects[0]->results), "fine");
    EXPECT_NE(heard.threads[0], std::this_thread::get_id());
}

// An HTTP status and the notification expected ahead of the completion one.
struct StatusCase {
    int status;
    const char* notification;
};

class CommandStatuses : public BaseCommandTest, public ::testing::WithParamInterface<StatusCase> {};

// Each failing status gives two notifications. With 403, for example, the list is kLoginRequired
// and then "fetchTestComplete", both posted from the operation's thread.
TEST_P(CommandStatuses, ReportByNotificationFromTheOperationThread) {
    DevServer::Override reply;
    reply.status = GetParam().status;
    server().setOverride("/tovik/command", reply);
    runCommand();
    ASSERT_EQ(heard.names, (std::vector<std::string>{GetParam().notification, "fetchTestComplete"}));
    for (auto id : heard.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
    // The failure notification carries a copy with the subclass's own name and status -1.
    auto failed = heard.objects[1];
    EXPECT_EQ(failed->status, -1);
    EXPECT_EQ(failed->completionNotificationName, "fetchTestComplete");
    // The reason is compared only for the statuses reported as network errors; 403 takes the login
    // path.
    if (GetParam().status != 403) {
        EXPECT_EQ(failed->reason, "Http Status: " + std::to_string(GetParam().status));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandStatuses,
                         ::testing::Values(StatusCase{403, BaseCommand::kLoginRequired},
                                           StatusCase{404, BaseCommand::kNetworkError},
                                           StatusCase{500, BaseCommand::kNetworkError}));

TEST_F(BaseCommandTest, NoStatusAtAllIsANetworkErrorNotALoginRequest) {
    // Called directly, without the queue. A missing response counts as status 0, which is neither
    // 200 nor the 403 that asks for a login.
    auto command = std::make_shared<FetchCommand>();
    EXPECT_FALSE(command->isHttpReponseCodeOK(nullptr));
    EXPECT_EQ(heard.names, std::vector<std::string>{BaseCommand::kNetworkError});
    EXPECT_EQ(command->reason, "Http Status: 0");
}

TEST_F(BaseCommandTest, TransportErrorWinsOverAStatus200) {
    auto command = std::make_shared<FetchCommand>();
    // A good response and an error are handed in together. The error must decide: the reason is
    // its description, not a text about status 200.
    auto ok = std::make_shared<HTTPURLResponse>(*URL::URLWithString("http://127.0.0.1/"), 200,
                                                HTTPURLResponse::Headers{});
    auto timedOut = Error::make(URLErrorDomain, URLErrorTimedOut);
    EXPECT_FALSE(command->wasCallSuccessful(ok, timedOut));
    EXPECT_EQ(command->status, -1);
    EXPECT_EQ(command->reason, timedOut->description());
    EXPECT_EQ(heard.names, std::vector<std::string>{BaseCommand::kNetworkError});
}

TEST_F(BaseCommandTest, ConnectionCutGivesANetworkError) {
    DevServer::Override cut;
    // The body has 4096 bytes but the connection ends after 10, so the transfer fails although the
    // server had begun to answer. FetchCommand stores that transport error, and the copy sent with
    // the second notification must still carry it.
    cut.body = std::string(4096, 'x');
    cut.cutAfterBytes = 10;
    server().setOverride("/tovik/command", cut);
    runCommand();
    ASSERT_EQ(heard.names, (std::vector<std::string>{BaseCommand::kNetworkError, "fetchTestComplete"}));
    EXPECT_TRUE(heard.objects[1]->error);
}

// A command toward a server that drips its reply: the time-out without data never trips.
class DripCommand : public BaseCommand {
  public:
    explicit DripCommand(std::string address) : address_(std::move(address)) {}
    std::atomic<bool> started{false};
    void main() override {
        started = true;
        std::shared_ptr<HTTPURLResponse> response;
        std::shared_ptr<Error> failure;
        sendSynchronousRequest(createRequestObject(address_), &response, &failure);
        error = failure;
    }

  private:
    std::string address_;
};

TEST_F(BaseCommandTest, AReplyThatDripsEndsAtTheOverallTimeOut) {
    testing_support::DripServer drip;
    ASSERT_NE(drip.port(), 0);
    // The limit is stored as text. It is cleared right after the wait and before the first check
    // that can leave the test, so a failure here doesn't pass the short limit on to later tests.
    QVSettings::set(QVSettings::kRequestTotalTimeout, std::string("1"));
    auto command = std::make_shared<DripCommand>(drip.baseURL() + "/tovik/geturl");
    command->enqueueOperation();
    command->waitUntilFinished();
    QVSettings::set(QVSettings::kRequestTotalTimeout, std::nullopt);
    ASSERT_TRUE(command->error);
    EXPECT_TRUE(command->error->is(URLErrorDomain, URLErrorTimedOut));
}

// A command that runs until the test lets it end.
class HeldCommand : public BaseCommand {
  public:
    // Both flags are atomic because the test thread and the operation thread each touch them: the
    // command sets `started`, the test sets `released`.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    void main() override {
        started = true;
        testing_support::pollUntil([this] { return released.load(); });
    }
};

// The end of the process: the running command ends while what it uses still exists, and no waiting
// command starts.
TEST_F(BaseCommandTest, FinishingTheQueueWaitsForTheRunningCommandAndStartsNoOther) {
    auto queue = std::make_shared<OperationQueue>();
    // With room for one operation, `waiting` has to stay queued for as long as `running` holds the
    // slot.
    queue->setMaxConcurrentOperationCount(1);
    BaseCommand::setOperationQueue(queue);
    auto running = std::make_shared<HeldCommand>();
    auto waiting = std::make_shared<HeldCommand>();
    // Released in advance, so if it were started by mistake it would end at once and the check on
    // `started` would report it, instead of the queue being held up.
    waiting->released = true;
    running->enqueueOperation();
    waiting->enqueueOperation();
    // Both are set by other threads, which post nothing to the main loop that would wake a wait on it.
    ASSERT_TRUE(testing_support::pollUntil([&] { return running->started.load(); }));

    // finishOperationQueue() blocks until the running command ends, and only this test can release
    // that command, so the call needs a thread of its own.
    std::thread finisher([] { BaseCommand::finishOperationQueue(); });
    // The cancelled flag shows that finishing has begun. Only then does it mean something that
    // `running` is still unfinished.
    ASSERT_TRUE(testing_support::pollUntil([&] { return waiting->isCancelled(); }));
    EXPECT_FALSE(running->isFinished());
    running->released = true;
    finisher.join();
    EXPECT_TRUE(running->isFinished());
    EXPECT_FALSE(waiting->started);
    EXPECT_EQ(queue->operationCount(), 0u);
    // The local `queue` keeps the old object alive, so a new queue can't reuse its address and
    // make this comparison misleading.
    EXPECT_NE(BaseCommand::operationQueue(), queue) << "the finished queue was let go";
}

TEST_F(BaseCommandTest, RequestCarriesOwnQueryThenNonBlankCommonParameters) {
    FetchCommand command;
    command.requestTimeoutInterval = 12;
    // The address brings its own `channel`, and the test configuration has a common parameter of
    // the same name. Neither replaces the other: own=1 and channel=mine stay in front, the common
    // ones follow, and the count below reaches 2.
    auto request = command.createRequestObject("http://127.0.0.1:9/x?own=1&channel=mine");
    EXPECT_EQ(request.timeoutInterval(), 12);
    auto items = URLComponents(request.url()).queryItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], (URLQueryItem{"own", "1"}));
    EXPECT_EQ(items[1], (URLQueryItem{"channel", "mine"}));
    int channels = 0;
    for (const auto& item : items) {
        // A common parameter without a value must be left out altogether, not sent as an empty
        // item.
        EXPECT_TRUE(item.value && !item.value->empty()) << item.name;
        EXPECT_NE(item.name, "imei");
        channels += item.name == "channel";
    }
    EXPECT_EQ(channels, 2);
}

TEST_F(BaseCommandTest, CopyKeepsOutcomeFieldsAndClass) {
    FetchCommand command;
    command.status = -1;
    command.reason = "why";
    command.token = "t";
    command.results = std::string("r");
    command.error = Error::make("d", 3);
    // Set to an unusual value to show that copy() doesn't take it over: the copy has 30, while the
    // outcome fields above carry across.
    command.requestTimeoutInterval = 99;
    auto copy = command.copy();
    ASSERT_TRUE(std::dynamic_pointer_cast<FetchCommand>(copy));
    EXPECT_EQ(copy->status, -1);
    EXPECT_EQ(copy->reason, "why");
    EXPECT_EQ(copy->token, "t");
    EXPECT_EQ(std::any_cast<std::string>(copy->results), "r");
    // Compares the pointers, so the copy has to share the same Error object, not hold an equal
    // one.
    EXPECT_EQ(copy->error, command.error);
    EXPECT_EQ(copy->completionNotificationName, "fetchTestComplete");
    EXPECT_EQ(copy->requestTimeoutInterval, 30);
}

TEST_F(BaseCommandTest, ListenerIsRegisteredOncePerName) {
    auto command = std::make_shared<FetchCommand>();
    int calls = 0;
    int listener = 0;
    // The address of a local serves as the listener's identity. Registering the same one twice
    // must give one call per notification, so the count below is 1 and not 2.
    command->listenForMyCompletion(&listener, [&calls](const Notification&) { ++calls; });
    command->listenForMyCompletion(&listener, [&calls](const Notification&) { ++calls; });
    // A listener with no handler; sending the notification must get past it without calling
    // anything.
    command->listenForMyCompletion(&calls, nullptr);
    command->sendCompletionNotification();
    EXPECT_EQ(calls, 1);
    command->stopListeningForMyCompletion(&listener);
    command->sendCompletionNotification();
    EXPECT_EQ(calls, 1);
}

TEST(BaseCommandDecode, DecipherBase64AESReplies) {
    // Sixteen characters, the length of an AES-128 key. The non-ASCII character in the text checks
    // that its UTF-8 bytes survive encryption and Base64. The wrong key and the text that isn't
    // Base64 must both give nothing, not garbage.
    std::string key = "0123456789abcdef";
    auto cipher = AESCipher::encrypt(R"({"a":"中"})", key).value();
    EXPECT_EQ(BaseCommand::decodeJSON(base64Encode(cipher), key), R"({"a":"中"})");
    EXPECT_FALSE(BaseCommand::decodeJSON(base64Encode(cipher), "fedcba9876543210"));
    EXPECT_FALSE(BaseCommand::decodeJSON("!!!", key));
}

}  // namespace
