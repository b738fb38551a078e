// The play-history store on a real SQLite file: one row per album or stand-alone video, found by whole ids,
// owned by the user who made it.
#include <gtest/gtest.h>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "platform/coredata/CoreDataStack.h"

namespace {

// Runs the play-history controller against an SQLite store and checks both what it reads back and
// how many rows lie underneath. storeRecord builds the input: an empty album id makes a
// stand-alone video, any other id an album, with the videos in the order given. storeLogIn
// switches the user in mid-test, so one store can be looked at through different owners. The
// controller answers for the current user, while the context returns rows whoever owns them, which
// is how a test tells a hidden record from a deleted one. The fixture starts each test logged out
// with an emptied store.
std::shared_ptr<QVHistoryItem> storeRecord(const std::string& albumId, std::vector<std::string> videoIds,
                                           std::int64_t playEpisode = 1) {
    auto item = std::make_shared<QVHistoryItem>();
    item->id = albumId;
    item->contentType = albumId.empty() ? QVHistoryItemContentType::Video : QVHistoryItemContentType::Album;
    item->playEpisode = playEpisode;
    for (const auto& id : videoIds) {
        auto video = std::make_shared<QVPlayableItem>();
        video->id = id;
        item->videos.push_back(video);
    }
    return item;
}

// The token is derived from the id (user 3 gets "t3"), so no two users in a test share one.
void storeLogIn(std::int64_t userId) {
    auto user = std::make_shared<QVUserinfoModel>();
    user->userId = userId;
    user->token = "t" + std::to_string(userId);
    GlobalSingleton::setupUserinfo(user);
}

class HistoryStoreTest : public ::testing::Test {
  protected:
    // Logging out comes first, so no user left by an earlier test can own the new records. The
    // store has a fixed name and may already hold rows, so it is emptied and the deletion saved
    // before the test adds anything.
    void SetUp() override {
        GlobalSingleton::setupUserinfo(nullptr);
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("HistoryStore.sqlite"));
        context = CoreDataStack::defaultContext();
        context->truncateAll<HistoryItem>();
        context->saveAndWait();
        history = QVHistoryController1::shared();
    }
    // The user is global and outlives the fixture, so it is cleared here for whichever test runs
    // next.
    void TearDown() override {
        GlobalSingleton::setupUserinfo(nullptr);
        CoreDataStack::cleanUp();
    }
    std::size_t rowCount() { return context->findAll<HistoryItem>().size(); }

    std::shared_ptr<ManagedObjectContext> context;
    std::shared_ptr<QVHistoryController1> history;
};

TEST_F(HistoryStoreTest, EmptyStoreHasNoRecords) {
    EXPECT_TRUE(history->allHistoryItems().empty());
    // The argument is an identity, the video id and the album id joined by an underscore: video v1
    // in album a1.
    EXPECT_FALSE(history->historyItemWith("v1_a1"));
}

TEST_F(HistoryStoreTest, ReAddingAnAlbumKeepsOneRowAndInheritsMissingPictureAndTitle) {
    auto first = storeRecord("88", {"v1"});
    first->image = "http://img/88.jpg";
    first->title = "长歌";
    history->addItemsToDB({first});
    // This record has no picture or title, so the ones checked below can only come from the row
    // stored first. The episode does come from the newer record: 1 becomes 2.
    auto second = storeRecord("88", {"v1", "v2"}, 2);
    history->addItemsToDB({second});
    ASSERT_EQ(rowCount(), 1u);
    auto stored = history->allHistoryItems();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->playEpisode, 2);
    EXPECT_EQ(stored[0]->image, "http://img/88.jpg");
    EXPECT_EQ(stored[0]->title, "长歌");

    // Video v3 was not stored before, yet the row is found, because an album is matched by its
    // album id alone. The new picture replaces the old one, while the title passes on a second
    // time.
    auto third = storeRecord("88", {"v3"});
    third->image = "http://img/new.jpg";
    history->addItemsToDB({third});
    stored = history->allHistoryItems();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->image, "http://img/new.jpg");
    EXPECT_EQ(stored[0]->title, "长歌");
}

TEST_F(HistoryStoreTest, IdsAreMatchedWhole) {
    // The ids are chosen as prefixes: "12" begins "123" and "v1" begins "v12". A lookup that
    // matched part of an id would find a row in the two cases expected to fail.
    history->addItemsToDB({storeRecord("123", {"v9"}), storeRecord("", {"v12"})});
    EXPECT_FALSE(history->dbHistoryObject("v9", "12"));
    EXPECT_TRUE(history->dbHistoryObject("v9", "123"));
    EXPECT_FALSE(history->dbHistoryObject("v1", ""));
    EXPECT_TRUE(history->dbHistoryObject("v12", ""));
    // A stand-alone video that an album also holds is a record of its own.
    history->addItemsToDB({storeRecord("", {"v9"})});
    EXPECT_EQ(rowCount(), 3u);
    // Video v9 now exists twice, and the text after the underscore decides: "v9_123" names the
    // album's record, "v9_" the stand-alone one. A stand-alone video is also found without the
    // underscore, as "v12" shows.
    ASSERT_TRUE(history->historyItemWith("v9_123"));
    ASSERT_TRUE(history->historyItemWith("v9_"));
    EXPECT_EQ(history->historyItemWith("v9_")->id, "");
    ASSERT_TRUE(history->historyItemWith("v12"));
}

