// The share report as the feedback service receives it, and the "copied" toast that follows a copy only.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/Share/QVShareReportModel.h"
#include "Scenes/Share/QVShareReportRequest.h"
#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace share_report_test {

using detail_test::server;

// Reads the server's request log, so a report counts here as soon as it arrives, even when the
// service then refuses to keep it.
std::vector<std::map<std::string, std::string>> reportsReceived() {
    std::vector<std::map<std::string, std::string>> reports;
    for (const auto& request : server().requestsFor("/tovik/addshare")) {
        reports.push_back(detail_test::decodeQuery(request.query));
    }
    return reports;
}

// The reports the service has kept so far, each with exactly the report keys it carried.
nlohmann::json fetchKeptReports() {
    std::string body;
    bool done = false;
    auto request = std::make_shared<QVGetBaseRequest>();
    request->urlHeader = server().baseURL() + "/dev/shares";
    request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        if (auto text = std::any_cast<std::string>(&model)) {
            body = *text;
        }
        done = true;
    });
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    // Parsing with exceptions off turns an empty or broken body into a discarded value, which is
    // no array, so a failed fetch reads as no reports instead of throwing.
    auto kept = nlohmann::json::parse(body, nullptr, false);
    return kept.is_array() ? kept : nlohmann::json::array();
}

// The kept reports once there are `count` of them (a report is kept a moment after it arrives).
nlohmann::json keptReports(std::size_t count) {
    auto kept = fetchKeptReports();
    // Up to 300 rounds of 0.1 seconds, so about 30 seconds besides the fetches. When they run out
    // the shorter list is returned, and the caller has to check the size.
    for (int attempt = 0; attempt < 300 && kept.size() < count; ++attempt) {
        // The predicate never holds, so the loop turns for the full 0.1 seconds and pending
        // requests can make progress.
        RunLoop::main().runUntil([] { return false; }, 0.1);
        kept = fetchKeptReports();
    }
    return kept;
}

class ShareReport : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
    }
};

TEST_F(ShareReport, EveryReportKeyGoesOutAndCidOnlyWhenSet) {
    // `expected` is the whole kept object, so a missing key fails the comparison just as an extra
    // one does, such as a `cid` in the topic case.
    struct Case {
        QVShareReportItem item;
        nlohmann::json expected;
    };
    QVShareReportItem topic;
    topic.id = "t42";
    topic.type = 4;
    topic.tid = "t42";
    topic.bucket = "b";
    topic.source = "orvu";
    QVShareReportItem feed;
    feed.id = "v1";
    feed.type = 2;
    feed.cid = 35;
    feed.seid = "re1";
    feed.aid = "a1";
    // A report of nothing known: every key still goes out, empty.
    QVShareReportItem empty;
    const Case cases[] = {
        {topic,
         {{"vid", "t42"},
          {"type", "4"},
          {"bucket", "b"},
          {"seid", ""},
          {"source", "orvu"},
          {"rid", ""},
          {"tid", "t42"},
          {"aid", ""}}},
        {feed,
         {{"vid", "v1"},
          {"type", "2"},
          {"cid", "35"},
          {"bucket", ""},
          {"seid", "re1"},
          {"source", ""},
          {"rid", ""},
          {"tid", ""},
          {"aid", "a1"}}},
        {empty,
         {{"vid", ""},
          {"type", "0"},
          {"bucket", ""},
          {"seid", ""},
          {"source", ""},
          {"rid", ""},
          {"tid", ""},
          {"aid", ""}}},
    };
    // Counting starts from what is already kept, so earlier reports do no harm: with 5 kept, the
    // three cases wait for 6, 7 and 8.
    auto before = fetchKeptReports().size();
    for (const auto& c : cases) {
        QVShareReportModel::shared().report(c.item);
        auto kept = keptReports(++before);
        // Has to end the test on failure, as `back()` needs a non-empty array. The exact size also
        // shows up a report that was kept twice.
        ASSERT_EQ(kept.size(), before);
        EXPECT_EQ(kept.back(), c.expected);
    }
    EXPECT_EQ(reportsReceived().size(), 3u);
}

