/*
 * Drives the reservation reminders end to end: a simulated wall clock and run loop, the SQLite
 * store of OrderItem rows, and the banner strip shared through QVMessageHUD. The tests set the
 * clock first, because the expected delays are counted from it, then store reservations through
 * the controller or straight through the Core Data context. Advancing the main run loop lets the
 * reminder timer fire, takeBanner reports what is on screen, and a query of the store shows which
 * rows count as reminded. Tapping the strip leads on to the live page, whose stream source is the
 * controller's streamController.
 */
#include "Scenes/Live/QVOrderController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/API/Models/OrderItem.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Feed/QVMessageHUD.h"
#include "Scenes/Live/QVLivePage.h"
#include "Scenes/Live/QVLiveStreamController.h"
#include "Scenes/Live/QVOrderItem.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/Live/LiveTestSupport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

class Reminders : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        live_test::startLiveWorld(window_, navigation_);
    }
    void TearDown() override { live_test::endLiveWorld(window_); }

    // Shows whether a banner is on screen now and takes it down, counting it.
    bool takeBanner() {
        // The strip can exist while attached to no view, so having a superview is what counts as
        // showing. It stays attached here, which is why tests call hideMessage before they expect
        // no banner.
        auto strip = QVMessageHUD::shared().strip();
        if (!strip || !strip->superview()) {
            return false;
        }
        ++banners_;
        lastText_ = QVMessageHUD::shared().label()->text();
        return true;
    }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> navigation_;
    // These two change only when takeBanner finds a strip, so after a failed take lastText_ still
    // holds the previous banner's words.
    int banners_ = 0;
    std::string lastText_;
};

TEST_F(Reminders, AReservationForEightIsRemindedOnceAtOneMinuteBeforeAndItsBannerOpensIt) {
    live_test::setWallClock("2026-03-01 19:00:00");
    auto item = live_test::programme("p20", "2026-03-01 20:00:00", "晚间新闻");
    ASSERT_TRUE(QVOrderController::shared()->reserve(item));
    EXPECT_EQ(item->status, 6);
    EXPECT_EQ(live_test::sqlite("SELECT id || ':' || reminded FROM OrderItem"), "p20:0\n");

    // From 19:00 to 20:00 is 3600 s, and the minute of lead leaves 3540: silence after 3539 s, the
    // banner one second later.
    RunLoop::main().advance(3539);
    EXPECT_FALSE(takeBanner());
    RunLoop::main().advance(1);
    ASSERT_TRUE(takeBanner());
    EXPECT_EQ(lastText_, "直播中: 晚间新闻");
    EXPECT_EQ(live_test::sqlite("SELECT id || ':' || reminded FROM OrderItem"), "p20:1\n");

    ASSERT_TRUE(UITouchInjector::tap(QVMessageHUD::shared().strip()));
    auto page = std::dynamic_pointer_cast<QVLivePageViewController>(navigation_->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QVOrderController::shared()->playItem->id, "p20");
    EXPECT_EQ(page->title(), "晚间新闻");
    EXPECT_TRUE(page->playerConfig && page->playerConfig->isLive);
    EXPECT_EQ(page->delegate.lock(), QVOrderController::shared()->streamController);

    QVMessageHUD::shared().hideMessage();
    // Five hours run well past the 20:00 start, so a repeat at the start itself or later would
    // show up here.
    for (int hour = 0; hour < 5; ++hour) {
        RunLoop::main().advance(3600);
        EXPECT_FALSE(takeBanner());
    }
    EXPECT_EQ(banners_, 1);
    EXPECT_EQ(QVOrderController::shared()->remindTimer, nullptr);
}

TEST_F(Reminders, OneProgrammeIsNeverRemindedTwiceEvenWhenStoredTwice) {
    live_test::setWallClock("2026-03-01 19:00:00");
    auto item = live_test::programme("p21", "2026-03-01 19:30:00", "球赛");
    QVOrderItem order{"p21", R"({"id":"p21","beginTime":"2026-03-01 19:30:00","title":"球赛"})"};
    ASSERT_TRUE(order.addToDB());
    // A second reservation of a stored id is refused, from the screens' road and the record's alike.
    EXPECT_FALSE(order.addToDB());
    // For an id already stored, reserve still reports true and sets status 6, but adds no row,
    // while addToDB answers false.
    EXPECT_TRUE(QVOrderController::shared()->reserve(item));
    EXPECT_EQ(item->status, 6);
    EXPECT_EQ(live_test::sqlite("SELECT count(*) FROM OrderItem"), "1\n");

    // A store an older build left with the id twice: both rows count as reminded after one banner.
    auto context = CoreDataStack::defaultContext();
    // Creating the row through the context goes round addToDB and its refusal of a stored id.
    auto twin = context->create<OrderItem>();
    twin->setLiveItem(*item);
    ASSERT_TRUE(context->saveAndWait());
    // Arms the timer from the store as it now stands, with both rows in it.
    QVOrderController::shared()->scheduleRemind(QVOrderController::shared()->nextRemindItem());
    // The reminder is due at 19:29, which is 29 * 60 = 1740 s after 19:00.
    RunLoop::main().advance(1740);
    ASSERT_TRUE(takeBanner());
    QVMessageHUD::shared().hideMessage();
    RunLoop::main().advance(600);
    EXPECT_FALSE(takeBanner());
    EXPECT_EQ(live_test::sqlite("SELECT group_concat(reminded) FROM OrderItem"), "1,1\n");
}

