#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/View/ImageLoader.h"
#include "platform/foundation/RunLoop.h"
#include "tests/App/ImageTestServer.h"
#include "tests/platform/uikit/AllocationWatch.h"

namespace {

struct Answer {
    UIImagePtr image;
    std::string url;
};

// Where a completion writes its answer. The completion owns a share of it: one that comes after its test
// stopped waiting (a slow decode) writes there, never into a stack frame that has gone.
using AnswerSlot = std::shared_ptr<std::optional<Answer>>;

ImageLoader::Completion answerInto(const AnswerSlot& slot) {
    return [slot](UIImagePtr image, const std::string& address) { *slot = Answer{image, address}; };
}

// Asks the loader and runs the main loop until the completion has run.
std::optional<Answer> load(ImageLoader& loader, const std::string& url) {
    const auto answer = std::make_shared<std::optional<Answer>>();
    loader.imageForUrl(url, answerInto(answer));
    RunLoop::main().runUntil([answer] { return answer->has_value(); }, 10);
    return *answer;
}

}  // namespace

TEST(ImageLoader, FetchesOnceWhileTheBytesStayCached) {
    ImageTestServer server;
    auto loader = std::make_shared<ImageLoader>();
    std::string url = server.url("/png/40x30");
    for (int round = 0; round < 2; ++round) {
        auto answer = load(*loader, url);
        ASSERT_TRUE(answer) << round;
        ASSERT_TRUE(answer->image) << round;
        EXPECT_EQ(answer->image->size(), (CGSize{40, 30}));
        EXPECT_EQ(answer->url, url);
    }
    EXPECT_EQ(server.requestCount("/png/40x30"), 1);
    EXPECT_EQ(*loader->cache.objectForKey(url), ImageTestServer::pngBytes(40, 30));
}

TEST(ImageLoader, ABodyThatIsNoPictureIsCachedAndGivesNoImage) {
    ImageTestServer server;
    auto loader = std::make_shared<ImageLoader>();
    for (const char* path : {"/text", "/missing"}) {
        std::string url = server.url(path);
        for (int round = 0; round < 2; ++round) {
            auto answer = load(*loader, url);
            ASSERT_TRUE(answer) << path;
            EXPECT_FALSE(answer->image) << path;
            EXPECT_EQ(answer->url, url);
        }
        EXPECT_EQ(server.requestCount(path), 1) << path;
    }
}

TEST(ImageLoader, ANetworkErrorIsNotCachedSoTheNextCallTriesAgain) {
    std::string url;
    {
        ImageTestServer gone;
        url = gone.url("/png/10x10");
    }
    auto loader = std::make_shared<ImageLoader>();
    auto answer = load(*loader, url);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->image);
    EXPECT_EQ(answer->url, url);
    EXPECT_FALSE(loader->cache.objectForKey(url));
}

TEST(ImageLoader, AnInvalidAddressAnswersNoImageOnTheMainLoopLater) {
    auto loader = std::make_shared<ImageLoader>();
    const auto answer = std::make_shared<std::optional<Answer>>();
    const std::string url = "not an address";
    loader->imageForUrl(url, answerInto(answer));
    EXPECT_FALSE(*answer) << "the completion must wait for the main loop";
    RunLoop::main().runUntil([answer] { return answer->has_value(); }, 5);
    ASSERT_TRUE(*answer);
    EXPECT_FALSE((*answer)->image);
    EXPECT_EQ((*answer)->url, url);
}

TEST(ImageLoader, CallsFromOtherThreadsAnswerOnTheMainLoop) {
    ImageTestServer server;
    auto loader = std::make_shared<ImageLoader>();
    std::string url = server.url("/png/12x8");
    RunLoop::main().bindToCurrentThread();
    // The first call goes to the network, the second is answered from the cache; both from a worker.
    for (int round = 0; round < 2; ++round) {
        const auto answer = std::make_shared<std::optional<Answer>>();
        const auto onMain = std::make_shared<bool>(false);
        std::thread worker([&] {
            loader->imageForUrl(url, [answer, onMain](UIImagePtr image, const std::string& address) {
                *onMain = RunLoop::main().isCurrentThread();
                *answer = Answer{image, address};
            });
        });
        worker.join();
        RunLoop::main().runUntil([answer] { return answer->has_value(); }, 10);
        ASSERT_TRUE(*answer) << round;
        EXPECT_TRUE(*onMain) << round;
        ASSERT_TRUE((*answer)->image) << round;
        EXPECT_EQ((*answer)->image->size(), (CGSize{12, 8}));
    }
    EXPECT_EQ(server.requestCount("/png/12x8"), 1);
}

TEST(ImageLoader, APictureClaimingTooManyPixelsGivesNoImageWithoutAllocatingThem) {
    ImageTestServer server;
    auto loader = std::make_shared<ImageLoader>();
    for (const char* path : {"/declared/png/20000x20000", "/declared/jpeg/20000x20000"}) {
        std::string url = server.url(path);
        AllocationWatch watch;
        auto answer = load(*loader, url);
        ASSERT_TRUE(answer) << path;
        EXPECT_FALSE(answer->image) << path;
        EXPECT_EQ(answer->url, url);
        // The bitmap the header asks for is 1.6 GB; loading a reply takes a few kilobytes at a time.
        if (watch.watching())
            EXPECT_LT(watch.largest(), 16u << 20) << path;
        EXPECT_TRUE(loader->cache.objectForKey(url)) << path << ": the reply is kept like any other";
    }
    auto normal = load(*loader, server.url("/picture/jpeg/40x30"));
    ASSERT_TRUE(normal && normal->image);
    EXPECT_EQ(normal->image->size(), (CGSize{40, 30}));
    EXPECT_TRUE(normal->image->hasPixels());
}

TEST(ImageLoader, PicturesAreReadOffTheMainThread) {
    ImageTestServer server;
    auto loader = std::make_shared<ImageLoader>();
    RunLoop::main().bindToCurrentThread();
    const std::size_t bitmapBytes = 600 * 600 * 4;
    // The first answer is downloaded, the second read from the cached bytes.
    for (int round = 0; round < 2; ++round) {
        AllocationWatch watch(bitmapBytes);
        auto answer = load(*loader, server.url("/picture/png/600x600"));
        ASSERT_TRUE(answer && answer->image) << round;
        EXPECT_EQ(answer->image->pixelWidth(), 600) << round;
        EXPECT_TRUE(answer->image->hasPixels()) << round;
        if (watch.watching()) {
            EXPECT_GE(watch.largest(), bitmapBytes) << round << ": the bitmap was made while watched";
            EXPECT_EQ(watch.largeOnThread(), 0u) << round << ": no bitmap was made on the main thread";
        }
    }
    EXPECT_EQ(server.requestCount("/picture/png/600x600"), 1);
}

TEST(ImageLoader, SharedLoaderIsOneInstance) {
    EXPECT_EQ(ImageLoader::sharedLoader(), ImageLoader::sharedLoader());
}
