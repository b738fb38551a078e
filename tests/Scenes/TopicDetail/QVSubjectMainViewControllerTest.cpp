/*
 * Drives the topic list against a development server and checks its paging, its error view, its
 * rows and the tap that opens a topic. Most tests get a list from loadedList, which waits for page
 * one, then call the controller directly and run the main loop until startNumber shows that a
 * reply was taken in. The server's request log and overrides, the statistics records and the
 * network status are shared between tests, so the fixture resets them around each one.
 */
#include "Scenes/TopicDetail/QVSubjectMainViewController.h"

#include <gtest/gtest.h>

#include "App/View/QVNetworkErrorView.h"
#include "App/View/QVTableView.h"
#include "Scenes/Feed/QVFeedCell1.h"
#include "Scenes/Search/QVSearchButton.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "Scenes/TopicDetail/View/QVSubjectMainFooterView.h"
#include "devserver/DevServer.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;

class TopicList : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        QVStatManager::defaultStat().reset();
    }
    void TearDown() override {
        server().clearOverrides();
        // The failure test sets the status to NotReachable and an assertion may stop it there;
        // TearDown runs even then, so later tests don't inherit the lost connection.
        Reachability::setNetworkStatus(ReachableViaWiFi);
    }

    DevServer& server() { return detail_test::server(); }

    // Uses EXPECT because the ASSERT macros return without a value and don't compile in a function
    // that returns one. After a timeout the caller therefore still gets a list, but without its
    // first page.
    std::shared_ptr<QVSubjectMainViewController> loadedList() {
        auto list = std::make_shared<QVSubjectMainViewController>();
        navigation = UINavigationController::create(list);
        list->view()->setFrame(CGRect{0, 0, 375, 667});
        list->viewWillAppear(false);
        EXPECT_TRUE(runMainLoopUntil([&] { return list->startNumber == 1; }));
        return list;
    }

    std::vector<std::string> sentPages() {
        std::vector<std::string> out;
        for (const auto& request : server().requestsFor("/tovik/topiclist")) {
            auto query = detail_test::decodeQuery(request.query);
            out.push_back(query["start"] + "/" + query["limit"]);
        }
        return out;
    }

    std::shared_ptr<UINavigationController> navigation;
};

// A topic list whose view comes with subviews of its own, as a view from an interface file does.
class TopicListWithPlacedViews : public QVSubjectMainViewController {
  public:
    // Puts one search button before the other subviews, one after them and one inside nested, so
    // that a pass which stops at the first match or descends into children fails the test.
    void loadView() override {
        auto root = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
        nested = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
        nestedButton = QVSearchButton::create({10, 10, 60, 60});
        nested->addSubview(nestedButton);
        plainButton = UIButton::buttonWithType(UIButtonType::Custom);
        root->addSubview(QVSearchButton::create({300, 580, 60, 60}));
        root->addSubview(plainButton);
        root->addSubview(nested);
        root->addSubview(QVSearchButton::create({300, 500, 60, 60}));
        setView(root);
    }

    UIViewPtr nested;
    UIViewPtr nestedButton;
    UIViewPtr plainButton;
};

TEST_F(TopicList, LoadingTheViewTakesAwayTheSearchButtonsPlacedOnIt) {
    auto list = std::make_shared<TopicListWithPlacedViews>();
    navigation = UINavigationController::create(list);
    auto view = list->view();
    for (const auto& subview : view->subviews()) {
        EXPECT_EQ(std::dynamic_pointer_cast<QVSearchButton>(subview), nullptr);
    }
    EXPECT_EQ(list->plainButton->superview(), view);
    EXPECT_EQ(list->nested->superview(), view);
    // Only the view's own subviews are looked at.
    EXPECT_EQ(list->nestedButton->superview(), list->nested);
    EXPECT_EQ(list->tableView->superview(), view);
    EXPECT_TRUE(runMainLoopUntil([&] { return list->startNumber == 1; }));
}

TEST_F(TopicList, PagesToTheNoMoreFooterAndAPullAsksForPageOneAgain) {
    auto list = loadedList();
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"1/20"}));
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 20);
    EXPECT_EQ(list->tableView->tableFooterView(), nullptr);

    list->loadMoreRequest();
    ASSERT_TRUE(runMainLoopUntil([&] { return list->startNumber == 2; }));
    // Page two adds five topics to the twenty of page one, and this page, shorter than the limit
    // of 20, brings the footer. Index 20 is the first topic of page two, so its tid shows that the
    // new rows follow the old ones.
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 25);
    EXPECT_EQ((*list->subjectItemsModel)[20]->tid, "62");
    auto footer = std::dynamic_pointer_cast<QVSubjectMainFooterView>(list->tableView->tableFooterView());
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->titleLabel->text(), "没有更多内容了");

    list->header->beginRefreshing();
    // startNumber was 2, so its return to 1 marks the reply to the pull. The 20 rows below, rather
    // than 45, show that page one replaced the list instead of being appended.
    ASSERT_TRUE(runMainLoopUntil([&] { return list->startNumber == 1; }));
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"1/20", "2/20", "1/20"}));
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 20);
    EXPECT_EQ(list->tableView->tableFooterView(), nullptr);
}

