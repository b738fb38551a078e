// The hosting stage on a real steady timer: records come back when due, in due order, and its release
// rule can keep one longer.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "source/rtmfpstack/include/hostinghandler.h"
#include "tests/support/TestSupport.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;

namespace {

// Collects the released records: the manager behind a hosting stage.
struct DueRecords : handler_t::handler_core<handler_t::policies::out_terminal> {
    explicit DueRecords(cache_queue<delay_hosting>& q) {
        input.bind(
            q,
            [this](delay_hosting* d) {
                keys.push_back(d->key);
                return 1;
            },
            after_each());
    }
    handler_t::stage_input<delay_hosting> input;
    std::vector<uint32_t> keys;
};

struct Hosting {
    explicit Hosting(std::function<void(delay_hosting&)> rule)
        : stage(io, std::move(rule)), due(hosted.pool()), manager(due) {
        stage.bind_input(hosted);
        handler_t::wire(stage.released, due, manager.input);
    }
    void host(uint32_t key, int32_t delay) {
        delay_hosting* d = hosted.request();
        d->key = key;
        d->delay = delay;
        hosted.push(d);
        stage.input.process_all();
    }
    // Runs the I/O service until `n` records came back, or nothing more happens for a minute. An
    // expired timer only marks the stage: the stage hands on what is due when its owner runs it, and
    // arms the timer again for what is left (the service, out of work meanwhile, is restarted).
    void awaitReleased(size_t n) {
        while (manager.keys.size() < n) {
            io.restart();
            if (io.run_one_for(std::chrono::seconds(60)) == 0)
                return;
            stage.run_due();
        }
    }
    boost::asio::io_context io;
    cache_queue<delay_hosting> hosted;
    hosting_handler_t stage;
    cache_queue<delay_hosting> due;
    DueRecords manager;
};

}  // namespace

TEST(RtmfpHosting, RecordsComeBackInDueOrder) {
    int rules = 0;
    Hosting h([&](delay_hosting&) { ++rules; });
    // Due times far apart: a busy machine pausing the test between two of these calls does not reorder them.
    h.host(400, 400);
    h.host(200, 200);
    h.host(5, 5);
    h.host(1, -3);  // logged and hosted as 5 ms
    EXPECT_EQ(h.stage.hosted(), 4u);
    h.awaitReleased(4);
    EXPECT_EQ(std::set<uint32_t>(h.manager.keys.begin(), h.manager.keys.begin() + 2),
              (std::set<uint32_t>{1, 5}));
    EXPECT_EQ(h.manager.keys[2], 200u);
    EXPECT_EQ(h.manager.keys[3], 400u);
    EXPECT_EQ(rules, 4);
    EXPECT_EQ(h.stage.hosted(), 0u);
    EXPECT_EQ(h.hosted.pool().free_count(), 4u);
}

TEST(RtmfpHosting, TheReleaseRuleCanHostARecordAgain) {
    std::vector<uint32_t> ruled;
    Hosting h([&](delay_hosting& d) {
        ruled.push_back(d.key);
        // The first time key 7 falls due it still has 30 ms to go.
        if (d.key == 7 && ruled.size() == 1)
            d.delay = 30;
    });
    h.host(7, 5);
    h.host(8, 20);
    h.awaitReleased(2);
    EXPECT_EQ(h.manager.keys, (std::vector<uint32_t>{8, 7}));
    EXPECT_EQ(ruled, (std::vector<uint32_t>{7, 8, 7}));
}

TEST(RtmfpHosting, ExitGivesEveryHostedRecordBack) {
    Hosting h([](delay_hosting&) {});
    h.host(1, 60000);
    h.host(2, 50);
    h.stage.exit();
    EXPECT_EQ(h.stage.hosted(), 0u);
    EXPECT_EQ(h.hosted.pool().free_count(), 2u);
    // The timer is stopped: the service has nothing left to run and nothing comes back.
    h.io.run();
    EXPECT_TRUE(h.manager.keys.empty());
}

// Two timers fall due in one turn of the service; the first one's work takes the second back (armed
// again, cancelled, or gone with its stage), and the second's callback, already queued, must not run.
TEST(RtmfpHosting, ATimerTakenBackAfterItFellDueDoesNotFire) {
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<hosting_timer>&)> takeBack;
    } cases[] = {
        {"armed again", [](auto& timer) { timer->arm(60000, [] { FAIL() << "armed again fired"; }); }},
        {"cancelled", [](auto& timer) { timer->cancel(); }},
        {"destroyed", [](auto& timer) { timer.reset(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boost::asio::io_context io;
        hosting_timer first(io);
        auto second = std::make_unique<hosting_timer>(io);
        std::vector<int> fired;
        first.arm(1, [&] {
            fired.push_back(1);
            c.takeBack(second);
        });
        second->arm(2, [&] { fired.push_back(2); });
        // Both expire before the service looks at its timers, so both callbacks are queued in one turn,
        // the earlier one first.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        ASSERT_TRUE(testing_support::pollUntil([due] { return std::chrono::steady_clock::now() > due; }));
        while (fired.empty() && io.run_one_for(std::chrono::seconds(60)) > 0) {
        }
        // Runs what else that turn queued.
        io.poll();
        EXPECT_EQ(fired, std::vector<int>{1});
    }
}
