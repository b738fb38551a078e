/*
 * Checks that the download queue restores its items from the store, picks a new item's status from
 * the network, finds episodes by album and episode id together, and tells automatic pauses from
 * manual ones. The queue, the network status and the cellular setting are shared by the whole
 * process, so the fixture resets them around the tests and opens the store before a test uses the
 * queue. Tests hand bare items to addItem or place them in allItems themselves, then compare the
 * item in memory with its stored record.
 */
#include "Scenes/Download/QVDownloadController.h"

#include <gtest/gtest.h>

#include "App/API/Models/DownloadItem.h"
#include "App/GlobalSingleton.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/net/Reachability.h"
#include "tests/support/TestSupport.h"

namespace {

// The shared queue over a store file in a fresh home; emptied again afterwards.
class DownloadQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        queue().allItems.clear();
        queue().currentItem.reset();
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    }
    // The cellular setting goes back to false here because the network cases switch it on and
    // SetUp does not touch it. The queue lets go of its items before cleanUp closes the store that
    // holds their records.
    void TearDown() override {
        queue().allItems.clear();
        queue().currentItem.reset();
        CoreDataStack::cleanUp();
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
        DownLoadConfig::defaultConfig().setAllowDownload3G(false);
    }
    static QVDownloadController& queue() { return QVDownloadController::shared(); }
    // The item has no record and is in no queue yet; a test either passes it to addItem or does
    // both steps by hand.
    static QVDownloadItemPtr episode(const std::string& aid, const std::string& vid) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = aid;
        item->vid = vid;
        return item;
    }
    // Closes the store and opens the file again, as a new process would.
    static void reopen() {
        CoreDataStack::cleanUp();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        // allItems still holds the old objects at this point, so loadFromDB has to replace them:
        // appending would give four items where the test expects two.
        queue().loadFromDB();
    }

    // As a fixture member it is built before SetUp opens the store and destroyed after TearDown
    // has closed it.
    testing_support::TempHome home_;
};

TEST_F(DownloadQueue, ItemsComeBackFromTheStoreFileWithTheirFields) {
    auto item = episode("a1", "v2");
    item->atitle = "Album";
    item->vtitle = "Episode 2";
    item->vimage = "http://127.0.0.1/v2.jpg";
    item->order = "2";
    item->source = "orvu";
    item->label = "电视剧";
    item->cid = 3;
    item->exspectResolution = QVResolution::High;
    queue().addItem(item);
    auto done = episode("a1", "v1");
    done->status = QVDownloadItemStatus::Finished;
    done->destinationPath = "/data/downloads/a1_v1";
    done->fileType = QVDownloadItemType::M3U8;
    done->downloadResolution = QVResolution::Super;
    done->finishTime = 1700000000;
    // Pushing straight into allItems bypasses addItem, which would choose the status itself. The
    // record must therefore be created by hand before saveToDB writes the fields.
    queue().allItems.push_back(done);
    ASSERT_TRUE(done->createRecord());
    done->saveToDB();
    queue().setViedoWatched("a1", "v1");

    reopen();
    ASSERT_EQ(queue().allItems.size(), 2u);
    const auto& first = *queue().allItems[0];
    EXPECT_EQ(first.aid, "a1");
    EXPECT_EQ(first.vid, "v2");
    EXPECT_EQ(first.atitle, "Album");
    EXPECT_EQ(first.vtitle, "Episode 2");
    EXPECT_EQ(first.vimage, "http://127.0.0.1/v2.jpg");
    EXPECT_EQ(first.order, "2");
    EXPECT_EQ(first.source, "orvu");
    EXPECT_EQ(first.label, "电视剧");
    EXPECT_EQ(first.cid, 3);
    EXPECT_EQ(first.exspectResolution, QVResolution::High);
    EXPECT_FALSE(first.downloadResolution);
    EXPECT_EQ(first.status, QVDownloadItemStatus::Prepare);
    EXPECT_FALSE(first.watchFlag);
    const auto& second = *queue().allItems[1];
    EXPECT_EQ(second.status, QVDownloadItemStatus::Finished);
    EXPECT_EQ(second.destinationPath, "/data/downloads/a1_v1");
    EXPECT_EQ(second.fileType, QVDownloadItemType::M3U8);
    EXPECT_EQ(second.downloadResolution, QVResolution::Super);
    EXPECT_EQ(second.finishTime, 1700000000);
    EXPECT_TRUE(second.watchFlag);
}

