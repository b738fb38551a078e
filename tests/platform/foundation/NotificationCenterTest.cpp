/*
 * Tests who hears a posted notification, in which order and on which thread. Each test makes its
 * own center, so registrations can't leak from one to another. Posting calls the blocks before it
 * returns, in the order they were registered, which is why the tests can compare results straight
 * after a post. Several tests change the registrations from inside a block to settle what that
 * means for the post under way and for the next one.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NotificationCenterTest, DeliversByNameAndSenderWithUserInfo) {
    NotificationCenter center;
    auto sender = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    std::vector<std::string> heard;
    center.addObserverForName("changed", {}, [&](const Notification& note) {
        heard.push_back("any:" +
                        (note.userInfo().is_null() ? "-" : note.userInfo().at("k").get<std::string>()));
    });
    // Hears only posts whose sender is this very object, so the first post, from the other one,
    // passes it by.
    center.addObserverForName("changed", sender, [&](const Notification& note) {
        EXPECT_EQ(note.objectAs<int>(), sender);
        heard.push_back("sender");
    });
    center.addObserverForName("", {},
                              [&](const Notification& note) { heard.push_back("all:" + note.name()); });

    center.postNotificationName("changed", other, nlohmann::json{{"k", "v"}});
    center.postNotificationName("changed", sender);
    center.postNotificationName("unrelated");
    // The first post gives "any:v" and "all:changed". The second carries no user info, hence
    // "any:-", and also reaches the sender's observer. The third has a different name, so only the
    // last observer hears it.
    EXPECT_EQ(heard, (std::vector<std::string>{"any:v", "all:changed", "any:-", "sender", "all:changed",
                                               "all:unrelated"}));
}

TEST(NotificationCenterTest, ObserverRemovingItselfDuringDeliveryIsNotCalledAgain) {
    NotificationCenter center;
    int selfRemoving = 0;
    int later = 0;
    // The block captures the token by reference, because it is assigned only when registration
    // returns. Nothing may be posted before that.
    NotificationCenter::Token token = center.addObserverForName("tick", {}, [&](const Notification&) {
        ++selfRemoving;
        center.removeObserver(token);
    });
    center.addObserverForName("tick", {}, [&](const Notification&) { ++later; });
    center.postNotificationName("tick");
    center.postNotificationName("tick");
    EXPECT_EQ(selfRemoving, 1);
    // Removal in the middle of a delivery must not make the observers after it miss their turn.
    EXPECT_EQ(later, 2);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenterTest, ObserverRemovedByAnEarlierOneInTheSamePostIsSkipped) {
    NotificationCenter center;
    int observer = 0;
    bool secondCalled = false;
    // Registered first and so called first: it removes the next observer while the same post is
    // still being delivered.
    center.addObserverForName("go", {}, [&](const Notification&) { center.removeObserver(&observer); });
    center.addObserver(&observer, "go", {}, [&](const Notification&) { secondCalled = true; });
    bool addedDuringPostCalled = false;
    center.addObserverForName("go", {}, [&](const Notification&) {
        // Takes part from the next post on; the first post must not reach it.
        center.addObserverForName("go", {}, [&](const Notification&) { addedDuringPostCalled = true; });
    });
    center.postNotificationName("go");
    EXPECT_FALSE(secondCalled);
    EXPECT_FALSE(addedDuringPostCalled);
    center.postNotificationName("go");
    EXPECT_TRUE(addedDuringPostCalled);
}

TEST(NotificationCenterTest, RemoveByObserverAndNameLeavesItsOtherNames) {
    NotificationCenter center;
    int observer = 0;
    std::vector<std::string> heard;
    for (const char* name : {"a", "b"}) {
        // One observer address is registered under two names, so it can be removed for one name or
        // for all.
        center.addObserver(&observer, name, {},
                           [&](const Notification& note) { heard.push_back(note.name()); });
    }
    // Only the registration for "a" goes. The removal without a name further down takes the
    // remaining one.
    center.removeObserver(&observer, "a");
    center.postNotificationName("a");
    center.postNotificationName("b");
    EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
    center.removeObserver(&observer);
    center.postNotificationName("b");
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, WeakObserverLapsesWhenDestroyed) {
    NotificationCenter center;
    int calls = 0;
    auto observer = std::make_shared<int>(0);
    // Registered through a weak pointer, so the center doesn't keep the observer alive.
    center.addObserver(std::weak_ptr<void>(observer), "n", {}, [&](const Notification&) { ++calls; });
    center.postNotificationName("n");
    observer.reset();
    center.postNotificationName("n");
    EXPECT_EQ(calls, 1);
    // The lapsed registration is no longer counted, although nobody removed it.
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, DeliversOnThePostingThread) {
    NotificationCenter center;
    std::thread::id deliveredOn;
    center.addObserverForName("bg", {},
                              [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id postedOn;
    std::thread poster([&] {
        postedOn = std::this_thread::get_id();
        center.postNotificationName("bg");
    });
    // Joining before the comparison makes both ids visible to this thread, so they need no lock.
    poster.join();
    EXPECT_EQ(deliveredOn, postedOn);
}

}  // namespace
