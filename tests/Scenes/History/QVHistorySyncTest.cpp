// The play history kept in step with the server: a devserver on loopback stands in for the user service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/GlobalSingleton.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/security/SecureStore.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Drives uploads, deletes and page loads of the play history against a local server, and compares
// the request sent, the answer given to the caller and the rows left in the store. A test logs in,
// stores records, sets the server's reply and only then starts the operation. Completions arrive
// through the main loop, so finish and load run it until one has come. syncRecord fills in fixed
// values that the expected requests can spell out; its seconds become the record date, which
// decides the newer of two plays. Sync flag and owner are read straight from the rows.
std::shared_ptr<QVHistoryItem> syncRecord(const std::string& albumId, const std::string& videoId,
                                          double seconds = 1.5) {
    auto item = std::make_shared<QVHistoryItem>();
    item->id = albumId;
    item->contentType = albumId.empty() ? QVHistoryItemContentType::Video : QVHistoryItemContentType::Album;
    auto video = std::make_shared<QVPlayableItem>();
    video->id = videoId;
    item->videos.push_back(video);
    item->channelId = "2";
    item->source = "orvu";
    item->duration = 300;
    item->playTime = 42.9;
    item->recordDate = QVDate(std::chrono::duration<double>(seconds));
    return item;
}

// The same token is given to the app's user and to the session opened for the server, so user 7 is
// "tok7" on both sides.
void syncLogIn(std::int64_t userId) {
    auto user = std::make_shared<QVUserinfoModel>();
    user->userId = userId;
    user->token = "tok" + std::to_string(userId);
    GlobalSingleton::setupUserinfo(user);
    detail_test::openSession(*user->token, userId);
}

class HistorySyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        // The server is shared by the tests: requests from an earlier one would be counted by
        // requestsFor, and a leftover override would answer in place of the normal reply.
        server().clearRequests();
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("HistorySync.sqlite"));
        context = CoreDataStack::defaultContext();
        context->truncateAll<HistoryItem>();
        context->saveAndWait();
        history = QVHistoryController1::shared();
        // The controller is shared too, and a successful load lowers this flag. Raising it makes
        // the first load of a test start at row 0.
        history->refreshFlag = true;
    }
    void TearDown() override {
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
        CoreDataStack::cleanUp();
    }
    DevServer& server() { return detail_test::server(); }
    static void answer(const std::string& path, const std::string& body) { detail_test::answer(path, body); }
    // Runs a batch operation to its completion.
    std::optional<bool> finish(const std::function<void(std::function<void(bool)>)>& start) {
        // The optional keeps a refusal (false) apart from a completion that did not come. In the
        // second case the wait fails the test and the result stays empty.
        std::optional<bool> result;
        start([&](bool accepted) { result = accepted; });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return result.has_value(); }));
        return result;
    }
    // Loads one page to its completion; none when the error processor ran.
    std::optional<std::pair<std::size_t, bool>> load() {
        std::optional<std::pair<std::size_t, bool>> result;
        // A failure has to end the wait as well, or a failing load would only stop at the timeout.
        // The result then stays empty, and that is what callers check.
        bool failed = false;
        history->loadHistoryItemsFromRemote([&](const std::vector<std::shared_ptr<QVHistoryItem>>& all,
                                                bool noMore) { result = std::make_pair(all.size(), noMore); },
                                            [&] { failed = true; });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return result.has_value() || failed; }));
        return result;
    }

    std::shared_ptr<ManagedObjectContext> context;
    std::shared_ptr<QVHistoryController1> history;
};

