#include <gtest/gtest.h>

#include "App/API/Models/HistoryItem.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

// The next episode of an album held by the page, with the devserver's albums behind the pages it lacks and
// a real history store for the position kept when the album does not move on.
class PlayPageNextEpisode : public PlayPageTest {
  protected:
    void SetUp() override {
        PlayPageTest::SetUp();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("PlayPageNextEpisode.sqlite"));
        for (const auto& row : CoreDataStack::defaultContext()->findAll<HistoryItem>()) {
            CoreDataStack::defaultContext()->deleteObject(row);
        }
        detail_test::server().clearRequests();
    }
    void TearDown() override {
        PlayPageTest::TearDown();
        CoreDataStack::cleanUp();
    }

    // The page on display once its first network check has run (with no album yet it starts nothing).
    void showSettled() {
        show();
        RunLoop::main().runUntilIdle();
    }
    // The album `gaid` as the page holds it after its first `loaded` episodes came, episode `current`
    // playing.
    void holdLoaded(const std::string& gaid, long episodes, std::int64_t category, long loaded,
                    long current) {
        holdAlbum(episodes, category, current);
        page->parameterData->gaid = gaid;
        page->detailsModel->id = gaid;
        page->detailsModel->videos.resize(static_cast<std::size_t>(loaded));
        page->midArray.resize(static_cast<std::size_t>(loaded));
    }
    // The episode the history keeps for the album, 0 without a record.
    static std::int64_t storedEpisode(const std::string& gaid) {
        auto rows = HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), gaid);
        auto record = rows.empty() ? nullptr : rows.front()->history();
        return record ? record->playEpisode : 0;
    }
    static std::vector<std::string> detailIndexes() {
        std::vector<std::string> found;
        for (const auto& request : detail_test::server().requestsFor("/tovik/detail")) {
            found.push_back(detail_test::decodeQuery(request.query)["index"]);
        }
        return found;
    }
};

TEST_F(PlayPageNextEpisode, AlbumThatDoesNotMoveOnKeepsThePosition) {
    struct Case {
        const char* name;
        const char* gaid;
        std::int64_t category;
        long episodes;
        long current;
    };
    // Category 2 waits wherever it is; any album stops at its last episode once its last page is loaded.
    showSettled();
    for (const auto& c :
         {Case{"category 2", "orvu12", 2, 12, 3}, Case{"last episode", "orvu14", 5, 14, 14}}) {
        holdLoaded(c.gaid, c.episodes, c.category, c.episodes, c.current);
        std::string playing = page->commentVid;
        page->playNext();
        pass(1);
        EXPECT_EQ(page->curIndex, c.current) << c.name;
        EXPECT_EQ(page->commentVid, playing) << c.name << ": nothing else started";
        EXPECT_TRUE(detailIndexes().empty()) << c.name;
        EXPECT_EQ(storedEpisode(c.gaid), c.current) << c.name << ": the position is kept";
    }
}

TEST_F(PlayPageNextEpisode, EpisodeBeyondTheLoadedPagesLoadsItsPageAndPlays) {
    struct Case {
        const char* name;
        long loaded;
        std::set<long> unloaded;
    };
    // The next page is missing from the list, or held there as empty slots.
    showSettled();
    for (const auto& c : {Case{"missing", 10, {}}, Case{"empty slots", 14, {1}}}) {
        holdAlbum(14, 5, 10, c.unloaded);
        page->parameterData->gaid = "orvu14";
        page->parameterData->cid = 5;
        page->detailsModel->videos.resize(static_cast<std::size_t>(c.loaded));
        page->midArray.resize(static_cast<std::size_t>(c.loaded));
        detail_test::server().clearRequests();
        page->commentVid.clear();
        page->playNext();
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->commentVid == "orvu14_v11"; }))
            << c.name;
        EXPECT_EQ(page->curIndex, 11) << c.name;
        EXPECT_EQ(detailIndexes(), std::vector<std::string>{"11"}) << c.name;
        ASSERT_EQ(page->midArray.size(), 14u) << c.name;
        EXPECT_EQ(page->midArray[13], "orvu14_v14") << c.name;
    }
}

TEST_F(PlayPageNextEpisode, PickersFollowTheNextEpisode) {
    showSettled();
    holdAlbum(14, 3, 3);
    page->playNext();
    EXPECT_EQ(page->curIndex, 4);
    EXPECT_EQ(page->commentVid, "g4");
    EXPECT_EQ(page->tvEpisoView->curIndex(), 4);
    EXPECT_EQ(page->halfsizeEpisoView->curIndex(), 4);

    holdAlbum(14, 5, 3);
    page->playNext();
    EXPECT_EQ(page->curIndex, 4);
    EXPECT_EQ(page->zyEpisoView->playingIndex, 3);
    EXPECT_EQ(page->zongyiEpisoView->playingIndex, 3);
}

}  // namespace
