#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Sandbox.h"
#include "tests/tracker/TrackerFixture.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgProc.h"
#include "tracker/MsgSender.h"
#include "tracker/UnsentStore.h"

namespace tracker_test {
namespace {

namespace fs = std::filesystem;

msg::EventRequest numberedRequest(int n) {
    msg::EventRequest event;
    event.set_current_time(static_cast<uint64_t>(1000 + n));
    event.set_app_id("app");
    event.set_event_id("e" + std::to_string(n));
    return event;
}

orlis::EventMsg* numberedEvent(int n, int pri = 1, int ext = 2) {
    return new orlis::EventMsg(numberedRequest(n), ext, pri);
}

std::vector<std::string> eventIds(const std::vector<Frame>& frames) {
    std::vector<std::string> ids;
    for (const auto& frame : frames) {
        msg::EventRequest event;
        ids.push_back(event.ParseFromString(frame.payload) ? event.event_id() : "?");
    }
    return ids;
}

size_t storedCount() {
    return orlis::UnsentStore::all().size();
}

using MsgProcTest = TrackerFixture;

// An event holder that counts its deletions.
class CountedEvent : public orlis::EventMsg {
  public:
    CountedEvent(int n, std::atomic<int>& deleted)
        : orlis::EventMsg(numberedRequest(n), 2, 1), deleted_(deleted) {}
    ~CountedEvent() override { ++deleted_; }

  private:
    std::atomic<int>& deleted_;
};

// Delivered holders are deleted away from the sends, but none outlives the queue running empty.
TEST_F(MsgProcTest, DeliveredHoldersAreDeletedOnceTheQueueRunsEmpty) {
    collector_->start();
    std::atomic<int> deleted{0};
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    for (int n = 0; n < 5; ++n) {
        proc.putInQueue(new CountedEvent(n, deleted));
    }
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 5 && proc.idle(); }));
    EXPECT_EQ(deleted.load(), 5);
}

TEST_F(MsgProcTest, CollectorDownStoresAndTheStoreGoesOutInOrderWhenItIsBack) {
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    for (int n = 0; n < 6; ++n) {
        proc.putInQueue(numberedEvent(n));
    }
    ASSERT_TRUE(testing_support::pollUntil([&] { return storedCount() == 6 && proc.idle(); }));
    EXPECT_TRUE(logged("server connection error"));
    EXPECT_EQ(collector_->frameCount(), 0u);

    collector_->start();
    proc.procMsg();
    ASSERT_TRUE(
        testing_support::pollUntil([&] { return collector_->frameCount() == 6 && storedCount() == 0; }));
    EXPECT_EQ(eventIds(collector_->frames()), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4", "e5"}));
}

TEST_F(MsgProcTest, NoNetworkStoresWithoutTryingAndCellularHoldsWifiOnlyMessages) {
    nwStatus_ = -1;
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.putInQueue(numberedEvent(1));
    ASSERT_TRUE(testing_support::pollUntil([&] { return storedCount() == 1 && proc.idle(); }));
    EXPECT_EQ(collector_->connections(), 0);

    nwStatus_ = 0;
    proc.putInQueue(numberedEvent(2, 1));
    proc.putInQueue(numberedEvent(3, 0));
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 1 && proc.idle(); }));
    EXPECT_TRUE(logged("procQue err nwstatus:0,msgpri:1"));
    EXPECT_EQ(eventIds(collector_->frames()), std::vector<std::string>{"e3"});
    EXPECT_EQ(storedCount(), 2u);

    nwStatus_ = 1;
    proc.procMsg();
    ASSERT_TRUE(
        testing_support::pollUntil([&] { return collector_->frameCount() == 3 && storedCount() == 0; }));
}