TEST_F(HistorySyncTest, BatchUploadSendsTheBodyAndMarksRowsSynced) {
    syncLogIn(7);
    auto album = syncRecord("a1", "v1");
    auto single = syncRecord("", "s1");
    history->addItemsToDB({album, single});
    auto accepted = finish([&](auto done) { history->saveHistoryItemsToRemote({album, single}, done); });
    ASSERT_EQ(accepted, true);
    auto sent = server().requestsFor("/tovik/batchplayrecord");
    // Both records travel in one request, as two entries of the data array.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    auto body = nlohmann::json::parse(sent[0].body);
    EXPECT_EQ(body["token"], "tok7") << "the batch carries the session's token";
    EXPECT_EQ(body["os"], "iOS") << "and the common parameters";
    ASSERT_EQ(body["data"].size(), 2u);
    // The play position 42.9 is cut to 42, not rounded. The record date of 1.5 seconds is sent as
    // the text "1500", in milliseconds. Action 0 marks an upload; a delete sends 1 to the same
    // path.
    EXPECT_EQ(body["data"][0], (nlohmann::json{{"cid", "2"},
                                               {"playTime", 42},
                                               {"updateTime", "1500"},
                                               {"source", "orvu"},
                                               {"durationTime", 300},
                                               {"action", 0},
                                               {"aid", "a1"},
                                               {"vid", "v1"}}));
    // For the stand-alone video both keys are absent, not sent with empty values.
    EXPECT_FALSE(body["data"][1].contains("aid"));
    EXPECT_FALSE(body["data"][1].contains("vid"));
    for (const auto& row : context->findAll<HistoryItem>()) {
        EXPECT_EQ(row->syncFlag(), 1);
        EXPECT_EQ(row->ownerID(), "7");
    }
}

TEST_F(HistorySyncTest, UploadAnsweredAfterALogoutMarksTheSendersRowsOnly) {
    syncLogIn(7);
    auto album = syncRecord("a1", "v1");
    auto changed = syncRecord("a2", "v2");
    history->addItemsToDB({album, changed});
    std::optional<bool> accepted;
    // finish is not used here, because the test has to change the store and log out while the
    // request is still unanswered.
    history->saveHistoryItemsToRemote({album, changed}, [&](bool ok) { accepted = ok; });
    // Watched on while the upload was under way: the newer position is not on the server.
    auto newer = syncRecord("a2", "v2", 9.0);
    // The stored a2 now has date 9.0 and position 200, while the request carries date 1.5 and
    // position 42. Its row no longer matches what was sent.
    newer->playTime = 200;
    history->addItemsToDB({newer});
    // With nobody logged in when the answer arrives, the rows to mark must be found by the user
    // who sent them, not by the current one.
    GlobalSingleton::setupUserinfo(nullptr);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return accepted.has_value(); }));
    EXPECT_TRUE(*accepted);
    for (const auto& row : context->findAll<HistoryItem>()) {
        auto record = row->history();
        EXPECT_EQ(row->ownerID(), "7") << record->id;
        // Only a1 still equals what the server accepted. Marking a2 as well would hide that its
        // newer position has not been uploaded.
        EXPECT_EQ(row->syncFlag(), record->id == "a1" ? 1 : 0) << record->id;
    }
}

TEST_F(HistorySyncTest, RefusedUploadLeavesRowsUnsynced) {
    syncLogIn(7);
    auto album = syncRecord("a1", "v1");
    history->addItemsToDB({album});
    // The transfer itself succeeds here and only the code in the reply says no, so a reply alone
    // must not count as acceptance.
    answer("/tovik/batchplayrecord", R"({"code":"3"})");
    EXPECT_EQ(finish([&](auto done) { history->saveHistoryItemsToRemote({album}, done); }), false);
    EXPECT_EQ(context->findAll<HistoryItem>().front()->syncFlag(), 0);
}

TEST_F(HistorySyncTest, RecordsOfAnotherUserAreNotUploaded) {
    syncLogIn(1);
    auto mine = syncRecord("a1", "v1");
    history->addItemsToDB({mine});
    syncLogIn(2);
    auto theirs = syncRecord("a2", "v2");
    history->addItemsToDB({theirs});
    // Both records are handed over while user 2 is logged in. The one stored by user 1 is dropped
    // from the batch, and the upload still succeeds with the other.
    ASSERT_EQ(finish([&](auto done) { history->saveHistoryItemsToRemote({mine, theirs}, done); }), true);
    auto body = nlohmann::json::parse(server().requestsFor("/tovik/batchplayrecord").at(0).body);
    ASSERT_EQ(body["data"].size(), 1u);
    EXPECT_EQ(body["data"][0]["aid"], "a2");
}

