// Every request kind of the request frame against replies longer than the service sends: a 50 MB body, a
// gzip body that inflates to a gigabyte and a 5 MiB list all end as too long, without the reply kept whole.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "App/API/BaseCommand.h"
#include "App/API/QVGetBaseRequest.h"
#include "App/API/QVPostBaseRequest.h"
#include "App/API/QVRequestWithResponse.h"
#include "App/API/ZMRequestBase.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/net/URLRequest.h"
#include "tests/App/API/ApiTestEnvironment.h"
#include "tests/support/Compressed.h"

namespace {

using api_test::server;

// A small reply type for the typed request. Its single key is the one that the compressed list
// bodies below carry, so those bodies can be mapped when they are within the bound.
struct BoundReply {
    std::optional<std::string> code;
    static const QVKeyTable<BoundReply>& keyTable() {
        static const auto table = QVKeyTable<BoundReply>().bind("code", &BoundReply::code);
        return table;
    }
};

}  // namespace

// The specialization stands outside the unnamed namespace because it has to be declared in a
// namespace that encloses the primary template. It must also come before sendTyped, the first use
// that needs it.
template <>
struct QVResponseEndpoint<BoundReply> {
    // The typed request is given no address in sendTyped and finds its path here. The text must
    // equal kBoundedPath, or the override would not apply to that request.
    static constexpr const char* path = "/tovik/bounded";
};

