// The message centre against the devserver and a real store: appearing or a pull fetches and lists by day
// under date headers, the network error view's retry fetches again, edit mode deletes the selected rows on
// the device (sqlite3 agrees), and a logged-out user sees the login view.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "App/API/Models/BaseMsg.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "App/View/HighLightLabel.h"
#include "App/View/QVDateHeaderView.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Message/RedDotManager.h"
#include "Scenes/Message/UserMessageViewController.h"
#include "Scenes/Message/UserMsgCells.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// Logging in is left to each test and not done in SetUp, because one test needs the centre with
// nobody logged in.
class MessageCentreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        detail_test::server().clearRequests();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("MessageCentre.sqlite"));
        CoreDataStack::defaultContext()->truncateAll<UseMsg>();
        CoreDataStack::defaultContext()->saveAndWait();
    }
    void TearDown() override {
        GlobalSingleton::setupUserinfo(nullptr);
        CoreDataStack::cleanUp();
    }
    // Has to come before appear(), since the centre decides while appearing whether to fetch or to
    // show the login view.
    static void logIn() {
        auto user = std::make_shared<QVUserinfoModel>();
        user->userId = 31;
        user->token = "centre-token";
        GlobalSingleton::setupUserinfo(user);
    }
    // Stands in for the presentation by calling viewWillAppear by hand, with no window. The size
    // is that of a 375 x 667 screen less 64 points at the top, as the pull test places it. The
    // reply arrives later, so callers wait for allItems to fill.
    static std::shared_ptr<UserMessageViewController> appear() {
        auto centre = std::make_shared<UserMessageViewController>();
        centre->view()->setFrame(CGRect{0, 0, 375, 603});
        centre->viewWillAppear(false);
        return centre;
    }
    // Counts the rows in the file through a separate process, whoever owns them, so changes not
    // yet saved do not show. The tool check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value. atoi stops at the newline after the number and gives 0 for
    // empty output.
    static std::size_t storedRows() {
        auto sqlite = testing_support::findTool("sqlite3");
        EXPECT_FALSE(sqlite.empty()) << "sqlite3 is not installed";
        std::string out;
        testing_support::runCommand(sqlite + " '" +
                                        CoreDataStack::storeFile("MessageCentre.sqlite").string() +
                                        "' 'SELECT count(*) FROM UseMsg;'",
                                    &out);
        return static_cast<std::size_t>(std::atoi(out.c_str()));
    }
};

TEST_F(MessageCentreTest, AppearingListsTheMessagesByDayAndClearsTheRedDot) {
    logIn();
    // The flag is raised first so that its clearing can be seen at all.
    RedDotManager::sharedInstance().haveNews = true;
    int dismissals = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        RedDotManager::kDismissNewsNotification, nullptr, [&](const Notification&) { ++dismissals; });
    auto centre = appear();
    // Removed before the main loop runs, so the one dismissal counted was posted during
    // viewWillAppear itself and did not wait for the reply. The second appearance further down is
    // not counted either.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(RedDotManager::sharedInstance().haveNews);
    EXPECT_EQ(dismissals, 1) << "the shell takes the dot off the menu button";
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }));
    std::size_t rows = 0;
    for (const auto& group : centre->allItems) {
        rows += group.size();
    }
    EXPECT_EQ(rows, 4u);
    EXPECT_FALSE(centre->editButton->isHidden());
    EXPECT_TRUE(centre->emptyView->isHidden());

    // The list is emptied by hand so that the wait below has something to wait for; with the old
    // messages still in it, the condition would hold at once, before the second reply was handled.
    centre->allItems.clear();
    centre->tableView->reloadData();
    centre->viewWillAppear(false);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }))
        << "rebuilt after the save";
    EXPECT_EQ(detail_test::server().requestsFor("/tovik/getfeed").size(), 2u);
    EXPECT_EQ(storedRows(), 4u) << "a second visit adds no duplicate rows";

    // The first row of the first section is the newest message, which in this feed is a reply. The
    // cast gives null for any other kind of row.
    auto cell = centre->cellForRowAtIndexPath(*centre->tableView, NSIndexPath::indexPathForRow(0, 0));
    auto reply = std::dynamic_pointer_cast<OtherReplyTableViewCell>(cell);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sourceLabel->text(), "来源：长歌行 第1集");
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        const auto image = reply->leftPicture->image();
        // The image's size tells the fetched picture from the one shown while waiting; checking
        // for any image could pass too early.
        return image && image->size() == CGSize{320, 180};
    })) << "the reply row shows the other user's head picture from its address";
    EXPECT_FALSE(detail_test::server().requestsFor("/img/users/xiaoyu.png").empty());

    // The like row shows the head picture of the user who liked, round as the reply row's.
    std::shared_ptr<OtherLikesCommentTableViewCell> like;
    // The like row's place depends on how the feed falls into days, so all rows are tried. Both
    // loop conditions test the pointer, so the search ends at the first match.
    for (long section = 0; section < centre->tableView->numberOfSections() && !like; ++section) {
        for (long row = 0; row < centre->tableView->numberOfRowsInSection(section) && !like; ++row) {
            like = std::dynamic_pointer_cast<OtherLikesCommentTableViewCell>(centre->cellForRowAtIndexPath(
                *centre->tableView, NSIndexPath::indexPathForRow(row, section)));
        }
    }
    ASSERT_TRUE(like);
    // A radius of 15 makes a circle of a picture 30 points wide. Without clipping, the image's own
    // corners would still be drawn outside it.
    EXPECT_DOUBLE_EQ(like->leftPicture->layer()->cornerRadius, 15);
    EXPECT_TRUE(like->leftPicture->clipsToBounds());
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        const auto image = like->leftPicture->image();
        return image && image->size() == CGSize{320, 180};
    })) << "the like row shows the liking user's head picture, not only the waiting picture";
    EXPECT_FALSE(detail_test::server().requestsFor("/img/users/qingtian.png").empty());
}