TEST_F(HistorySyncTest, DeleteComesBackWhenTheServerRefusesOrDoesNotAnswer) {
    syncLogIn(7);
    auto album = syncRecord("a1", "v1");
    history->addItemsToDB({album});
    answer("/tovik/batchplayrecord", R"({"code":"9"})");
    EXPECT_EQ(finish([&](auto done) { history->removeHistoryItems({album}, done); }), false);
    ASSERT_TRUE(history->historyItemWith("v1_a1"));
    // The row that comes back must belong to user 7 again, not be left without an owner.
    EXPECT_EQ(context->findAll<HistoryItem>().front()->ownerID(), "7");

    // A 503 with an empty body gives no code to read. It has to be treated like a refusal, so the
    // record returns once more.
    DevServer::Override cut;
    cut.status = 503;
    cut.body = "";
    server().setOverride("/tovik/batchplayrecord", cut);
    EXPECT_EQ(finish([&](auto done) { history->removeHistoryItems({album}, done); }), false);
    ASSERT_TRUE(history->historyItemWith("v1_a1"));

    server().clearOverrides();
    // The same record is deleted a third time, so this also shows that a row brought back twice
    // can still be found and removed.
    EXPECT_EQ(finish([&](auto done) { history->removeHistoryItems({album}, done); }), true);
    EXPECT_FALSE(history->historyItemWith("v1_a1"));
    auto body = nlohmann::json::parse(server().requestsFor("/tovik/batchplayrecord").back().body);
    // Action 1 is what tells a delete from an upload, since both use the same path.
    EXPECT_EQ(body["data"][0]["action"], 1);
}

TEST_F(HistorySyncTest, ARefusedDeleteOfAnAlbumPlayedMeanwhileLeavesOneRow) {
    syncLogIn(7);
    auto old = syncRecord("a1", "v1", 10);
    history->addItemsToDB({old});
    DevServer::Override slow;
    slow.body = R"({"code":"9"})";
    // Half a second leaves time to store the new play before the refusal arrives.
    slow.delaySeconds = 0.5;
    server().setOverride("/tovik/batchplayrecord", slow);
    std::optional<bool> result;
    history->removeHistoryItems({old}, [&](bool accepted) { result = accepted; });
    // Played again while the refusal is on its way.
    auto again = syncRecord("a1", "v2", 20);
    // The delete has already taken the old row out, so this play makes a new one. Putting the old
    // record back without looking would leave two rows for a1, or replace v2 by v1.
    history->addItemsToDB({again});
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    auto rows = context->findAll<HistoryItem>();
    ASSERT_EQ(rows.size(), 1u);
    // The dates settle it: the play at 20 seconds is newer than the deleted one at 10.
    EXPECT_EQ(historyVideoId(*rows[0]->history()), "v2") << "the newer play stays";

    // A refused delete with nothing played meanwhile brings the row back, once.
    history->removeHistoryItems({again}, [&](bool accepted) { result = accepted; });
    // The variable still holds false from the first delete, and the wait below would end at once
    // on it. Clearing it after the call works because the completion runs only when the main loop
    // does.
    result.reset();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return result.has_value(); }));
    ASSERT_EQ(context->findAll<HistoryItem>().size(), 1u);
}

// A delete whose request a later sync replaces never reaches the server: it is told so, and its row
// comes back, while the later sync goes out and is answered.
TEST_F(HistorySyncTest, ADeleteReplacedByALaterSyncComesBack) {
    syncLogIn(7);
    auto deleted = syncRecord("a1", "v1");
    auto kept = syncRecord("a2", "v2");
    history->addItemsToDB({deleted, kept});
    DevServer::Override slow;
    slow.body = R"({"code":"0"})";
    // The delay holds the reply back, so that no answer can settle the delete before the upload
    // follows.
    slow.delaySeconds = 0.5;
    server().setOverride("/tovik/batchplayrecord", slow);
    std::optional<bool> deleteResult;
    std::optional<bool> uploadResult;
    // The two calls follow each other with no turn of the main loop between them, and their order
    // matters: the second is the one that replaces the first.
    history->removeHistoryItems({deleted}, [&](bool accepted) { deleteResult = accepted; });
    history->saveHistoryItemsToRemote({kept}, [&](bool accepted) { uploadResult = accepted; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return deleteResult && uploadResult; }));
    // The server is set to accept, so false can only mean that the delete was given up on this
    // side. Its caller still gets an answer instead of waiting forever.
    EXPECT_EQ(deleteResult, false);
    EXPECT_EQ(uploadResult, true);
    EXPECT_TRUE(history->historyItemWith("v1_a1"));
    EXPECT_TRUE(history->historyItemWith("v2_a2"));
}