TEST_F(ShareReport, TwoQuickReportsBothArriveAndTheModelKeepsTheSecond) {
    QVShareReportItem first;
    first.id = "r1";
    first.type = 5;
    first.rid = "r1";
    QVShareReportItem second = first;
    second.id = "r2";
    second.rid = "r2";
    QVShareReportModel::shared().report(first);
    // Holding the first request keeps its address in use, so the comparison below cannot be fooled
    // by a second request allocated in the same place.
    auto firstRequest = QVShareReportModel::shared().shareRequest;
    QVShareReportModel::shared().report(second);
    EXPECT_NE(QVShareReportModel::shared().shareRequest, firstRequest);
    // Drops the test's own reference before the loop runs, so the first report has to arrive
    // without the test or `shareRequest` keeping it alive.
    firstRequest.reset();
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return reportsReceived().size() == 2; }));
    // A set, since the two reports may arrive in either order.
    std::set<std::string> ids;
    for (const auto& report : reportsReceived()) {
        ids.insert(report.at("vid"));
        EXPECT_EQ(report.at("type"), "5");
        EXPECT_EQ(report.count("cid"), 0u);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"r1", "r2"}));
}

TEST_F(ShareReport, TheServiceTurnsAwayAReportWithoutItsKeys) {
    // What the other requests send: empty values left out.
    auto plain = std::make_shared<QVGetBaseRequest>();
    plain->urlHeader = server().baseURL() + "/tovik/addshare";
    // `bucket`, `seid`, `source`, `tid` and `aid` are not given at all, and the empty `rid` is
    // dropped on the way out.
    plain->dynamicParameters = {{"vid", "v"}, {"type", 1}, {"rid", ""}};
    auto before = fetchKeptReports().size();
    bool done = false;
    // Success and failure both end the wait; the outcome is judged by the two counts below.
    plain->startRequest([&](const std::any&, std::shared_ptr<Error>) { done = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    // The request did reach the server, so an unchanged kept count means a refusal and not a
    // report that was never sent.
    ASSERT_EQ(reportsReceived().size(), 1u);
    EXPECT_EQ(fetchKeptReports().size(), before);
}

// A screen whose share may or may not copy the link.
class CopyingScreen : public UIViewController, public QVShareContainerViewDelegate {
  public:
    bool copies = false;
    void chooseSharePlatform(int shareType) override {
        // With `copies` false the choice is accepted and nothing is shared, which gives the same
        // call a baseline to compare with.
        if (copies) {
            QVAuthorizeCoordinator::share(shareType, "", "", "http://127.0.0.1/share?id=1", nullptr, nullptr,
                                          nullptr);
        }
    }
};

TEST(ShareCopyToast, CopyingPutsOnlyTheLinkOnThePasteboardAndSaysNothing) {
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    auto screen = std::make_shared<CopyingScreen>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    UIPasteboard::generalPasteboard().reset();
    auto sheet = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    sheet->setDelegate(screen);
    // Gives the text of the HUD showing on the window, or an empty string when there is none or it
    // is hidden.
    auto toast = [&] {
        auto hud = MBProgressHUD::HUDForView(window);
        return hud && hud->isShowing() ? hud->label()->text() : std::string();
    };

    // 7 is the share type of the copy target.
    sheet->chooseItem(7);
    EXPECT_EQ(toast(), "") << "nothing was copied";
    EXPECT_FALSE(UIPasteboard::generalPasteboard().string());

    screen->copies = true;
    sheet->chooseItem(7);
    // An exact match: the empty title and description passed along add nothing around the link.
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "http://127.0.0.1/share?id=1");
    EXPECT_EQ(toast(), "");
    window->setHidden(true);
    // The general pasteboard is shared by the whole process, so the link must not stay behind for
    // the next test.
    UIPasteboard::generalPasteboard().reset();
}

}  // namespace share_report_test