TEST_F(MessageCentreTest, EditModeDeletesTheSelectedRowsOnTheDeviceOnly) {
    logIn();
    auto centre = appear();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }));
    // Entering edit mode creates the menu bar and moves the table 45 points down to make room. The
    // delete button stays disabled until a row is selected, and leaving edit mode drops the bar
    // again.
    centre->switchEditing();
    ASSERT_TRUE(centre->menuView);
    EXPECT_FALSE(centre->menuView->deleteButton->isEnabled());
    EXPECT_EQ(centre->tableView->frame().origin.y, 45);
    centre->tableView->reloadData();
    centre->tableView->layoutIfNeeded();
    centre->didSelectRowAtIndexPath(*centre->tableView, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_TRUE(centre->menuView->deleteButton->isEnabled());
    ASSERT_EQ(centre->toDel.size(), 1u);
    // Noted before the delete so that the remaining rows can be compared with it afterwards.
    auto chosen = centre->toDel[0]->title();
    centre->menuView->deleteButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The button press returns before the deletion is finished. The end of edit mode marks its
    // completion, so the counts are read after that: one of four rows gone leaves three.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->isEditing; }));
    EXPECT_FALSE(centre->menuView);
    EXPECT_EQ(storedRows(), 3u);
    for (const auto& group : centre->allItems) {
        for (const auto& message : group) {
            EXPECT_NE(message->title(), chosen);
        }
    }
    // Looks through each request sent since SetUp, so a deletion reported to the service under any
    // path containing "del" would be found.
    for (const auto& request : detail_test::server().requests()) {
        EXPECT_EQ(request.path.find("del"), std::string::npos) << request.path;
    }

    centre->switchEditing();
    // The second round covers the last rows going away: selecting all and deleting takes the store
    // from three rows to none, and the empty view has to appear without its login button.
    centre->menuView->selectAllButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(centre->isSelectAll);
    centre->menuView->deleteButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return centre->allItems.empty(); }));
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_FALSE(centre->emptyView->isHidden());
    EXPECT_TRUE(centre->emptyView->loginBtn->isHidden()) << "logged in: no login part";
}

TEST_F(MessageCentreTest, ASwipedRowDeletesOnlyThatMessage) {
    logIn();
    auto centre = appear();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }));
    auto first = centre->allItems[0][0]->title();
    // This call is the one place where the row is named; the button press that follows carries no
    // row. Asking for the menu therefore has to come first.
    auto menu = centre->menuForRowAtIndexPath(*centre->tableView, NSIndexPath::indexPathForRow(0, 0));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0], centre->deleteBtn);
    centre->deleteBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(centre->isEditing);
    // Waits on the file itself, since a swipe never enters edit mode and so gives no change of
    // mode to wait for.
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return storedRows() == 3; }));
    EXPECT_NE(centre->allItems[0][0]->title(), first);

    centre->switchEditing();
    EXPECT_TRUE(centre->menuForRowAtIndexPath(*centre->tableView, NSIndexPath::indexPathForRow(0, 0)).empty())
        << "no swipe menu in edit mode";
    // Section 9, row 9 does not exist in a list of three messages. It plays the case of a list
    // that changed between the swipe and the tap, where the index must be checked before it is
    // used.
    centre->deleteIndexPath = NSIndexPath::indexPathForRow(9, 9);
    centre->deleteAction();
    EXPECT_EQ(storedRows(), 3u) << "a row that is no longer listed deletes nothing";
}

