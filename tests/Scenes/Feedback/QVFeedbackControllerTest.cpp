// The feedback chat against the devserver: the greeting from the configuration, sends that fail and are
// sent again without losing the text, and sends that overlap without either being dropped.
#include <gtest/gtest.h>

#include "App/API/Models/FeedbackItem.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "Scenes/Feedback/QVFeedbackController.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Feedback/QVFeedbackRequests.h"
#include "Scenes/Settings/QVSetingViewController.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Runs the whole chat controller with a real store and the local server. Store, defaults,
// overrides and request log are emptied first, so a test begins as a first opening unless it
// prepares otherwise.
class FeedbackChatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        detail_test::server().clearRequests();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("FeedbackChat.sqlite"));
        auto context = CoreDataStack::defaultContext();
        // Truncating removes the rows of every user, where the item store's own removeAll takes
        // just the current user's.
        context->truncateAll<FeedbackItem>();
        context->truncateAll<QuestionFeedbackItem>();
        context->saveAndWait();
        auto defaults = UserDefaults::standardUserDefaults();
        // Defaults outlive the controller. With a stored version left in place, the first request
        // would not send "0".
        for (const char* key : {QVFeedbackConfigVersionKey, QVDefaultReplyKey, QVCompilerHeaderImageKey}) {
            defaults->removeObjectForKey(key);
        }
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        CoreDataStack::cleanUp();
    }
    // Builds the chat without a window and waits until it has an item to show. It needs a
    // configuration that answers promptly, so the slow-configuration test builds its chat by hand.
    std::shared_ptr<QVFeedbackController> openChat() {
        auto chat = std::make_shared<QVFeedbackController>();
        chat->view()->setFrame(CGRect{0, 0, 375, 603});
        chat->viewWillAppear(false);
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return !chat->items.empty(); })) << "the greeting";
        return chat;
    }
    // Goes through the text view as a user would: focus, typing, then return, which is what sends.
    static void type(QVFeedbackController& chat, const std::string& text) {
        chat.inputBar->textView->becomeFirstResponder();
        chat.inputBar->textView->typeText(text);
        chat.inputBar->textView->pressReturn();
    }
    // Items without a message, such as the greeting, are left out. A size of 2 therefore means the
    // user's text and the canned reply.
    static std::vector<std::string> messages(const QVFeedbackController& chat) {
        std::vector<std::string> out;
        for (const auto& item : chat.items) {
            if (item->message) {
                out.push_back(*item->message);
            }
        }
        return out;
    }
};

TEST_F(FeedbackChatTest, FirstOpeningGreetsAndCachesTheQuestionLists) {
    auto chat = openChat();
    ASSERT_EQ(chat->items.size(), 1u);
    EXPECT_EQ(feedbackItemType(*chat->items[0]), QVFeedbackItemType::QuestionType);
    EXPECT_EQ(chat->items[0]->userRaw, 1);
    auto sent = detail_test::server().requestsFor("/tovik/feedconf");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(detail_test::decodeQuery(sent[0].query)["version"], "0");
    // The greeting can be on screen before the lists are saved, so the cache gets a wait of its
    // own.
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([] { return QVFeedbackItemStore::cachedQuestionList(2) != nullptr; }));
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey(QVFeedbackConfigVersionKey), "3");
    EXPECT_TRUE(chat->clearButton->isEnabled());

    // This list view belongs to no cell of the chat, so its index cannot be traced to a row and
    // must be ignored.
    chat->questionListViewDidSelectedIndex(*std::make_shared<QVQuestionListView>(), 0);
    EXPECT_EQ(chat->items.size(), 1u) << "a list that is not on screen picks nothing";
}

TEST_F(FeedbackChatTest, AFailedSendKeepsTheTextAndSendingAgainDeliversIt) {
    auto chat = openChat();
    DevServer::Override down;
    down.status = 500;
    down.body = "{}";
    detail_test::server().setOverride("/tovik/addsuggestion", down);
    type(*chat, "播放卡顿");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return chat->inputBar->textView->text() == "播放卡顿"; }))
        << "the failed text is back in the input bar";
    EXPECT_TRUE(messages(*chat).empty()) << "no bubble for a message that did not go out";

    detail_test::server().clearOverride("/tovik/addsuggestion");
    // Nothing is typed again: return sends the text that the failure put back.
    chat->inputBar->textView->pressReturn();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return messages(*chat).size() == 2; }));
    EXPECT_EQ(messages(*chat)[0], "播放卡顿");
    EXPECT_EQ(messages(*chat)[1], "小编已收到，会尽快回复您！")
        << "the canned reply follows the first delivered send";
    EXPECT_EQ(chat->inputBar->textView->text(), "");
    auto sent = detail_test::server().requestsFor("/tovik/addsuggestion");
    // The failed attempt is logged as well, so the delivered message is the second entry.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(detail_test::decodeQuery(sent[1].body)["content"], "播放卡顿");
}