TEST_F(HistorySyncTest, DeleteLoggedOutStaysLocal) {
    auto album = syncRecord("a1", "v1");
    history->addItemsToDB({album});
    bool called = false;
    // Without a login the row is removed for good and the completion is not called, so finish
    // would run into its timeout here.
    history->removeHistoryItems({album}, [&](bool) { called = true; });
    EXPECT_TRUE(history->allHistoryItems().empty());
    // Queued work is run first, so that a late completion or request would show up in the checks
    // below.
    detail_test::drainMainQueue();
    EXPECT_FALSE(called);
    EXPECT_TRUE(server().requestsFor("/tovik/batchplayrecord").empty());
}

TEST_F(HistorySyncTest, AddSendsOneRecordForALoggedInUser) {
    // Nobody is logged in yet, so the record is only stored and no request goes out.
    history->addHistoryItem(syncRecord("a1", "v1"));
    EXPECT_TRUE(server().requestsFor("/tovik/syncplayrecord").empty());
    syncLogIn(7);
    // The row made while logged out is taken over: same album, now with video v2, and still one
    // row.
    history->addHistoryItem(syncRecord("a1", "v2"));
    // No completion is passed in, so the test watches the row itself until its flag shows that the
    // upload was accepted.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return context->findAll<HistoryItem>().size() == 1 &&
               context->findAll<HistoryItem>()[0]->syncFlag() == 1;
    }));
    auto sent = server().requestsFor("/tovik/syncplayrecord");
    ASSERT_EQ(sent.size(), 1u);
    // A single record goes out as query parameters, not as a JSON body. Here id is the video and
    // aid the album, and 42.9 is cut to 42 as in the batch.
    auto query = detail_test::decodeQuery(sent[0].query);
    EXPECT_EQ(query["token"], "tok7");
    EXPECT_EQ(query["id"], "v2");
    EXPECT_EQ(query["aid"], "a1");
    EXPECT_EQ(query["playtime"], "42");
    EXPECT_EQ(query["duration"], "300");
}

TEST_F(HistorySyncTest, MergeKeepsTheNewerRecordAndNeverResetsProgress) {
    syncLogIn(7);
    // Local album a100 is newer than the server's row: it stays.
    auto newer = syncRecord("a100", "a100_v9", 1765950000.5);
    // The local date is 1765950000.5 seconds and the server's timestamp 1765950000000
    // milliseconds, so the local record is newer by half a second.
    newer->image = "local.jpg";
    // Local stand-alone s200 is older, with progress the server row lacks.
    auto older = syncRecord("", "s200", 1.0);
    older->playTime = 120;
    older->image = "s.jpg";
    history->addItemsToDB({newer, older});
    // The four rows are one case each: older than the local record, newer but without progress,
    // unknown locally, and a content type that is not accepted.
    answer("/tovik/playlist", R"({"items":[
        {"timestamp":1765950000000,"id":"a100","content_type":1,"title":"t","gvid":"a100_v12","play_time":"1310"},
        {"timestamp":1765940000000,"content_type":2,"title":"夜景","gvid":"s200","play_time":"0"},
        {"timestamp":1765940000000,"id":"a300","content_type":1,"gvid":"a300_v1","play_time":"30"},
        {"timestamp":1765940000000,"id":"bad","content_type":7,"gvid":"x"}]})");
    auto loaded = load();
    ASSERT_TRUE(loaded);
    // a100, s200 and a300 make three; the row with content type 7 is dropped. Four rows are fewer
    // than the 50 asked for, so there are no more pages.
    EXPECT_EQ(loaded->first, 3u);
    EXPECT_TRUE(loaded->second);
    EXPECT_FALSE(history->refreshFlag);
    auto album = history->historyItemWith("a100_v9_a100");
    ASSERT_TRUE(album) << "the newer local record stays";
    EXPECT_EQ(album->image, "local.jpg");
    auto single = history->historyItemWith("s200_");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->title, "夜景");
    // The server's row is newer and supplies the title, but its position 0 does not wipe out the
    // local 120. The picture is missing from the reply, so the local one is kept.
    EXPECT_EQ(single->playTime, 120);
    EXPECT_EQ(single->image, "s.jpg");
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/playlist").back().query);
    // The refresh flag was up for this load, so it began at 0 whatever was stored locally.
    EXPECT_EQ(query["start"], "0");
    EXPECT_EQ(query["limit"], "50");
    EXPECT_EQ(query["token"], "tok7");

    // The next page starts after the local records.
    ASSERT_TRUE(load());
    query = detail_test::decodeQuery(server().requestsFor("/tovik/playlist").back().query);
    // The flag is down now, so the start is the number of records held: three.
    EXPECT_EQ(query["start"], "3");
}