TEST_F(MessageCentreTest, LoggedOutShowsTheLoginViewAndAsksNothing) {
    auto centre = appear();
    // That nothing is sent cannot be waited for, so the work already queued is run first; a fetch
    // queued while appearing would then show up among the requests.
    detail_test::drainMainQueue();
    EXPECT_FALSE(centre->emptyView->isHidden());
    EXPECT_FALSE(centre->emptyView->loginBtn->isHidden());
    EXPECT_FALSE(centre->emptyView->detailTipLabel->isHidden());
    EXPECT_TRUE(centre->editButton->isHidden());
    EXPECT_TRUE(detail_test::server().requestsFor("/tovik/getfeed").empty());
}

TEST_F(MessageCentreTest, APullFetchesAgainAndEndsRefreshingWhateverTheReply) {
    logIn();
    auto centre = appear();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }));
    ASSERT_TRUE(centre->headerView);
    ASSERT_EQ(centre->headerView->scrollView(), centre->tableView);
    auto& stat = QVStatManager::defaultStat();
    // The statistics object is shared by the process, so the flag is lowered here to make sure
    // that this pull is what raises it.
    stat.isMJRefresh = false;
    DevServer::Override broken;
    broken.status = 500;
    broken.body = "busy";
    // Set after the first fetch has filled the list, so the failing reply meets a centre that
    // already shows messages.
    detail_test::server().setOverride("/tovik/getfeed", broken);

    // The drag goes through the window's touch handling, so the view must be in a visible window
    // and laid out. The view starts 64 points down, so the touch at y 200 lands 136 points into it
    // and moves down by 300.
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->makeKeyAndVisible();
    centre->view()->setFrame(CGRect{0, 64, 375, 603});
    window->addSubview(centre->view());
    window->layoutIfNeeded();
    UITouchInjector::drag(window, {187, 200}, {187, 500}, 0.5, 10);
    ASSERT_TRUE(stat.isMJRefresh) << "the pull started a refresh, marked for the statistics";
    // Both parts are needed: the server sees the second request before its reply has ended the
    // refresh, and the end alone would not prove that a request went out.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return detail_test::server().requestsFor("/tovik/getfeed").size() == 2 &&
               !centre->headerView->isRefreshing();
    })) << "a failed fetch ends the pull too";
    EXPECT_FALSE(centre->allItems.empty()) << "the stored messages stay listed";
    EXPECT_TRUE(centre->emptyView->isHidden());

    detail_test::server().clearOverride("/tovik/getfeed");
    // Emptied so that the refilled list proves the reply was used. The refresh is started in code
    // this time, and the third request is its own: one from appearing, one from the pull, one from
    // here.
    centre->allItems.clear();
    centre->tableView->reloadData();
    centre->headerView->beginRefreshing();
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return !centre->headerView->isRefreshing() && !centre->allItems.empty(); }));
    EXPECT_EQ(detail_test::server().requestsFor("/tovik/getfeed").size(), 3u);
}

TEST_F(MessageCentreTest, TheNetworkErrorViewRetriesUntilTheServerAnswers) {
    logIn();
    DevServer::Override broken;
    broken.status = 500;
    broken.body = "busy";
    detail_test::server().setOverride("/tovik/getfeed", broken);
    auto centre = appear();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->emptyView->isHidden(); }))
        << "nothing stored and no list: the empty view";
    EXPECT_FALSE(centre->netErrorView) << "a failed fetch alone shows no error view";

    // Called directly, because the failed fetch above leads to the empty view and not to the error
    // view.
    centre->dealWithNetError(nullptr);
    auto errorView = centre->netErrorView;
    ASSERT_TRUE(errorView);
    EXPECT_EQ(errorView->superview(), centre->view());
    EXPECT_EQ(errorView->frame().size, centre->view()->bounds().size);
    // The error view sits 32 points above the middle: the centre of the 375 x 603 view is (187.5,
    // 301.5), so the error view's is (187.5, 269.5).
    EXPECT_EQ(errorView->center(), (CGPoint{centre->view()->center().x, centre->view()->center().y - 32}));
    centre->dealWithNetError(nullptr);
    EXPECT_EQ(centre->netErrorView, errorView) << "one error view, shown again";

    detail_test::server().clearOverride("/tovik/getfeed");
    // The local pointer keeps the error view alive even if the centre lets go of it, so its
    // superview can still be checked after the retry.
    errorView->refreshButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }));
    // The failed fetch and the retry make two; showing the error view twice sent nothing.
    EXPECT_EQ(detail_test::server().requestsFor("/tovik/getfeed").size(), 2u);
    EXPECT_FALSE(errorView->superview()) << "the list it brought is uncovered";
    EXPECT_TRUE(centre->emptyView->isHidden());
    EXPECT_FALSE(centre->editButton->isHidden());
}

