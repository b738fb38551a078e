/*
 * Runs WebImageLoader against a local ImageTestServer and checks what callers, image views, the
 * memory cache and the disk folder get to see. Answers from the network come back through the main
 * run loop, so a test starts a load and then turns the loop until a captured variable changes.
 * Closing the server's gate holds replies back, which keeps a download in flight while its state
 * is checked. The server's request counts tell an answer from the network apart from one out of a
 * cache.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/View/WebImageLoader.h"
#include "platform/crypto/MD5.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "tests/App/ImageTestServer.h"
#include "tests/platform/uikit/AllocationWatch.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the main loop in short slices, so conditions that change off the loop (on the server) are seen too.
bool runUntil(const std::function<bool()>& done) {
    // The condition is asked before each slice, so one that already holds returns without turning
    // the loop. 2000 slices of 0.005 s come to about ten seconds, after which a load that never
    // answers fails its test instead of hanging it.
    for (int slice = 0; slice < 2000 && !done(); ++slice) {
        RunLoop::main().runFor(0.005);
    }
    // Asked once more, since the loop also ends when the slices run out.
    return done();
}

}  // namespace

TEST(WebImageLoader, RunsAtMostTheAllowedNumberOfDownloadsAtOnce) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    loader->setMaxConcurrentDownloads(2);
    // Closed before the first load, so that no reply can finish and let a third download start
    // before the counts are read.
    server.closeGate();
    std::vector<UIImagePtr> images(5);
    for (int i = 0; i < 5; ++i) {
        // The widths run from 10 to 14, one per request, so a picture handed to the wrong callback
        // shows up by its size.
        std::string path = "/png/" + std::to_string(10 + i) + "x10";
        loader->loadImageWithURL(server.url(path), [&images, i](UIImagePtr image, std::shared_ptr<Error>,
                                                                bool) { images[i] = image; });
    }
    // Once the server holds two requests, the other three of the five must be waiting in the
    // loader. A total of 2 on the server shows that none of those three went out early.
    ASSERT_TRUE(runUntil([&server] { return server.inFlight() == 2; }));
    EXPECT_EQ(loader->runningDownloadCount(), 2u);
    EXPECT_EQ(loader->waitingDownloadCount(), 3u);
    EXPECT_EQ(server.totalRequests(), 2);

    server.openGate();
    ASSERT_TRUE(runUntil([&images] {
        return std::all_of(images.begin(), images.end(),
                           [](const UIImagePtr& image) { return image != nullptr; });
    }));
    // The highest count over the whole run, so the limit is also checked for the downloads that
    // started after the gate opened.
    EXPECT_EQ(server.maxInFlight(), 2);
    EXPECT_EQ(server.totalRequests(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(images[i]->size().width, 10 + i) << "each answer goes to its own request";
    }
}

TEST(WebImageLoader, AnswersFromTheMemoryCacheAtOnceWithoutADownload) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    std::string url = server.url("/png/20x20");
    UIImagePtr first;
    loader->loadImageWithURL(url, [&first](UIImagePtr image, std::shared_ptr<Error>, bool fromCache) {
        EXPECT_FALSE(fromCache);
        first = image;
    });
    ASSERT_TRUE(runUntil([&first] { return first != nullptr; }));

    UIImagePtr second;
    bool cached = false;
    auto token = loader->loadImageWithURL(url, [&](UIImagePtr image, std::shared_ptr<Error>, bool fromCache) {
        second = image;
        cached = fromCache;
    });
    // No loop turn lies between the call and these checks, so the callback has run before
    // loadImageWithURL returned. Such a load has nothing left to cancel and its token is 0.
    EXPECT_EQ(token, 0u);
    // Pointers are compared: the cache hands back the very object of the first load, not another
    // picture of the same size.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(cached);
    EXPECT_EQ(server.requestCount("/png/20x20"), 1);
}

TEST(WebImageLoader, FailuresAreReportedAndNotCached) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    std::shared_ptr<Error> error;
    // The server answers this path, but not with a picture. The callback gets a null image
    // together with the error, and the wait below relies on that error being set.
    loader->loadImageWithURL(server.url("/text"),
                             [&error](UIImagePtr image, std::shared_ptr<Error> failure, bool) {
                                 EXPECT_FALSE(image);
                                 error = failure;
                             });
    ASSERT_TRUE(runUntil([&error] { return error != nullptr; }));
    EXPECT_TRUE(error->is(WebImageErrorDomain, WebImageErrorNotAnImage));
    // The cache is keyed by the full URL string, so the lookup must use the same string as the
    // load.
    EXPECT_FALSE(loader->memoryCache.objectForKey(server.url("/text")));
}

TEST(WebImageLoader, AnImageViewShowsThePlaceholderUntilThePictureArrives) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    auto placeholder = UIImage::bitmap({5, 5}, 1);
    auto view = std::make_shared<UIImageView>();
    bool done = false;
    loader->setImageWithURL(view, server.url("/png/30x20"), placeholder,
                            [&done](UIImagePtr) { done = true; });
    // Checked before the loop turns: the placeholder is set within the call itself.
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(runUntil([&done] { return done; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (CGSize{30, 20}));

    // The flag is reused, so it must be false again before the second load. The view still shows
    // the 30 x 20 picture here, which the placeholder has to replace.
    done = false;
    loader->setImageWithURL(view, server.url("/text"), placeholder, [&done](UIImagePtr) { done = true; });
    ASSERT_TRUE(runUntil([&done] { return done; }));
    EXPECT_EQ(view->image(), placeholder) << "a failed load leaves the placeholder";

    // An empty URL with no placeholder clears the view within the call, so no wait is needed
    // before the check.
    loader->setImageWithURL(view, "", nullptr);
    EXPECT_FALSE(view->image());
}

TEST(WebImageLoader, ANewLoadForTheSameViewReplacesTheOldOne) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    auto view = std::make_shared<UIImageView>();
    server.closeGate();
    bool firstDone = false;
    loader->setImageWithURL(view, server.url("/png/11x11"), nullptr,
                            [&firstDone](UIImagePtr) { firstDone = true; });
    // The first request has to be at the server before the second call, otherwise the test would
    // not replace a load that is under way.
    ASSERT_TRUE(runUntil([&server] { return server.inFlight() == 1; }));
    bool secondDone = false;
    loader->setImageWithURL(view, server.url("/png/22x22"), nullptr,
                            [&secondDone](UIImagePtr) { secondDone = true; });
    server.openGate();
    ASSERT_TRUE(runUntil([&secondDone] { return secondDone; }));
    // Gives a late callback of the first load its chance to run. Without this the check that it
    // never ran could pass too early.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(firstDone);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (CGSize{22, 22}));
}

TEST(WebImageLoader, APictureClaimingTooManyPixelsLeavesThePlaceholderWithoutAllocatingThem) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    auto placeholder = UIImage::bitmap({5, 5}, 1);
    auto view = std::make_shared<UIImageView>();
    for (const char* path : {"/declared/png/20000x20000", "/declared/jpeg/20000x20000"}) {
        // A new watch for each path, so the largest block belongs to this format alone. The limit
        // below, 16u << 20, is 16777216 bytes, about a hundredth of the full bitmap.
        AllocationWatch watch;
        bool done = false;
        loader->setImageWithURL(view, server.url(path), placeholder, [&done](UIImagePtr) { done = true; });
        ASSERT_TRUE(runUntil([&done] { return done; })) << path;
        EXPECT_EQ(view->image(), placeholder) << path;
        // The bitmap the header asks for is 1.6 GB; loading a reply takes a few kilobytes at a time.
        if (watch.watching())
            EXPECT_LT(watch.largest(), 16u << 20) << path;

        // The image view's callback carries no error, so the same URL is loaded again directly to
        // learn why it failed.
        std::shared_ptr<Error> error;
        loader->loadImageWithURL(server.url(path), [&error](UIImagePtr, std::shared_ptr<Error> failure,
                                                            bool) { error = failure; });
        ASSERT_TRUE(runUntil([&error] { return error != nullptr; })) << path;
        EXPECT_TRUE(error->is(WebImageErrorDomain, WebImageErrorNotAnImage)) << path;
    }
    // The same loader and view then take a real picture, which shows that the two refusals left
    // both usable.
    bool done = false;
    loader->setImageWithURL(view, server.url("/picture/png/30x20"), placeholder,
                            [&done](UIImagePtr) { done = true; });
    ASSERT_TRUE(runUntil([&done] { return done; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (CGSize{30, 20}));
    EXPECT_TRUE(view->image()->hasPixels());
}

TEST(WebImageLoader, PicturesAreReadOffTheMainThread) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    // Makes the test's own thread the main thread, the one on which the watch must count no large
    // block.
    RunLoop::main().bindToCurrentThread();
    // 600 x 600 pixels of 4 bytes are 1440000 bytes. The watch takes this as its threshold, so
    // smaller blocks made on the main thread do not count.
    const std::size_t bitmapBytes = 600 * 600 * 4;
    AllocationWatch watch(bitmapBytes);
    auto view = std::make_shared<UIImageView>();
    bool done = false;
    loader->setImageWithURL(view, server.url("/picture/jpeg/600x600"), nullptr,
                            [&done](UIImagePtr) { done = true; });
    ASSERT_TRUE(runUntil([&done] { return done; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 600);
    EXPECT_TRUE(view->image()->hasPixels());
    if (watch.watching()) {
        // Without this check, a count of zero on the main thread could also mean that no bitmap
        // was seen at all.
        EXPECT_GE(watch.largest(), bitmapBytes) << "the bitmap was made while watched";
        EXPECT_EQ(watch.largeOnThread(), 0u) << "no bitmap was made on the main thread";
    }
}

TEST(WebImageLoader, ALoadCancelledWhileItsPictureIsReadNeverAnswers) {
    ImageTestServer server;
    auto loader = std::make_shared<WebImageLoader>();
    RunLoop::main().bindToCurrentThread();
    std::string url = server.url("/picture/png/64x64");
    bool answered = false;
    auto token = loader->loadImageWithURL(
        url, [&answered](UIImagePtr, std::shared_ptr<Error>, bool) { answered = true; });
    // The loop stops right after the download's completion, before the picture can have come back.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return loader->runningDownloadCount() == 0; }, 20));
    EXPECT_FALSE(answered) << "the picture is read after the download, off the main thread";
    // The cancel falls between the end of the download and the delivery of the picture, when there
    // is no running download left to stop.
    loader->cancel(token);
    // The cache entry is the sign that the reading is over. Only from then on does a missing
    // answer mean that the cancel held.
    ASSERT_TRUE(runUntil([&] { return loader->memoryCache.objectForKey(url).has_value(); }))
        << "the picture read all the same is kept";
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(answered);
}

TEST(WebImageLoader, ADownloadedPictureIsKeptOnDiskAndAnswersAfterTheMemoryLostIt) {
    // Declared first and therefore destroyed last, after the server and all loaders of this test.
    testing_support::TempHome home;
    ImageTestServer server;
    std::string url = server.url("/picture/png/30x20");
    // Waits for the callback, not for a picture, so a failed load returns null at once instead of
    // using up the whole wait.
    auto load = [&url](WebImageLoader& loader) {
        UIImagePtr answer;
        bool answered = false;
        loader.loadImageWithURL(url, [&](UIImagePtr image, std::shared_ptr<Error>, bool) {
            answer = image;
            answered = true;
        });
        EXPECT_TRUE(runUntil([&answered] { return answered; }));
        return answer;
    };
    auto first = std::make_shared<WebImageLoader>(true);
    ASSERT_TRUE(load(*first));
    // A stored picture is named by the MD5 of its URL in hex, with no extension.
    std::filesystem::path stored = first->diskDirectory() + "/" + MD5::hex(url);
    // The file may appear only after the answer. Going on without this wait, the next loader could
    // find no file and download again.
    ASSERT_TRUE(runUntil([&stored] { return std::filesystem::exists(stored); }));
    EXPECT_EQ(server.requestCount("/picture/png/30x20"), 1);

    // A loader with an empty memory, as after a relaunch, reads the folder rather than the network.
    auto relaunched = std::make_shared<WebImageLoader>(true);
    auto again = load(*relaunched);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), (CGSize{30, 20}));
    EXPECT_EQ(server.requestCount("/picture/png/30x20"), 1);

    // A stored file that no longer reads as a picture gives way to a download.
    std::ofstream(stored, std::ios::binary | std::ios::trunc) << "not a picture";
    // Another new loader, because one that has the picture in memory would never look at the
    // damaged file. The request count going from 1 to 2 proves the download.
    auto damaged = std::make_shared<WebImageLoader>(true);
    auto downloaded = load(*damaged);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->size(), (CGSize{30, 20}));
    EXPECT_EQ(server.requestCount("/picture/png/30x20"), 2);

    // A loader that keeps nothing on disk always downloads.
    auto memoryOnly = std::make_shared<WebImageLoader>();
    // The stored file may exist by now, but this loader has no folder to look in, so the third
    // request must reach the server.
    EXPECT_TRUE(memoryOnly->diskDirectory().empty());
    ASSERT_TRUE(load(*memoryOnly));
    EXPECT_EQ(server.requestCount("/picture/png/30x20"), 3);
}
