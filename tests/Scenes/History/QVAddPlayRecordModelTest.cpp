// The play record of a watched episode, sent to the devserver standing in for the product service.
#include "Scenes/History/QVAddPlayRecordModel.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Sends two play records through the shared model in quick succession, waits until the devserver
// has received both, and compares their decoded queries. The second send replaces the request the
// model holds, yet the first must still arrive. The server's request log is cleared beforehand
// because the wait counts exactly two entries.
TEST(AddPlayRecord, SendsWholeSecondsAndEveryRecordOfARow) {
    detail_test::useDetailBundle();
    auto& server = detail_test::server();
    server.clearRequests();
    auto& model = QVAddPlayRecordModel::shared();
    QVRecordItem first;
    first.id = "v1";
    first.aid = "a1";
    first.cid = "2";
    // The fraction is cut off and not rounded: 59.9 must arrive as "59", and 0.4 below as "0".
    first.playTime = 59.9;
    first.bucket = "bk";
    first.seid = "se";
    first.source = "orvu";
    model.send(first);
    auto firstRequest = model.recordRequest;
    QVRecordItem second = first;
    second.id = "v2";
    second.playTime = 0.4;
    model.send(second);
    EXPECT_NE(model.recordRequest, firstRequest) << "only the second is kept";
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return server.requestsFor("/tovik/addplayrecord").size() == 2; }));
    // Keyed by record id, so the checks do not depend on which request arrives first.
    std::map<std::string, std::map<std::string, std::string>> sent;
    for (const auto& request : server.requestsFor("/tovik/addplayrecord")) {
        auto query = detail_test::decodeQuery(request.query);
        sent[query["id"]] = query;
    }
    ASSERT_EQ(sent.size(), 2u) << "both records went out";
    EXPECT_EQ(sent["v1"]["playtime"], "59");
    EXPECT_EQ(sent["v1"]["aid"], "a1");
    EXPECT_EQ(sent["v1"]["cid"], "2");
    EXPECT_EQ(sent["v1"]["bucket"], "bk");
    EXPECT_EQ(sent["v1"]["seid"], "se");
    EXPECT_EQ(sent["v1"]["source"], "orvu");
    EXPECT_EQ(sent["v2"]["playtime"], "0");
}

}  // namespace