namespace {

const char* const kBoundedPath = "/tovik/bounded";

class BoundedCommand : public BaseCommand {
  public:
    // Sends synchronously inside the operation and copies the failure into the command, where
    // sendCommand reads it after the operation has ended. Without a failure the error is null.
    void main() override {
        auto request = createRequestObject(server().baseURL() + kBoundedPath);
        std::shared_ptr<HTTPURLResponse> response;
        std::shared_ptr<Error> failure;
        body = sendSynchronousRequest(request, &response, &failure);
        error = failure;
    }
    std::optional<std::string> body;
};

class BoundedLegacyRequest : public ZMRequestBase {
  public:
    // This kind reports through an overridden method instead of a handler, so the object itself
    // has to record that the reply has been dealt with.
    bool done = false;
    std::shared_ptr<Error> error;
    void dealWithResponseJson(const std::optional<std::string>&, std::shared_ptr<Error> failure) override {
        error = std::move(failure);
        done = true;
    }
};

// Sends one request of a kind to the bounded path and returns the error it ended with.
using Send = std::function<std::shared_ptr<Error>()>;

// The handler writes to locals by reference, so the function waits for it before returning. A null
// result means that the request ended without an error.
std::shared_ptr<Error> sendGet() {
    auto request = std::make_shared<QVGetBaseRequest>();
    request->urlHeader = server().baseURL() + kBoundedPath;
    bool done = false;
    std::shared_ptr<Error> error;
    request->startRequest([&](const std::any&, std::shared_ptr<Error> failure) {
        error = std::move(failure);
        done = true;
    });
    EXPECT_TRUE(api_test::runMainLoopUntil([&] { return done; }));
    return error;
}

std::shared_ptr<Error> sendPost() {
    auto request = std::make_shared<QVPostBaseRequest>();
    request->urlHeader = server().baseURL() + kBoundedPath;
    bool done = false;
    std::shared_ptr<Error> error;
    request->startRequest([&](const std::any&, std::shared_ptr<Error> failure) {
        error = std::move(failure);
        done = true;
    });
    EXPECT_TRUE(api_test::runMainLoopUntil([&] { return done; }));
    return error;
}

std::shared_ptr<Error> sendTyped() {
    auto request = std::make_shared<QVRequestWithResponse<BoundReply>>();
    bool done = false;
    std::shared_ptr<Error> error;
    // Success and failure arrive through separate callbacks. Both set done, as otherwise one of
    // the two outcomes would leave the wait below to time out.
    request->requestCompleteWithResponse = [&](std::shared_ptr<BoundReply>) { done = true; };
    request->errorProcesser = [&](std::shared_ptr<Error> failure) {
        error = std::move(failure);
        done = true;
    };
    request->startRequest("GET", std::nullopt, std::nullopt);
    EXPECT_TRUE(api_test::runMainLoopUntil([&] { return done; }));
    return error;
}

std::shared_ptr<Error> sendLegacy() {
    auto request = std::make_shared<BoundedLegacyRequest>();
    request->urlHead = server().baseURL() + kBoundedPath;
    request->startRequest();
    // The local shared pointer keeps the request alive while its flag is polled and its error is
    // read.
    EXPECT_TRUE(api_test::runMainLoopUntil([&] { return request->done; }));
    return request->error;
}

std::shared_ptr<Error> sendCommand() {
    auto command = std::make_shared<BoundedCommand>();
    // Unlike the other senders this one does not run the main loop. It blocks until the operation
    // has finished, so main() has already set the error when it is read.
    command->enqueueOperation();
    command->waitUntilFinished();
    return command->error;
}

TEST(ReplyBound, EveryRequestKindFailsAReplyLongerThanItsServiceSendsAsTooLong) {
    DevServer::Override plain;
    // 50,000,000 bytes sent without compression, so the size on the wire is the size that counts.
    plain.body = std::string(50 * 1000 * 1000, 'x');
    DevServer::Override bomb;
    // Inflates to 2^30 = 1,073,741,824 bytes from a far smaller body. A limit on the received
    // bytes alone could miss it, so the inflated length has to be bounded.
    bomb.body = testing_support::gzipBomb(std::uint64_t{1} << 30);
    bomb.headers.emplace_back("Content-Encoding", "gzip");
    // 3 << 20 is 3,145,728 letters, plus 11 characters of JSON around them. Together with the 5
    // MiB list, which has to fail, this places the app's bound between 3,145,739 and 5,242,891
    // bytes.
    DevServer::Override list;
    // A long list page that is still within the bound arrives whole.
    list.body = testing_support::gzip("{\"code\":\"" + std::string(3 << 20, 'a') + "\"}");
    list.headers.emplace_back("Content-Encoding", "gzip");
    DevServer::Override longList;
    // Past the app's own bound though within the platform's default one: only the app's bound ends it.
    longList.body = testing_support::gzip("{\"code\":\"" + std::string(5 << 20, 'a') + "\"}");
    longList.headers.emplace_back("Content-Encoding", "gzip");

    struct Kind {
        const char* name;
        Send send;
    };
    const Kind kinds[] = {{"GET base", sendGet},
                          {"POST base", sendPost},
                          {"typed request", sendTyped},
                          {"legacy request", sendLegacy},
                          {"command", sendCommand}};
    struct Body {
        const char* name;
        // Points at the overrides above, so the table holds no second copy of the 50 MB body.
        const DevServer::Override* reply;
        bool tooLong;
    };
    const Body bodies[] = {{"50 MB", &plain, true},
                           {"gzip bomb", &bomb, true},
                           {"3 MiB list", &list, false},
                           {"5 MiB list", &longList, true}};
    // Runs five kinds against four bodies, 20 requests in all. The trace names the pair in a
    // failure message, as the checks themselves are the same for each.
    for (const auto& kind : kinds) {
        for (const auto& body : bodies) {
            SCOPED_TRACE(std::string(kind.name) + ", " + body.name);
            server().clearOverrides();
            server().setOverride(kBoundedPath, *body.reply);
            auto error = kind.send();
            if (body.tooLong) {
                // Has to end the test when there is no error, because the next check dereferences
                // it.
                ASSERT_NE(error, nullptr);
                EXPECT_TRUE(error->is(URLErrorDomain, URLErrorDataLengthExceedsMaximum))
                    << error->description();
            } else {
                // The message is evaluated only when the check fails, which is when the error is
                // not null, so dereferencing it here is fine on success.
                EXPECT_EQ(error, nullptr) << error->description();
            }
        }
    }
    // Drops the last override so that later tests using this server get its normal answers.
    server().clearOverrides();
}

}  // namespace