TEST(MessageViewsTest, EmptyViewPlacesItsParts) {
    auto empty = EmptyMessageView::make(CGRect{0, 0, 320, 504}, true);
    EXPECT_TRUE(empty->loginBtn->isHidden()) << "hidden until the owner shows it";
    // The button is centred across the width, (320 - 200) / 2 = 60, and its top lies 42 points
    // below the tip's.
    EXPECT_EQ(empty->loginBtn->frame(), (CGRect{60, 331.5, 200, 40}));
    EXPECT_EQ(empty->detailTipLabel->frame().origin.y, 289.5);
    empty->setShowLoginView(true);
    EXPECT_FALSE(empty->loginBtn->isHidden());
    // Nothing has been attached to handle the login here, so the action must simply return.
    empty->loginBtnAction();
}

// With the picture the app ships, the tip stands under the picture's mark, not over its foot.
TEST(MessageViewsTest, TheEmptyViewsTipStandsClearOfItsPicture) {
    auto shipped = std::make_shared<Bundle>((testing_support::sourceDir() / "App" / "Resources").string());
    auto before = Bundle::mainBundle();
    // The main bundle is shared by the process and is swapped just while the view is built, then
    // put back for the tests that follow. This works because the view takes its picture while it
    // is being made.
    Bundle::setMainBundle(shipped);
    auto empty = EmptyMessageView::make(CGRect{0, 0, 375, 603}, true);
    Bundle::setMainBundle(before);
    std::shared_ptr<UILabel> tip;
    // The tip is found by its text among the direct subviews; changed wording would end the test
    // at the assertion after the loop.
    for (const auto& sub : empty->subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(sub);
            label && label->text() == "您暂时没有新消息") {
            tip = label;
        }
    }
    ASSERT_TRUE(tip);
    // Drawn at scale 1, one pixel is one point, so a pixel row can be compared directly with the
    // tip's frame.
    auto picture = drawViewHierarchy(*empty, 1).image;
    // The mark's light grey, well apart from the tip's dark one.
    int lowest = -1;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            RGBA p = picture->pixelAt(x, y);
            // An equal red, green and blue from 181 to 229 picks the light grey and leaves out
            // white (255). Rows are scanned downwards, so the last match kept is the lowest one.
            if (p.a > 0 && p.r > 180 && p.r < 230 && p.r == p.g && p.g == p.b) {
                lowest = y;
            }
        }
    }
    ASSERT_GE(lowest, 0) << "no mark drawn";
    // More than four points must lie between the two: a mark ending at row 280 needs the tip to
    // start below 284.
    EXPECT_LT(lowest + 4, tip->frame().origin.y) << "the mark's foot reaches the tip";
}

TEST(MessageViewsTest, AReusedReplyRowSwapsItsVoiceBubbleForText) {
    auto voice = std::make_shared<BaseMsg>();
    // Type 5 makes the reply a voice, with desc holding the voice's name and descSeconds its
    // length. Content type 3 keeps the comment it answers as text, so just the second part of the
    // row gets a bubble.
    voice->type = 5;
    voice->contentType = 3;
    voice->title = "阿木 回复 了我";
    voice->content = "导演是谁？";
    voice->desc = "amr-1";
    voice->descSeconds = 4;
    voice->video_title = "长歌行";
    // The copy keeps descSeconds at 4, so the row must choose between bubble and text by the type
    // and not by whether a length is given.
    auto text = std::make_shared<BaseMsg>(*voice);
    text->type = 3;
    text->desc = "同意";
    auto rowOf = [](const BaseMsg& msg) {
        auto row = std::make_shared<UseMsg>();
        row->fill("me", msg);
        return row;
    };
    auto cell = std::make_shared<OtherReplyTableViewCell>("replyCommentCellId");
    cell->setFrame(CGRect{0, 0, 375, 160});
    cell->setModel(rowOf(*voice));
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->mid2SoundView && cell->mid2SoundView->superview());
    EXPECT_EQ(cell->mid2SoundView->voiceLengthLabel->text(), "4 \"");
    // The frames hold once layout has run. The bubble starts at least 10 points below the comment,
    // and the source line starts below the whole bubble, which is 37 points high.
    EXPECT_GE(cell->mid2SoundView->frame().origin.y,
              cell->midLabel->frame().origin.y + cell->midLabel->frame().size.height + 10);
    EXPECT_GE(cell->sourceLabel->frame().origin.y, cell->mid2SoundView->frame().origin.y + 37);

    cell->setModel(rowOf(*text));
    cell->layoutIfNeeded();
    // The reused row keeps its bubble object and merely takes it out of the view tree, so the
    // pointer is still valid here.
    EXPECT_FALSE(cell->mid2SoundView->superview());
    EXPECT_EQ(cell->mid2Label->text(), "同意");
    cell->setEditStatus(true, false);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->leftPicture->frame(), (CGRect{30, 10, 30, 30}));
    EXPECT_FALSE(cell->selectButton->isHidden());
    // The picture's place must be set outright and not shifted from where it stands; a shift would
    // move it further right on this second call.
    cell->setEditStatus(true, false);
    EXPECT_EQ(cell->leftPicture->frame().origin.x, 30) << "twice into edit mode keeps one place";
}