TEST_F(HistoryStoreTest, IdentitiesWithUnderscoresInTheirIdsAreFound) {
    // Both records have the identity "v_2_a_1": cut after v_2 it means album a_1, cut after v_2_a
    // it means album 1. The lookup has to settle on a_1, the longer album id.
    history->addItemsToDB({storeRecord("a_1", {"v_2"}), storeRecord("1", {"v_2_a"})});
    auto album = history->historyItemWith("v_2_a_1");
    ASSERT_TRUE(album);
    EXPECT_EQ(album->id, "a_1");
    // With "_x" added, the possible album parts are 2_a_1_x, a_1_x, 1_x and x. None of them is
    // stored, so nothing may be found.
    auto other = history->historyItemWith("v_2_a_1_x");
    EXPECT_FALSE(other);
    // Another episode of a stored album still finds the album's record.
    auto byAlbum = history->historyItemWith("v_9_a_1");
    // Here the album part can be 9_a_1, a_1 or 1. The last two are both stored, and again the
    // longer one is expected.
    ASSERT_TRUE(byAlbum);
    EXPECT_EQ(byAlbum->id, "a_1");
    history->addItemsToDB({storeRecord("", {"x_y"})});
    // The closing underscore leaves the album part empty, so the underscore inside x_y stays part
    // of the video id.
    auto single = history->historyItemWith("x_y_");
    ASSERT_TRUE(single);
    EXPECT_EQ(historyVideoId(*single), "x_y");
}

// Ids that are not UTF-8 (the JSON of a row holds them with U+FFFD) still find their row: re-adding keeps
// one row, the record read back finds it as well, and removing it leaves none.
TEST_F(HistoryStoreTest, IdsThatAreNotUTF8FindTheirRow) {
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so neither id can pass through JSON
    // unchanged.
    const std::string album = "a\xff";
    const std::string single = "v\xfe";
    history->addItemsToDB({storeRecord(album, {"v1"}), storeRecord("", {single})});
    EXPECT_TRUE(history->dbHistoryObject("v1", album));
    EXPECT_TRUE(history->dbHistoryObject(single, ""));
    ASSERT_TRUE(history->historyItemWith(single + "_"));
    history->addItemsToDB({storeRecord(album, {"v2"}), storeRecord("", {single})});
    EXPECT_EQ(rowCount(), 2u);
    auto readBack = history->allHistoryItems();
    ASSERT_EQ(readBack.size(), 2u);
    history->removeItemsFromDB(readBack);
    EXPECT_EQ(rowCount(), 0u);
}

TEST_F(HistoryStoreTest, RemoveDeletesOnlyStoredRecords) {
    history->addItemsToDB({storeRecord("1", {"v1"}), storeRecord("2", {"v2"})});
    // Album 1 goes although the video differs, since its album id is enough. Album 7 was not
    // stored and the last record has no id at all; both must be passed over without touching album
    // 2.
    history->removeItemsFromDB({storeRecord("1", {"other"}), storeRecord("7", {"v7"}), storeRecord("", {})});
    auto left = history->allHistoryItems();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->id, "2");
    // Removal has to save by itself: nothing may be left pending in the context.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(HistoryStoreTest, RecordsOfAnotherUserAreNeitherSeenNorReplaced) {
    storeLogIn(1);
    history->addItemsToDB({storeRecord("5", {"v5"})});
    storeLogIn(2);
    EXPECT_TRUE(history->allHistoryItems().empty());
    EXPECT_FALSE(history->historyItemWith("v5_5"));
    // The album id is the same as user 1's, but the owner is part of the match, so this makes a
    // second row instead of replacing the first.
    history->addItemsToDB({storeRecord("5", {"v6"})});
    EXPECT_EQ(rowCount(), 2u);
    ASSERT_EQ(history->allHistoryItems().size(), 1u);
    EXPECT_EQ(historyVideoId(*history->allHistoryItems()[0]), "v6");
    // Going back to user 1 shows v5 again, which proves that user 2's write did not reach that
    // row.
    storeLogIn(1);
    ASSERT_EQ(history->allHistoryItems().size(), 1u);
    EXPECT_EQ(historyVideoId(*history->allHistoryItems()[0]), "v5");
}

TEST_F(HistoryStoreTest, RecordsMadeLoggedOutAreTakenOverByTheUser) {
    history->addItemsToDB({storeRecord("5", {"v5"})});
    storeLogIn(3);
    // A row stored while nobody was logged in is visible to the user who logs in next. Adding the
    // album again then makes it that user's own row, so the count stays at one.
    ASSERT_EQ(history->allHistoryItems().size(), 1u);
    history->addItemsToDB({storeRecord("5", {"v6"})});
    EXPECT_EQ(rowCount(), 1u);
    EXPECT_EQ(context->findAll<HistoryItem>().front()->ownerID(), "3");
}

}  // namespace