TEST_F(FeedbackChatTest, ASecondSendDoesNotDropTheOneStillTravelling) {
    auto chat = openChat();
    DevServer::Override slow;
    // Half a second keeps the first send under way while the second one is typed.
    slow.delaySeconds = 0.5;
    detail_test::server().setOverride("/tovik/addsuggestion", slow);
    type(*chat, "第一条");
    type(*chat, "第二条");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        auto all = messages(*chat);
        // Looks for each text exactly once, in either order and whatever else is in the chat,
        // since the canned reply is there too.
        return std::count(all.begin(), all.end(), "第一条") == 1 &&
               std::count(all.begin(), all.end(), "第二条") == 1;
    }));
    // A finished request must leave this list, which would otherwise grow with each send.
    EXPECT_TRUE(chat->sendRequests.empty());
}

TEST_F(FeedbackChatTest, HistoryComesBackInTimeOrderOnTheNextOpening) {
    {
        // The inner scope lets go of the first chat, so the second one has to get its rows from
        // the store.
        auto chat = openChat();
        type(*chat, "hello");
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return messages(*chat).size() == 2; }));
    }
    DevServer::Override nothingNew;
    // The same version and no data means that nothing changed, so no second greeting is added and
    // the count stays at three: greeting, "hello" and canned reply.
    nothingNew.body = R"({"status":"200","version":3})";
    detail_test::server().setOverride("/tovik/feedconf", nothingNew);
    auto again = std::make_shared<QVFeedbackController>();
    again->view()->setFrame(CGRect{0, 0, 375, 603});
    // Waits for both conditions, because the stored rows can be there before the configuration
    // request has reached the server.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return again->items.size() == 3 && detail_test::server().requestsFor("/tovik/feedconf").size() == 2;
    }));
    EXPECT_EQ(again->items[1]->message, "hello");
    EXPECT_EQ(detail_test::decodeQuery(
                  detail_test::server().requestsFor("/tovik/feedconf").back().query)["version"],
              "3");
    EXPECT_EQ(again->timestampTextAtIndex(0).has_value(), true);
    EXPECT_FALSE(again->timestampTextAtIndex(2)) << "less than 10 s after the row before";
}

// While the editor's configuration is slow to come, the spinner stays over the page and a tap on the input
// bar still starts typing.
TEST_F(FeedbackChatTest, ASlowConfigurationLeavesThePageUsable) {
    DevServer::Override slow;
    // Far longer than the test runs, so the chat stays in its loading state throughout.
    slow.delaySeconds = 600;
    detail_test::server().setOverride("/tovik/feedconf", slow);
    auto chat = std::make_shared<QVFeedbackController>();
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->setRootViewController(chat);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return !detail_test::server().requestsFor("/tovik/feedconf").empty(); }));
    auto spinner = MBProgressHUD::HUDForView(chat->view());
    ASSERT_TRUE(spinner) << "the load shows its spinner";
    // A view fading in takes no taps: the tap comes once the spinner has faded in.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return spinner->layer()->animationKeys().empty(); }));
    auto field = chat->inputBar->textView;
    ASSERT_FALSE(field->isFirstResponder());
    // The tap is given in window coordinates, while the centre is computed in the text view's own.
    auto centre = field->convertPointToView(
        CGPointMake(CGRectGetMidX(field->bounds()), CGRectGetMidY(field->bounds())), window.get());
    UITouchInjector::tapAt(window, centre);
    EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return field->isFirstResponder(); }));
    // Giving up focus and detaching the chat keeps the keyboard and this page from reaching into
    // the next test.
    field->resignFirstResponder();
    window->setRootViewController(nullptr);
}