TEST_F(MsgProcTest, AMessageStoredAfterAPassFoundTheStoreEmptyGoesOutWithTheNextReport) {
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.putInQueue(numberedEvent(1));
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 1 && proc.idle(); }));

    nwStatus_ = 0;
    proc.putInQueue(numberedEvent(2, 1));
    ASSERT_TRUE(testing_support::pollUntil([&] { return storedCount() == 1 && proc.idle(); }));

    // No return of the network is announced: only the pass of the next report can find the stored one.
    nwStatus_ = 1;
    proc.putInQueue(numberedEvent(3));
    ASSERT_TRUE(
        testing_support::pollUntil([&] { return collector_->frameCount() == 3 && storedCount() == 0; }));
    auto ids = eventIds(collector_->frames());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e2", "e3"}));
}

TEST_F(MsgProcTest, FailedSaveKeepsTheMessageInMemoryAndSavesItLater) {
    nwStatus_ = -1;
    // A file where the store's folder should be: nothing can be written under it.
    std::string root = orlis::UnsentStore::root();
    testing_support::writeFile(root, "in the way");
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.putInQueue(numberedEvent(7));
    ASSERT_TRUE(testing_support::pollUntil([&] { return proc.unsavedCount() == 1 && proc.idle(); }));
    EXPECT_TRUE(logged("kept in memory"));

    fs::remove(root);
    proc.putInQueue(numberedEvent(8));
    ASSERT_TRUE(testing_support::pollUntil([&] { return storedCount() == 2 && proc.idle(); }));
    EXPECT_EQ(proc.unsavedCount(), 0u);
}

TEST_F(MsgProcTest, StoreKeepsItsBoundByRemovingTheOldestAndSaysSo) {
    nwStatus_ = -1;
    // Settings are read while the processor runs, so each bound gets a processor of its own.
    setenv("PALVUE_TRACKER_STORE_MAX_FILES", "3", 1);
    {
        orlis::MsgProc proc([this] { return nwStatus_.load(); });
        for (int n = 0; n < 5; ++n) {
            proc.putInQueue(numberedEvent(n));
        }
        ASSERT_TRUE(testing_support::pollUntil([&] { return proc.idle() && proc.queuedCount() == 0; }));
    }
    EXPECT_EQ(storedCount(), 3u);
    EXPECT_TRUE(logged("store full, removed oldest"));

    setenv("PALVUE_TRACKER_STORE_MAX_FILES", "100", 1);
    setenv("PALVUE_TRACKER_STORE_MAX_BYTES", "40", 1);
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.putInQueue(numberedEvent(5));
    ASSERT_TRUE(testing_support::pollUntil([&] { return proc.idle() && proc.queuedCount() == 0; }));
    int64_t bytes = 0;
    for (const auto& file : orlis::UnsentStore::all()) {
        bytes += file.bytes;
    }
    EXPECT_LE(bytes, 40);

    nwStatus_ = 1;
    collector_->start();
    proc.procMsg();
    ASSERT_TRUE(testing_support::pollUntil([&] { return storedCount() == 0 && proc.idle(); }));
    auto ids = eventIds(collector_->frames());
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), "e5");
}