// The colour, size and line spacing at one UTF-16 offset of a label's text.
struct MsgTextLook {
    std::string colour;
    double size = 0;
    double spacing = 0;
};
// Attributes that are not set come back as an empty colour, size 0 or spacing 0, so a comparison
// fails with a readable value instead of reading an empty optional. The Chinese characters used
// here take one UTF-16 unit each, so offsets count characters.
MsgTextLook msgTextLookAt(const UILabel& label, size_t offset) {
    auto attributes = label.attributedText().attributesAtIndex(offset);
    return {attributes.foregroundColor ? attributes.foregroundColor->hexString() : "",
            attributes.font ? attributes.font->pointSize() : 0, attributes.lineSpacing.value_or(0)};
}

TEST(MessageViewsTest, RowsSetTheirWordInRedAndTheirTextsFourApart) {
    auto message = std::make_shared<BaseMsg>();
    message->type = 3;
    message->contentType = 3;
    message->title = "阿木 回复 了我";
    message->content = "导演是谁？";
    message->desc = "同意";
    message->video_title = "长歌行";
    auto row = std::make_shared<UseMsg>();
    row->fill("me", *message);

    auto reply = std::make_shared<OtherReplyTableViewCell>("replyCommentCellId");
    reply->setFrame(CGRect{0, 0, 375, 160});
    reply->setModel(row);
    ASSERT_TRUE(std::dynamic_pointer_cast<HighLightLabel>(reply->topLabel));
    // The like and rejected rows are given no frame, since their text attributes can be read
    // without any layout.
    auto likes = std::make_shared<OtherLikesCommentTableViewCell>("likeCommentCellId");
    likes->setModel(row);
    ASSERT_TRUE(std::dynamic_pointer_cast<HighLightLabel>(likes->topLabel));
    auto rejected = std::make_shared<RejectCommentTableViewCell>("rejectCommentCellId");
    rejected->setModel(row);

    // An empty colour in a case means that the colour is not checked. The same "回复" at offset 3 is
    // expected red in the reply title and grey in the like title, because each kind of row marks
    // its own word.
    struct Case {
        const char* what;
        UILabelPtr label;
        size_t offset;
        MsgTextLook look;
    };
    // "阿木 回复 了我": "回复" at 3 and 4; "阿木 回复 了我 赞 了我": "赞" at 9.
    const Case cases[] = {
        {"reply title", reply->topLabel, 0, {"#999999", 15, 0}},
        {"reply title's 回复", reply->topLabel, 3, {"#C5242B", 15, 0}},
        {"reply title's 回复", reply->topLabel, 4, {"#C5242B", 15, 0}},
        {"reply title after 回复", reply->topLabel, 6, {"#999999", 15, 0}},
        {"reply comment", reply->midLabel, 0, {"", 12, 4}},
        {"reply text", reply->mid2Label, 1, {"", 15, 4}},
        {"like title", likes->topLabel, 3, {"#999999", 15, 0}},
        {"like title's 赞", likes->topLabel, 9, {"#C5242B", 15, 0}},
        {"liked comment", likes->midLabel, 0, {"", 12, 4}},
        {"rejected comment", rejected->midLabel, 2, {"", 12, 4}},
    };
    for (const Case& c : cases) {
        auto look = msgTextLookAt(*c.label, c.offset);
        if (!c.look.colour.empty()) {
            EXPECT_EQ(look.colour, c.look.colour) << c.what;
        }
        EXPECT_EQ(look.size, c.look.size) << c.what;
        EXPECT_EQ(look.spacing, c.look.spacing) << c.what;
    }
    EXPECT_EQ(reply->topLabel->text(), "阿木 回复 了我");
    EXPECT_EQ(likes->topLabel->text(), "阿木 回复 了我 赞 了我");

    reply->layoutIfNeeded();
    auto lines = reply->midLabel->text();
    EXPECT_EQ(lines, "导演是谁？");
    // Known after layout, and needed below so that the plain label wraps at the same width.
    auto width = reply->mid2Label->frame().size.width;
    ASSERT_GT(width, 0);
    message->desc = "这一句回复长得足够折成好几行，好让行与行之间的四点间距在高度里看得出来，再多写几个字。";
    row->fill("me", *message);
    reply->setModel(row);
    reply->layoutIfNeeded();
    auto shown = reply->mid2Label->visibleLines();
    ASSERT_GE(shown.size(), 2u) << "the long text wraps";
    auto plain = std::make_shared<UILabel>(CGRectZero);
    plain->setFont(UIFont::systemFontOfSize(15));
    plain->setNumberOfLines(0);
    plain->setText(message->desc);
    // The plain label has the same font, text and width but no added spacing, so the difference in
    // height is the spacing alone: three lines have two gaps and stand 8 points taller. The height
    // of 3300 is just a limit large enough not to cut the text, and the tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(reply->mid2Label->sizeThatFits({width, 3300}).height,
                plain->sizeThatFits({width, 3300}).height + 4.0 * static_cast<double>(shown.size() - 1), 1)
        << "4 between each two lines";
}