TEST_F(Reminders, PastReservationsFollowEveryTenSecondsEarliestFirstAndCancellingRearms) {
    live_test::setWallClock("2026-03-01 19:00:00");
    auto context = CoreDataStack::defaultContext();
    // Inserted as b, a, c so that insertion order cannot pass for time order: a began at 17:00, b
    // at 18:00, and c lies ahead.
    for (auto [id, begin] : {std::pair{"b", "2026-03-01 18:00:00"}, std::pair{"a", "2026-03-01 17:00:00"},
                             std::pair{"c", "2026-03-01 21:00:00"}}) {
        context->create<OrderItem>()->setLiveItem(*live_test::programme(id, begin, std::string("节目") + id));
    }
    ASSERT_TRUE(context->saveAndWait());
    auto controller = QVOrderController::shared();
    // An overdue reservation waits ten seconds instead of firing at once, so a shows at 19:00:10
    // and b at 19:00:20.
    RunLoop::main().advance(10);
    ASSERT_TRUE(takeBanner());
    EXPECT_EQ(lastText_, "直播中: 节目a");
    QVMessageHUD::shared().hideMessage();
    RunLoop::main().advance(10);
    ASSERT_TRUE(takeBanner());
    EXPECT_EQ(lastText_, "直播中: 节目b");
    QVMessageHUD::shared().hideMessage();
    ASSERT_NE(controller->remindItem, nullptr);
    EXPECT_EQ(controller->remindItem->id, "c");

    // Cancelling an id that is not stored changes nothing stored; cancelling the armed one disarms.
    controller->cancelOrders({live_test::programme("zz", "", "")});
    EXPECT_EQ(live_test::sqlite("SELECT count(*) FROM OrderItem"), "3\n");
    ASSERT_NE(controller->remindTimer, nullptr);
    // Held in a local because its status is read after the cancel, when remindItem need not point
    // to it any more.
    auto armed = controller->remindItem;
    controller->cancelOrders({armed});
    EXPECT_EQ(armed->status, 1);
    // Rows a and b are still stored but already reminded, so nothing is left to arm a timer for.
    EXPECT_EQ(controller->remindTimer, nullptr);
    EXPECT_EQ(live_test::sqlite("SELECT group_concat(id) FROM (SELECT id FROM OrderItem ORDER BY id)"),
              "a,b\n");
}

TEST_F(Reminders, ABannerOverALivePageClosesItAndOpensTheProgrammeFromTheScreenBeneath) {
    live_test::setWallClock("2026-03-01 19:00:00");
    auto watching = openLivePage(navigation_, live_test::programme("w", "", "正在看"), "正在看", {}, nullptr);
    RunLoop::main().advance(1);
    ASSERT_EQ(navigation_->presentedViewController(), watching);
    ASSERT_TRUE(
        QVOrderController::shared()->reserve(live_test::programme("p7", "2026-03-01 19:05:00", "七点")));
    // 19:05 less the minute of lead is 19:04, 240 s after the clock was set; the second spent
    // opening the first page falls within the same wait.
    RunLoop::main().advance(240);
    ASSERT_TRUE(takeBanner());
    ASSERT_EQ(QVMessageHUD::shared().strip()->superview(), watching->view());

    ASSERT_TRUE(UITouchInjector::tap(QVMessageHUD::shared().strip()));
    RunLoop::main().advance(1);
    auto opened = std::dynamic_pointer_cast<QVLivePageViewController>(navigation_->presentedViewController());
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, watching);
    EXPECT_EQ(QVOrderController::shared()->playItem->id, "p7");
    // The exit of the old page does not take the new page's stream source with it.
    ASSERT_NE(QVOrderController::shared()->streamController, nullptr);
    EXPECT_EQ(opened->delegate.lock(), QVOrderController::shared()->streamController);
}

TEST_F(Reminders, NoBannerOverThePlayerScreenButTheReservationCountsAsReminded) {
    // This class shares nothing with the player screen but the name it returns, so the banner is
    // held back by className and not by C++ type.
    class PlayerLike : public UIViewController {
      public:
        std::string className() const override { return "QVPlayerViewController"; }
    };
    navigation_->pushViewController(std::make_shared<PlayerLike>(), false);
    live_test::setWallClock("2026-03-01 19:00:00");
    // The start is 30 s away, so the moment one minute before it has already passed and the
    // ten-second delay applies.
    ASSERT_TRUE(QVOrderController::shared()->reserve(live_test::programme("p9", "2026-03-01 19:00:30", "x")));
    RunLoop::main().advance(10);
    EXPECT_FALSE(takeBanner());
    EXPECT_EQ(live_test::sqlite("SELECT reminded FROM OrderItem"), "1\n");
}

}  // namespace