// What the store holds after a resend pass: stored messages of priorities and extensions 0 to 2 go out once
// each with the extension of their folder; messages of priority 2 or of other extensions stay, and so does
// a file larger than a frame, kept aside unread; damaged files, leftovers and what holds no message go; the
// store of earlier builds under the caches folder moves in, and whatever of it cannot move stays there.
TEST_F(MsgProcTest, StoredMessagesGoOutOnceWithTheirExtOrStay) {
    std::string root = orlis::UnsentStore::root();
    std::string legacy = orlis::UnsentStore::legacyRoot();
    auto put = [](const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        testing_support::writeFile(path, bytes);
    };
    auto serialized = [](int n) {
        std::string bytes;
        std::unique_ptr<orlis::EventMsg> holder(numberedEvent(n));
        holder->request().SerializeToString(&bytes);
        return bytes;
    };
    put(root + "/Bogus/1/2/100", serialized(0));
    put(root + "/EventRequest/1/abc/100", serialized(0));
    put(root + "/EventRequest/1/2/notanumber", serialized(0));
    put(root + "/EventRequest/1/2/.part-100", serialized(0));
    put(root + "/EventRequest/1/2/101", serialized(1).substr(0, 4));
    put(root + "/EventRequest/1/2/104", std::string(30000, 'x'));
    put(root + "/EventRequest/1/2/102", serialized(2));
    put(root + "/EventRequest/1/0/105", serialized(5));
    const std::vector<std::string> staying{root + "/EventRequest/2/2/100", root + "/EventRequest/1/-1/106",
                                           root + "/EventRequest/1/300/107"};
    for (const auto& path : staying) {
        put(path, serialized(9));
    }
    put(legacy + "/EventRequest/1/2/99", serialized(4));
    // A file where the folder of extension 1 would go: the legacy message for it cannot move.
    put(root + "/EventRequest/1/1", "in the way");
    put(legacy + "/EventRequest/1/1/98", serialized(8));

    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.procMsg();
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 3 && proc.idle(); }));
    // A second pass finds nothing more to send.
    proc.procMsg();
    ASSERT_TRUE(testing_support::pollUntil([&] { return proc.idle(); }));
    auto frames = collector_->frames();
    EXPECT_EQ(eventIds(frames), (std::vector<std::string>{"e5", "e4", "e2"}));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].ext, 0);
    EXPECT_EQ(frames[1].ext, 2);
    EXPECT_EQ(frames[2].ext, 2);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            left.push_back(entry.path().string());
        }
    }
    std::sort(left.begin(), left.end());
    auto expected = staying;
    expected.push_back(root + "/EventRequest/1/2/104.large");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::exists(legacy + "/EventRequest/1/1/98")) << "the message that could not move";
    EXPECT_FALSE(fs::exists(legacy + "/EventRequest/1/2/99"));
}

// A stored message of 19,990 bytes: with a send time its frame would pass 20,000 bytes. It is kept, said
// so, and does not hold back the stored messages after it.
TEST_F(MsgProcTest, AMessageThatWouldOutgrowTheFrameIsKeptNotDropped) {
    msg::EventRequest big;
    big.set_current_time(2000);
    big.set_app_id("app");
    big.set_event_id("big");
    auto* blob = big.add_props();
    blob->set_key("blob");
    blob->set_value(std::string(19990 - big.ByteSizeLong() - 8, 'b'));
    while (big.ByteSizeLong() < 19990) {
        blob->mutable_value()->push_back('b');
    }
    ASSERT_EQ(big.ByteSizeLong(), 19990u);
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.putInQueue(new orlis::EventMsg(big, 2, 1));
    ASSERT_TRUE(testing_support::pollUntil([&] { return storedCount() == 1 && proc.idle(); }));
    EXPECT_TRUE(logged("exceeds the frame, kept"));
    proc.putInQueue(numberedEvent(3));
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 1 && proc.idle(); }));
    proc.procMsg();
    ASSERT_TRUE(testing_support::pollUntil([&] { return proc.idle(); }));
    EXPECT_EQ(eventIds(collector_->frames()), std::vector<std::string>{"e3"});
    ASSERT_EQ(storedCount(), 1u);
    msg::EventRequest kept;
    ASSERT_TRUE(kept.ParseFromString(testing_support::readFile(orlis::UnsentStore::all()[0].path)));
    EXPECT_EQ(kept.ByteSizeLong(), 19990u) << "kept as it was, without send times";
}

// An event whose payload, with one send time added as an attempt adds it, takes exactly `bytes`.
msg::EventRequest eventTakingWithASendTime(size_t bytes) {
    msg::EventRequest event = numberedRequest(9);
    auto* blob = event.add_props();
    blob->set_key("blob");
    auto* sendTime = event.add_props();
    sendTime->set_key("send_time");
    sendTime->set_value(std::to_string(orlis::nowMs()));
    while (event.ByteSizeLong() < bytes) {
        event.mutable_props(0)->mutable_value()->push_back('b');
    }
    event.mutable_props()->RemoveLast();
    return event;
}