// A liked or replied-to text comment is only read; the rejected one, and any voice comment, takes taps.
// Each row shows a voice comment first and a text comment after, as a reused row does.
TEST(MessageViewsTest, OnlyTheRejectedRowsTextCommentAndVoiceCommentsTakeTaps) {
    auto message = std::make_shared<BaseMsg>();
    message->title = "阿木";
    message->content = "amr-7";
    message->contentSeconds = 3;
    message->desc = "同意";
    message->video_title = "长歌行";
    struct Case {
        const char* row;
        std::shared_ptr<UserMsgBaseTableViewCell> cell;
        long type;
        bool textTakesTaps;
    };
    const Case cases[] = {
        {"like", std::make_shared<OtherLikesCommentTableViewCell>("likeCommentCellId"), 2, false},
        {"reply", std::make_shared<OtherReplyTableViewCell>("replyCommentCellId"), 3, false},
        {"rejected", std::make_shared<RejectCommentTableViewCell>("rejectCommentCellId"), 4, true},
    };
    for (const Case& c : cases) {
        message->type = c.type;
        // Going from 5 to 3 on one cell is what tests reuse: the voice turns taps on, and the text
        // after it must turn them off again in the like and reply rows. The rejected row takes
        // taps both times.
        for (long contentType : {5L, 3L}) {
            message->contentType = contentType;
            if (contentType == 3) {
                message->content = "导演是谁？";
            }
            auto row = std::make_shared<UseMsg>();
            row->fill("me", *message);
            c.cell->setModel(row);
            EXPECT_EQ(c.cell->midLabel->isUserInteractionEnabled(), contentType == 5 || c.textTakesTaps)
                << c.row << " row, content type " << contentType;
        }
        // Puts the voice's name back for the next row, which again starts with a voice comment.
        message->content = "amr-7";
    }
}

TEST(MessageViewsTest, VoiceBubblesToggleAndAReusedLabelKeepsOneSpeaker) {
    auto label = std::make_shared<BorderLabel>();
    int plays = 0;
    int stops = 0;
    label->playHandler = [&] { ++plays; };
    label->stopHandler = [&] { ++stops; };
    label->setupSpeakerStyleWithTime(7);
    // The repeated call stands for a reused row. It must not add a second speaker or a second tap
    // recogniser; with two of them, one tap would start the voice and stop it again.
    label->setupSpeakerStyleWithTime(7);
    EXPECT_EQ(label->text(), "      7 \"");
    std::size_t speakers = 0;
    for (const auto& sub : label->subviews()) {
        speakers += sub == label->speakerView;
    }
    EXPECT_EQ(speakers, 1u);
    EXPECT_EQ(label->gestureRecognizers().size(), 1u) << "one tap, one action";
    // The same action does both jobs: the first call plays and the second stops, each through its
    // own handler.
    label->playOrStop();
    label->playOrStop();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(stops, 1);
    label->showText("plain");
    // Showing plain text takes the speaker out of the label but keeps the object.
    EXPECT_FALSE(label->speakerView->superview());

    auto bubble = MsgVoiceCommentView::make(CGRect{0, 0, 180, 37}, 2.5);
    // A fraction of a second is shown as it is, while a whole number such as the 7 above has no
    // decimals.
    EXPECT_EQ(bubble->voiceLengthLabel->text(), "2.5 \"");
    bubble->speakerView->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(bubble->playing);
    // Stopping the animation also resets the playing state, so the voice's end can return the
    // bubble to rest without another tap.
    bubble->stopAnimation();
    EXPECT_FALSE(bubble->playing);
}