// Pushed on a navigation stack, the chat lies below the bar: its first bubble is not hidden under it, and its
// bottom edge still reaches the bottom of the window.
TEST_F(FeedbackChatTest, PushedTheChatStartsBelowTheNavigationBar) {
    auto chat = std::make_shared<QVFeedbackController>();
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    auto navigation = UINavigationController::create(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    navigation->pushViewController(chat, false);
    window->layoutIfNeeded();
    // Both rectangles are converted to the window, because a frame relative to the chat's own view
    // would not show where the bar above it ends.
    CGRect table = chat->tableView->convertRectToView(chat->tableView->bounds(), window.get());
    EXPECT_EQ(table.origin.y, UINavigationController::kStatusBarHeight + 44);
    CGRect bar = chat->inputBar->convertRectToView(chat->inputBar->bounds(), window.get());
    EXPECT_EQ(CGRectGetMaxY(bar), 667);
    // The table ends exactly where the input bar begins, with neither a gap nor a row hidden
    // behind the bar.
    EXPECT_EQ(CGRectGetMaxY(table), bar.origin.y);
    window->setHidden(true);
}

TEST_F(FeedbackChatTest, TheKeyboardLiftsTheBarAndTheTableEndsAtIt) {
    auto chat = openChat();
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->setRootViewController(chat);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Read after the window's layout, which may give the view another height than the 603 set in
    // openChat.
    double height = chat->view()->bounds().size.height;
    // The keyboard is shared between tests and has to start out hidden here.
    UIKeyboard::shared().reset();
    std::optional<double> keyboardHeight;
    // Takes the height from the notification itself, so the test holds for any keyboard size. It
    // arrives during becomeFirstResponder, and the observer is removed straight after because it
    // writes to a local variable.
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        UIKeyboardWillShowNotification, nullptr, [&](const Notification& note) {
            keyboardHeight = note.userInfo()[UIKeyboardFrameEndUserInfoKey]["height"].get<double>();
        });
    chat->inputBar->textView->becomeFirstResponder();
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(keyboardHeight);
    auto bar = chat->inputBar->frame();
    // The bar's lower edge rests on the keyboard: in a view 667 high, a keyboard of 200 would put
    // it at 467.
    EXPECT_EQ(bar.origin.y + bar.size.height, height - *keyboardHeight);
    // Height equal to the bar's top means that the table, starting at 0, shrinks along with the
    // bar's move.
    EXPECT_EQ(chat->tableView->frame().size.height, bar.origin.y);
    chat->inputBar->textView->resignFirstResponder();
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
    bar = chat->inputBar->frame();
    EXPECT_EQ(bar.origin.y + bar.size.height, height);
    EXPECT_EQ(chat->tableView->frame().size.height, bar.origin.y);
}

TEST_F(FeedbackChatTest, OnlyTheUsersOwnMessageOffersCopy) {
    auto chat = openChat();
    type(*chat, "复制我");
    // With two messages present the rows are fixed: 0 is the greeting, 1 the user's text, 2 the
    // canned reply.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return messages(*chat).size() == 2; }));
    chat->tableView->layoutIfNeeded();
    auto& menu = UIMenuController::sharedMenuController();
    menu.reset();
    // Gives the middle of a row in the table's coordinates, which is what the long-press handler
    // is passed.
    auto centreOf = [&](long row) {
        auto rect = chat->tableView->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        return CGPoint{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
    };
    // The rows that must offer nothing come first, since a menu already open from the user's row
    // would spoil their checks.
    chat->handleLongPressAt(centreOf(0));
    EXPECT_FALSE(menu.isMenuVisible()) << "the greeting offers nothing";
    chat->handleLongPressAt(centreOf(2));
    EXPECT_FALSE(menu.isMenuVisible()) << "the editor's reply offers nothing";
    chat->handleLongPressAt(centreOf(1));
    ASSERT_TRUE(menu.isMenuVisible());
    ASSERT_TRUE(menu.chooseItem("复制"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), std::optional<std::string>("复制我"));
    menu.reset();
}

}  // namespace

namespace {

// Follows an extreme time from the server's reply through the store to the label of a chat row,
// where it must still give a readable date.
TEST_F(FeedbackChatTest, AnEditorsReplyTimeBeyondTheCalendarShowsTheLastDay) {
    DevServer::Override far;
    // 1e300 is valid JSON and a finite double. Taken as milliseconds it is 1e297 seconds, far past
    // what a calendar date can express.
    far.body = R"({"code":"0","data":{"feeds":[{"content":"很久以后","time":1e300,"type":0}]}})";
    detail_test::server().setOverride("/tovik/getsuggestion", far);
    // The settings screen fetches the editor's replies as it loads.
    auto settings = std::make_shared<QVSetingViewController>();
    settings->view();
    // The reply has to be in the store before the chat opens, as the chat reads its history from
    // there.
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return !QVFeedbackItemStore::loadHistory().empty(); }));
    auto chat = openChat();
    std::optional<std::string> shown;
    for (std::size_t i = 0; i < chat->items.size(); ++i) {
        // Found by its text, because its row depends on where the greeting ends up.
        if (chat->items[i]->message == "很久以后") {
            shown = chat->timestampTextAtIndex(i);
            // Building the cell runs the same time through the row's own layout; its result is not
            // needed.
            chat->cellForRowAtIndexPath(*chat->tableView,
                                        NSIndexPath::indexPathForRow(static_cast<long>(i), 0));
        }
    }
    ASSERT_TRUE(shown);
    // rfind with position 0 matches at the start of the text and nowhere else. The second digit of
    // the day is left open, so both the 30th and the 31st of December pass.
    EXPECT_EQ(shown->rfind("12月3", 0), 0u) << *shown;
}

}  // namespace