// The side menu's container shows a page without an appearance; the list pages all the same.
TEST_F(TopicList, PagingWorksWithoutAnAppearance) {
    auto list = std::make_shared<QVSubjectMainViewController>();
    navigation = UINavigationController::create(list);
    list->view()->setFrame(CGRect{0, 0, 375, 667});
    ASSERT_TRUE(runMainLoopUntil([&] { return list->startNumber == 1; }));
    ASSERT_TRUE(list->footer);
    list->footer->beginRefreshing();
    ASSERT_TRUE(runMainLoopUntil([&] { return list->startNumber == 2; }));
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 25);
    ASSERT_TRUE(list->header);
}

TEST_F(TopicList, AWithdrawnRequestUsesUpNoPage) {
    auto list = loadedList();
    list->loadMoreRequest();
    auto withdrawn = list->subjectRequest;
    // This call comes while the first is unanswered and replaces subjectRequest. startNumber moves
    // when a reply is taken in, not when a request is sent, so the new request still asks for 1 +
    // 1 = 2. The 25 rows below, rather than 30, show that page two was added once.
    list->loadMoreRequest();
    EXPECT_NE(list->subjectRequest, withdrawn);
    EXPECT_EQ(list->subjectRequest->dynamicParameters["start"], 2);
    ASSERT_TRUE(runMainLoopUntil([&] { return list->startNumber == 2; }));
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 25);
    list->loadMoreRequest();
    EXPECT_EQ(list->subjectRequest->dynamicParameters["start"], 3);
    ASSERT_TRUE(runMainLoopUntil([&] { return list->startNumber == 3; }));
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 25) << "an empty page appends nothing";
}

TEST_F(TopicList, AFailureShowsTheErrorViewOfTheConnectionAndTheNextSuccessRemovesIt) {
    auto list = loadedList();
    struct Case {
        NetworkStatus status;
        QVNetworkErrorType shown;
    };
    for (const auto& c :
         {Case{NotReachable, QVNetworkErrorType::Not}, Case{ReachableViaWiFi, QVNetworkErrorType::Error}}) {
        Reachability::setNetworkStatus(c.status);
        DevServer::Override broken;
        broken.body = "<html>";
        server().setOverride("/tovik/topiclist", broken);
        list->startRequest();
        ASSERT_TRUE(runMainLoopUntil([&] { return list->netErrorView && list->netErrorView->superview(); }));
        EXPECT_EQ(list->netErrorView->networkType(), c.shown);
        EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 20) << "the list stays under the error view";
        // Left in place, the view of the first pass would satisfy the wait of the second pass at
        // once, and the type would be compared before the second reply had been handled.
        list->netErrorView->removeFromSuperview();
    }
    server().clearOverrides();
    list->dealWithNetError();
    // Calls the handler as the view's button would. The overrides are already cleared, so the
    // request it starts succeeds, and that success has to take the view down.
    list->netErrorView->refreshHandler()();
    ASSERT_TRUE(runMainLoopUntil([&] { return list->netErrorView->superview() == nullptr; }));
    EXPECT_EQ(list->startNumber, 1);
}

TEST_F(TopicList, RowsAreFeedCardsAndATapOpensTheTopic) {
    auto list = loadedList();
    auto first = std::dynamic_pointer_cast<QVBigFeedCell1>(
        list->cellForRowAtIndexPath(*list->tableView, NSIndexPath(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel->text(), "长歌专题");
    EXPECT_EQ(first->watchedLabel->text(), "1234万");
    EXPECT_EQ(first->categoryLabel->text(), "热门");
    EXPECT_FALSE(first->categoryImageView->isHidden());
    auto second = std::dynamic_pointer_cast<QVBigFeedCell1>(
        list->cellForRowAtIndexPath(*list->tableView, NSIndexPath(0, 1)));
    EXPECT_TRUE(second->categoryImageView->isHidden()) << "a topic without a tag shows no tag picture";

    list->didSelectRowAtIndexPath(*list->tableView, NSIndexPath(0, 2));
    auto topic = std::dynamic_pointer_cast<QVSubjectViewController1>(navigation->viewControllers().back());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->tid, "44");
    // SetUp emptied the records, so the first page click found belongs to this tap. Its rank is
    // the row counted from zero, hence 2 for the third topic.
    const auto& records = QVStatManager::defaultStat().records;
    auto click = std::find_if(records.begin(), records.end(), [](const QVStatRecord& r) {
        return r.type == QVStatManager::kRecordPageClick;
    });
    ASSERT_NE(click, records.end());
    EXPECT_EQ(click->value("rank"), "2");
    EXPECT_EQ(click->value("topic_id"), "44");
    EXPECT_EQ(click->value("pageid"), "00S002003");
}

}  // namespace