// The text keeps 8 points clear of the border on every side, drawn and measured: only the lines that fit
// inside are shown, and a row sized by the label gives its text the width it is drawn at.
TEST(MessageViewsTest, BorderLabelDrawsItsTextEightPointsInsideItsBorder) {
    auto label = std::make_shared<BorderLabel>(CGRect{0, 0, 200, 60});
    label->setFont(UIFont::systemFontOfSize(14));
    label->setNumberOfLines(0);
    std::string text;
    // Eighty characters are far more than the label can hold, so the text has to be cut at the
    // margins.
    for (int i = 0; i < 40; ++i) {
        text += "评论";
    }
    label->setText(text);
    // At scale 2 the 200 x 60 points become 400 x 120 pixels and the 8-point margin becomes 16, so
    // the text may cover columns 16 to 383 and rows 16 to 103.
    auto picture = drawViewHierarchy(*label, 2).image;
    ASSERT_EQ(picture->pixelWidth(), 400);
    // The bounds start inside out, so the first dark pixel sets all four. If none is found, right
    // stays at -1, which the assertion after the loops catches.
    int left = picture->pixelWidth();
    int right = -1;
    int top = picture->pixelHeight();
    int bottom = -1;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            RGBA p = picture->pixelAt(x, y);
            // A sum below 600 counts as text. The border (3 x 228 = 684) and the ground (3 x 251 =
            // 753) are lighter and do not count.
            if (p.r + p.g + p.b < 3 * 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_GE(left, 16);
    // Up to four pixels, two points, are allowed for the blank space that a glyph may have on its
    // left side.
    EXPECT_LE(left, 20) << "the text starts at the inner edge";
    EXPECT_GE(top, 16);
    EXPECT_LE(right, 400 - 16 - 1);
    EXPECT_LE(bottom, 120 - 16 - 1);
    // The 44 points inside hold two lines where the whole 60 would hold three, and both are drawn.
    EXPECT_EQ(label->visibleLines().size(), 2u);
    // Rows 34 pixels apart are 17 points apart, more than the ink of a single line of this font
    // covers.
    EXPECT_GT(bottom - top, 2 * 17) << "more than one line drawn";
    // The border and the ground between it and the text keep their colours.
    EXPECT_EQ(picture->pixelAt(1, 60), (RGBA{0xe4, 0xe4, 0xe4, 255}));
    // Column 10 is five points in, past the border but short of the text at eight, so it must show
    // the bare ground.
    EXPECT_EQ(picture->pixelAt(10, 60), (RGBA{0xfb, 0xfb, 0xfb, 255}));

    UILabel plain;
    plain.setFont(UIFont::systemFontOfSize(14));
    plain.setNumberOfLines(0);
    plain.setText(text);
    plain.setFrame(label->frame());
    EXPECT_EQ(plain.visibleLines().size(), 3u) << "a label without margins shows three";
    // The plain label is measured at 200 - 16 = 184, the width left between the margins. The
    // bordered label must give that result plus 16 each way, or a row sized by it would cut off
    // its last line.
    CGSize inner = plain.sizeThatFits({184, 3300});
    EXPECT_EQ(label->sizeThatFits({200, 3300}), (CGSize{inner.width + 16, inner.height + 16}));
    // Empty text measures nothing at all, not the 16 x 16 of bare margins, so an empty label takes
    // no room in a row.
    label->setText("");
    EXPECT_EQ(label->sizeThatFits({200, 3300}), (CGSize{0, 0}));
}

}  // namespace

namespace {

// Each day is headed by the white date header: "今天" for today, the written date for an earlier day, in
// grey 12 pt text 10 pt in and 18 pt down, over a one-point rule along the bottom.
TEST_F(MessageCentreTest, DaysAreHeadedByTheDateOverAOnePointRule) {
    logIn();
    const auto now = static_cast<double>(std::time(nullptr));
    // The expected date is worked out from the same moment that goes into the feed, in local time,
    // since the days are local ones.
    const auto yesterday = static_cast<std::time_t>(now - 24 * 3600);
    std::tm parts{};
    localtime_r(&yesterday, &parts);
    char written[64];
    std::strftime(written, sizeof written, "%Y年%m月%d日", &parts);
    // The service writes times in milliseconds.
    DevServer::Override feed;
    // std::to_string writes the times with six decimals, which is still a valid JSON number. Both
    // messages differ in id and text, so neither is taken for a repeat of the other.
    feed.body = R"({"code":"0","data":{"feeds":[)"
                R"({"type":3,"contentType":3,"title":"t1","content":"c","desc":"d","time":)" +
                std::to_string(now * 1000) +
                R"(,"vid":"v1","id":"a1","video_title":"v"},)"
                R"({"type":3,"contentType":3,"title":"t2","content":"c","desc":"d","time":)" +
                std::to_string(static_cast<double>(yesterday) * 1000) +
                R"(,"vid":"v2","id":"a2","video_title":"v"}]}})";
    detail_test::server().setOverride("/tovik/getfeed", feed);
    auto centre = appear();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return centre->allItems.size() == 2; }));
    // The table gives headers for sections it has laid out, so layout must run before they are
    // asked for.
    centre->tableView->layoutIfNeeded();

    struct Case {
        long section;
        std::string text;
    };
    // Section 0 is today's, because the newest day comes first.
    for (const auto& c : {Case{0, "今天"}, Case{1, written}}) {
        auto header =
            std::dynamic_pointer_cast<QVDateHeaderView>(centre->tableView->headerViewForSection(c.section));
        ASSERT_TRUE(header) << c.section;
        header->layoutIfNeeded();
        EXPECT_EQ(header->reuseIdentifier(), "Header");
        EXPECT_EQ(header->date(), c.text);
        EXPECT_EQ(header->dateLabel->text(), c.text);
        EXPECT_EQ(header->frame().size, CGSizeMake(375, 35)) << c.section;
        ASSERT_TRUE(header->contentView()->backgroundColor());
        // Colours are compared by value through the pointers, as two objects may hold the same
        // colour.
        EXPECT_EQ(*header->contentView()->backgroundColor(), *UIColor::whiteColor());
        EXPECT_EQ(*header->dateLabel->textColor(), *UIColor::colorWithHexString("999999"));
        EXPECT_EQ(header->dateLabel->font()->pointSize(), 12);
        EXPECT_EQ(header->dateLabel->frame().origin, CGPointMake(10, 18));
        EXPECT_EQ(header->dateLabel->frame().size.width, 300);
        // The rule takes the last point of a 35-point header, so it starts at 35 - 1 = 34.
        EXPECT_EQ(header->seperatorView->frame(), CGRectMake(0, 34, 375, 1)) << c.section;
        ASSERT_TRUE(header->seperatorView->backgroundColor());
        EXPECT_EQ(*header->seperatorView->backgroundColor(), *UIColor::colorWithHexString("f3f3f3"));
    }
}