TEST_F(DownloadQueue, AddingStartsOneWhereDownloadsMayRunAndPausesElsewhere) {
    struct Case {
        long network;
        bool cellularAllowed;
        QVDownloadItemStatus first, second;
        bool autoPaused;
    };
    // Wi-Fi, or cellular with permission, makes the first item current (Prepare) and leaves the
    // second waiting (Unstart). Cellular without permission pauses both, and so does no network,
    // even with the cellular setting on.
    for (const auto& c : std::vector<Case>{
             {ReachableViaWiFi, false, QVDownloadItemStatus::Prepare, QVDownloadItemStatus::Unstart, false},
             {ReachableViaWWAN, false, QVDownloadItemStatus::Paused, QVDownloadItemStatus::Paused, true},
             {ReachableViaWWAN, true, QVDownloadItemStatus::Prepare, QVDownloadItemStatus::Unstart, false},
             {NotReachable, true, QVDownloadItemStatus::Paused, QVDownloadItemStatus::Paused, true}}) {
        queue().allItems.clear();
        queue().currentItem.reset();
        GlobalSingleton::shared()->setNetworkStatusValue(c.network);
        DownLoadConfig::defaultConfig().setAllowDownload3G(c.cellularAllowed);
        auto first = episode("a" + std::to_string(c.network), "v1");
        auto second = episode("a" + std::to_string(c.network), "v2");
        queue().addItem(first);
        queue().addItem(second);
        EXPECT_EQ(first->status, c.first) << c.network;
        EXPECT_EQ(second->status, c.second) << c.network;
        EXPECT_EQ(first->autoPauseFlag, c.autoPaused) << c.network;
        EXPECT_EQ(queue().currentItem == first, !c.autoPaused) << c.network;
        ASSERT_TRUE(second->record());
        EXPECT_EQ(second->record()->status(), static_cast<std::int64_t>(c.second)) << "saved";
    }
}

TEST_F(DownloadQueue, InQueueInAnyStatusOfThatAlbumOnly) {
    auto finished = episode("a1", "v1");
    finished->status = QVDownloadItemStatus::Finished;
    auto failed = episode("a1", "v2");
    failed->status = QVDownloadItemStatus::Failured;
    queue().allItems = {finished, failed};
    EXPECT_TRUE(queue().videoInQueue("a1", "v1"));
    EXPECT_TRUE(queue().videoInQueue("a1", "v2"));
    EXPECT_FALSE(queue().videoInQueue("a2", "v1"));
    EXPECT_FALSE(queue().videoInQueue("a1", "v3"));
}

TEST_F(DownloadQueue, NetworkLossPausesAndWiFiResumesOnlyTheAutoPaused) {
    auto running = episode("a1", "v1");
    auto waiting = episode("a1", "v2");
    auto userPaused = episode("a1", "v3");
    queue().addItem(running);
    queue().addItem(waiting);
    queue().addItem(userPaused);
    // A pause by hand leaves the item Paused just as stopAll does; what differs is autoPauseFlag,
    // which resumeAutoPauseItems goes by. The item was waiting, so the current download stays as
    // it was.
    userPaused->cancelDownload();
    ASSERT_EQ(queue().currentItem, running);

    queue().stopAll(true);
    EXPECT_FALSE(queue().currentItem);
    for (const auto& item : {running, waiting}) {
        EXPECT_EQ(item->status, QVDownloadItemStatus::Paused);
        EXPECT_TRUE(item->autoPauseFlag);
    }
    ASSERT_TRUE(running->record());
    // Paused is stored as the number 3, so renumbering the status values would change the meaning
    // of existing store files.
    EXPECT_EQ(running->record()->status(), 3) << "the pause is stored";

    // Resuming keeps queue order: the first auto-paused item becomes current and the next one
    // waits behind it.
    queue().resumeAutoPauseItems();
    EXPECT_EQ(queue().currentItem, running);
    EXPECT_EQ(running->status, QVDownloadItemStatus::Prepare);
    EXPECT_EQ(waiting->status, QVDownloadItemStatus::Unstart);
    EXPECT_EQ(userPaused->status, QVDownloadItemStatus::Paused);
}

}  // namespace