// At the frame's margin (19,993 payload bytes, send time included) a message goes; one that no attempt
// can send any more, since each attempt only adds a send time, is kept aside in the store instead of
// being tried again on every later pass.
TEST_F(MsgProcTest, AtTheFramesMarginAMessageGoesOrIsKeptAsideForGood) {
    struct Case {
        const char* name;
        size_t withASendTime;
        Collector::Mode mode;
        size_t frames;
        bool kept;
    };
    const Case cases[] = {
        {"fits with its send time", 19993, Collector::Mode::Ack, 1, false},
        {"a byte over with its send time", 19994, Collector::Mode::Ack, 0, true},
        {"unacknowledged, then over with a second send time", 19993, Collector::Mode::Nack, 1, true},
    };
    auto attemptsRefused = [this] {
        std::lock_guard<std::mutex> lock(logLock_);
        return std::count_if(log_.begin(), log_.end(), [](const std::string& line) {
            return line.find("exceeds the frame") != line.npos;
        });
    };
    collector_->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        collector_->setMode(c.mode);
        const size_t framesBefore = collector_->frameCount();
        orlis::MsgProc proc([this] { return nwStatus_.load(); });
        proc.putInQueue(new orlis::EventMsg(eventTakingWithASendTime(c.withASendTime), 2, 1));
        ASSERT_TRUE(testing_support::pollUntil([&] {
            if (!proc.idle()) {
                return false;
            }
            if (proc.retryCount() == 0) {
                return true;
            }
            proc.procMsg();
            return false;
        }));
        EXPECT_EQ(collector_->frameCount() - framesBefore, c.frames);
        auto stored = orlis::UnsentStore::all();
        ASSERT_EQ(stored.size(), c.kept ? 1u : 0u);
        if (!c.kept) {
            continue;
        }
        // The first pass over the store sets it aside; later passes leave it alone.
        ASSERT_TRUE(testing_support::pollUntil([&] {
            if (!proc.idle()) {
                return false;
            }
            if (orlis::UnsentStore::all()[0].tooLarge) {
                return true;
            }
            proc.procMsg();
            return false;
        }));
        const auto refused = attemptsRefused();
        for (int pass = 0; pass < 3; ++pass) {
            proc.procMsg();
            ASSERT_TRUE(testing_support::pollUntil([&] { return proc.idle(); }));
        }
        EXPECT_EQ(attemptsRefused(), refused) << "tried again";
        EXPECT_EQ(collector_->frameCount() - framesBefore, c.frames);
        stored = orlis::UnsentStore::all();
        ASSERT_EQ(stored.size(), 1u);
        msg::EventRequest kept;
        ASSERT_TRUE(kept.ParseFromString(testing_support::readFile(stored[0].path)));
        EXPECT_EQ(kept.props_size(), c.mode == Collector::Mode::Nack ? 2 : 1)
            << "as the last attempt left it";
        fs::remove(stored[0].path);
    }
}

// A stored file no larger than a frame is read and its message tried (here it outgrows the frame with its
// send time and is set aside after the attempt); a file one byte larger is set aside unread.
TEST_F(MsgProcTest, AStoredFileAsLargeAsAFrameIsReadAndOneByteMoreIsSetAsideUnread) {
    const struct {
        size_t bytes;
        bool read;
    } cases[] = {{orlis::kFrameLimit, true}, {orlis::kFrameLimit + 1, false}};
    auto attempts = [this] {
        std::lock_guard<std::mutex> lock(logLock_);
        return std::count_if(log_.begin(), log_.end(), [](const std::string& line) {
            return line.find("exceeds the frame") != line.npos;
        });
    };
    collector_->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        msg::EventRequest event = numberedRequest(7);
        auto* blob = event.add_props();
        blob->set_key("blob");
        while (event.ByteSizeLong() < c.bytes) {
            blob->mutable_value()->push_back('b');
        }
        ASSERT_EQ(event.ByteSizeLong(), c.bytes);
        std::string bytes;
        ASSERT_TRUE(event.SerializeToString(&bytes));
        const std::string dir = orlis::UnsentStore::folder(2, 1, 2);
        fs::create_directories(dir);
        const std::string path = dir + "/100";
        testing_support::writeFile(path, bytes);
        const auto before = attempts();
        orlis::MsgProc proc([this] { return nwStatus_.load(); });
        proc.procMsg();
        ASSERT_TRUE(testing_support::pollUntil([&] {
            auto stored = orlis::UnsentStore::all();
            return proc.idle() && stored.size() == 1 && stored[0].tooLarge;
        }));
        EXPECT_EQ(attempts() - before, c.read ? 1 : 0);
        EXPECT_EQ(collector_->frameCount(), 0u);
        const auto stored = orlis::UnsentStore::all();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(testing_support::readFile(stored[0].path), bytes) << "kept as it was";
        fs::remove(stored[0].path);
    }
}

