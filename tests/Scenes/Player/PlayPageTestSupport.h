#pragma once
// A play page shown as the root of a window on the phone stand-in (375 x 667 at the scale a test asks for),
// the main loop on its manual clock, and a detail album the page can hold without any request.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "App/GlobalSingleton.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace play_page_test {

class PlayPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRect{0, 0, 375, 667});
        UIScreen::mainScreen().setScale(2);
        MobClick::reset();
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    }
    void TearDown() override {
        if (window) {
            window->setHidden(true);
        }
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        page.reset();
        window.reset();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
        // A turn with no window shown leaves the screen as it was.
        UIScreen::mainScreen().setBounds(CGRect{0, 0, 375, 667});
        UIScreen::mainScreen().setScale(2);
    }

    // The page shown in a portrait window, at its half size.
    void show(double scale = 2) {
        UIScreen::mainScreen().setScale(scale);
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        page = std::make_shared<QVPlayerViewController>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // An album of `episodes` episodes "g1" ... titled "第n集" as the page keeps it (pages in `unloaded` as
    // empty slots, in `failed` as "error" slots), episode `current` playing.
    void holdAlbum(long episodes, std::int64_t category, long current = 1,
                   const std::set<long>& unloaded = {}, const std::set<long>& failed = {}) {
        QVDetailsParameterData data;
        data.gaid = "album";
        data.cid = category;
        page->parameterData = data;
        page->detailsModel = detail_test::makeAlbum(episodes, category, unloaded, failed);
        page->midArray.clear();
        for (const auto& video : page->detailsModel->videos) {
            page->midArray.push_back(video->gvid);
        }
        page->mockData.assign(static_cast<std::size_t>(episodes) + 1, false);
        page->curIndex = current;
        page->mockData[static_cast<std::size_t>(current)] = true;
    }

    static void pass(double seconds) { RunLoop::main().advance(seconds); }

    static bool sawEvent(const std::string& id) {
        for (const auto& record : MobClick::state().records) {
            if (record.kind == "event" && record.name == id) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVPlayerViewController> page;
};

}  // namespace play_page_test