// A server that answers a page of 50 with 2,000 rows: the page keeps the 50 it asked for, and its merge
// reads the session once, not once for each row it looks up.
TEST_F(HistorySyncTest, APageKeepsTheRowsItAskedForAndReadsTheSessionOnce) {
    syncLogIn(7);
    auto local = syncRecord("p3", "g3", 1.0);
    // The reply carries no pictures, so finding this one later proves that the server's p3 was
    // merged with the local row.
    local->image = "local.jpg";
    history->addItemsToDB({local});
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < 2000; ++i) {
        items.push_back({{"timestamp", 1765940000000 + i},
                         {"id", "p" + std::to_string(i)},
                         {"content_type", 1},
                         {"gvid", "g" + std::to_string(i)},
                         {"play_time", "30"}});
    }
    answer("/tovik/playlist", nlohmann::json{{"items", items}}.dump());
    auto secrets = SecureStore::standard();
    std::optional<std::size_t> lookupsAtCompletion;
    std::optional<std::pair<std::size_t, bool>> result;
    bool failed = false;
    history->loadHistoryItemsFromRemote(
        [&](const std::vector<std::shared_ptr<QVHistoryItem>>& all, bool noMore) {
            // The count is taken inside the completion, before the test's own lookups further down
            // can add to it.
            lookupsAtCompletion = secrets->lookups();
            result = std::make_pair(all.size(), noMore);
        },
        [&] { failed = true; });
    // Taken once the load call has returned, so reads made in that call do not count. The
    // difference covers what happens between then and the completion.
    const auto lookupsSent = secrets->lookups();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return result.has_value() || failed; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(*lookupsAtCompletion - lookupsSent, 1u) << "the session is read once for the merge";
    EXPECT_EQ(result->first, 50u);
    EXPECT_FALSE(result->second) << "a full page: the server may have more";
    // p3 is among the 50 and was stored before, so it has to be updated in place; a second row for
    // it would make 51.
    EXPECT_EQ(context->findAll<HistoryItem>().size(), 50u);
    // Rows are numbered from 0, so g49 is the last one kept and g50 the first one dropped.
    EXPECT_TRUE(history->historyItemWith("g49_p49"));
    EXPECT_FALSE(history->historyItemWith("g50_p50"));
    auto merged = history->historyItemWith("g3_p3");
    ASSERT_TRUE(merged);
    // The server's row is newer and has a position above 0, so 30 replaces the local 42.9.
    EXPECT_EQ(merged->playTime, 30);
    EXPECT_EQ(merged->image, "local.jpg") << "the merge still finds the local record";
}

TEST_F(HistorySyncTest, FullPageHasMoreAndAFailedLoadReportsTheError) {
    // These rows have neither timestamp nor position, and nobody is logged in; the page must load
    // all the same.
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < 50; ++i) {
        items.push_back(
            {{"id", "p" + std::to_string(i)}, {"content_type", 1}, {"gvid", "g" + std::to_string(i)}});
    }
    answer("/tovik/playlist", nlohmann::json{{"items", items}}.dump());
    auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->first, 50u);
    EXPECT_FALSE(loaded->second);

    // The successful load lowered the flag. It is raised again to show that a failed load leaves
    // it up, so the next attempt still starts from the beginning.
    history->refreshFlag = true;
    answer("/tovik/playlist", "not json");
    EXPECT_FALSE(load());
    EXPECT_TRUE(history->refreshFlag);
}

}  // namespace