TEST_F(MsgProcTest, ListingTheStoreLeavesASaveInProgressAlone) {
    // A listing may run on any thread while a save writes its temporary file under the store's lock.
    std::string dir = orlis::UnsentStore::folder(2, 1, 2);
    fs::create_directories(dir);
    std::string saving = dir + "/.part-200";
    testing_support::writeFile(saving, "half");
    testing_support::writeFile(dir + "/201", "whole");
    auto files = orlis::UnsentStore::all();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0].path).filename(), "201");
    EXPECT_TRUE(fs::exists(saving));
    EXPECT_EQ(orlis::UnsentStore::removeUnknown(), 1);
    EXPECT_FALSE(fs::exists(saving));
    EXPECT_TRUE(fs::exists(dir + "/201"));
}

TEST_F(MsgProcTest, UnacknowledgedMessageIsRetriedTwiceThenDropped) {
    collector_->setMode(Collector::Mode::Nack);
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    proc.putInQueue(numberedEvent(1));
    // Each pass retries once; ask for passes until the third failed acknowledgement drops the message.
    ASSERT_TRUE(testing_support::pollUntil([&] {
        if (!proc.idle()) {
            return false;
        }
        if (logged("procRcvErr:delete msg")) {
            return true;
        }
        proc.procMsg();
        return false;
    }));
    EXPECT_TRUE(logged("receive error,time:2"));
    EXPECT_EQ(proc.retryCount(), 0u);
    EXPECT_EQ(storedCount(), 0u);
    EXPECT_EQ(collector_->frameCount(), 3u);
}

// A processor that goes away with messages queued ends the attempt in hand and sends none of the others.
TEST_F(MsgProcTest, ProcessorGoingAwayLeavesTheRestOfTheQueue) {
    // Long enough that the processor is gone before the attempt in hand ends.
    setenv("PALVUE_TRACKER_IO_TIMEOUT_MS", "1000", 1);
    collector_->setMode(Collector::Mode::Silent);
    collector_->start();
    {
        orlis::MsgProc proc([this] { return nwStatus_.load(); });
        for (int n = 0; n < 20; ++n) {
            proc.putInQueue(numberedEvent(n));
        }
        ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->connections() == 1; }));
    }
    EXPECT_EQ(collector_->connections(), 1);
}

// A collector that accepts and never reads: whatever the app reports, what the tracker holds in memory
// stays bounded; the rest waits in the bounded store.
TEST_F(MsgProcTest, CollectorThatNeverReadsDoesNotGrowMemory) {
    setenv("PALVUE_TRACKER_IO_TIMEOUT_MS", "50", 1);
    // A small store: every save lists it to keep the bound, which a loaded machine makes slow.
    setenv("PALVUE_TRACKER_STORE_MAX_FILES", "50", 1);
    collector_->setMode(Collector::Mode::Silent);
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    size_t largest = 0;
    for (int n = 0; n < 2500; ++n) {
        proc.putInQueue(numberedEvent(n));
        largest = std::max(largest, proc.queuedCount());
    }
    EXPECT_LE(largest, orlis::MsgProc::kMaxQueued);
    ASSERT_TRUE(
        testing_support::pollUntil([&] { return proc.queuedCount() == 0; }, std::chrono::seconds(240)));
    EXPECT_LE(proc.retryCount(), orlis::MsgProc::kMaxRetries);
    EXPECT_LE(storedCount(), 50u);
    EXPECT_TRUE(logged("queue full, dropped the oldest"));
}

}  // namespace
}  // namespace tracker_test