// A time of 1e300 milliseconds is far beyond what the calendar functions can turn into a date, so
// it has to be limited before it is converted.
TEST_F(MessageCentreTest, AReplyTimeBeyondTheCalendarShowsTheLastDay) {
    logIn();
    DevServer::Override far;
    far.body = R"({"code":"0","data":{"feeds":[{"type":3,"contentType":3,"title":"远方 回复 了我",)"
               R"("content":"c","desc":"d","time":1e300,"vid":"v9","id":"a9","video_title":"远"}]}})";
    detail_test::server().setOverride("/tovik/getfeed", far);
    auto centre = appear();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !centre->allItems.empty(); }));
    centre->tableView->layoutIfNeeded();
    auto header =
        std::dynamic_pointer_cast<QVDateHeaderView>(centre->viewForHeaderInSection(*centre->tableView, 0));
    ASSERT_TRUE(header);
    // Searching backwards from position 0 tests whether the text starts with these characters. The
    // day's last digit is left open, because the time zone may make it the 30th or the 31st.
    EXPECT_EQ(header->dateLabel->text().rfind("9999年12月3", 0), 0u) << header->dateLabel->text();
    // The row shows the same message, so building it must cope with that time as well.
    auto cell = std::dynamic_pointer_cast<UserMsgBaseTableViewCell>(
        centre->cellForRowAtIndexPath(*centre->tableView, NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
}

}  // namespace

// A service that sends 200,000 messages in one reply: the centre takes and shows its first page, in the
// reply's order within the day, instead of freezing while it stores and groups them all.
TEST_F(MessageCentreTest, AHugeFeedShowsTheFirstPage) {
    logIn();
    std::string feeds;
    // Each message is one second older than the one before it, u0 at 1700000000000 and u1 at
    // 1699999999000, so the reply's order is also newest first.
    for (int i = 0; i < 200000; ++i) {
        feeds += (i ? ",{" : "{") + std::string("\"type\":2,\"title\":\"u") + std::to_string(i) +
                 "\",\"time\":" + std::to_string(1700000000000LL - i * 1000LL) + "}";
    }
    DevServer::Override huge;
    huge.body = "{\"code\":\"0\",\"data\":{\"feeds\":[" + feeds + "]}}";
    detail_test::server().setOverride("/tovik/getfeed", huge);
    auto centre = appear();
    // Sending and parsing 12 MB of JSON under the sanitizers takes a loaded machine more than the usual wait.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !centre->allItems.empty(); }, 240));
    // Joining the groups in order gives the list as it is read from top to bottom, wherever a
    // change of day happens to split it.
    std::vector<std::string> shown;
    for (const auto& group : centre->allItems) {
        for (const auto& message : group) {
            shown.push_back(message->title());
        }
    }
    ASSERT_EQ(shown.size(), UserMsgStore::kPageItems);
    EXPECT_EQ(shown.front(), "u0");
    // Together with the size, this shows that the page is the start of the reply, u0 up to one
    // less than the page size, and not some other selection.
    EXPECT_EQ(shown.back(), "u" + std::to_string(UserMsgStore::kPageItems - 1));
    // The limit applies to what is stored as well as to what is shown, so the later messages of
    // the reply never reach the table.
    EXPECT_EQ(storedRows(), UserMsgStore::kPageItems);
}
