/*
 * Checks the comment area of the player page: the login that writing and liking lead to, replies,
 * group headings, and the bar's place above the keyboard. The fixture hooks a plain login screen
 * into the shared shell and keeps the completion handler, so a test decides when and how a login
 * ends. Most tests skip the network and fill the comment list by hand, then reload the table. The
 * list's first two entries stand for the synopsis and episode sections, so entry n is section n
 * and comments begin at section 2.
 */
#include <gtest/gtest.h>

#include "App/API/Models/QVCommentContentRequest_Comments.h"
#include "App/API/QVUserSession.h"
#include "App/QVShellRegistry.h"
#include "Scenes/Comment/QVCommentHeaderView.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVPromptReplyView.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "Scenes/ScenesRegistration.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UITouchInjector.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

class PlayPageCommentLogin : public PlayPageTest {
  protected:
    // The session is cleared so that the page has to ask for a login. The hooks are set after
    // registerScenes, so whatever it registers cannot replace them.
    void SetUp() override {
        PlayPageTest::SetUp();
        QVUserSession::clear();
        registerScenes();
        auto& shell = QVShellRegistry::shared();
        shell.initialLoginScreen = [this] { return login; };
        // The handler is only stored here. Nothing counts as logged in or cancelled until a test
        // calls `finished`.
        shell.onLoginFinished = [this](const std::shared_ptr<UIViewController>&,
                                       std::function<void(bool)> handler) { finished = std::move(handler); };
    }
    // The shell is shared and outlives the fixture, while both hooks hold `this`, so they must be
    // emptied before the fixture goes. The stack is dropped before the base teardown because it
    // also holds the page.
    void TearDown() override {
        QVShellRegistry::shared().initialLoginScreen = nullptr;
        QVShellRegistry::shared().onLoginFinished = nullptr;
        navigation.reset();
        PlayPageTest::TearDown();
    }

    // The page on a navigation stack, as the shell pushes it.
    void showOnStack() {
        // The login is presented from the navigation controller here, so tests look for it there
        // and not on the page.
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        page = std::make_shared<QVPlayerViewController>();
        navigation = UINavigationController::create(page);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    std::shared_ptr<UIViewController> login = std::make_shared<UIViewController>();
    // Empty until the page has asked for a login, so a test checks it before calling it.
    std::function<void(bool)> finished;
    std::shared_ptr<UINavigationController> navigation;
};

// Follows one login from the bar: the table is loaded with old data, the data changes behind it,
// the login opens, and only a successful end makes the table read the list again.
TEST_F(PlayPageCommentLogin, ALoginFromTheBarKeepsThePageUprightOnceAndRedrawsTheComments) {
    showOnStack();
    ASSERT_TRUE(page->writeCommentView && page->commentList && page->commentTableView);
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    // The table shows nothing before the album has arrived.
    page->commentTableView->reloadData();
    EXPECT_EQ(page->commentTableView->numberOfSections(), 0);
    // The table gives no sections while this is null, so an empty model is enough to bring them
    // out.
    page->detailsModel = std::make_shared<QVDetailsItemsModel>();
    // The synopsis and episode sections come first, then the comments.
    auto& entries = page->commentList->commentContentArray;
    // Resizing cuts a longer list or pads a shorter one with null pointers, which the loop then
    // replaces with empty comments.
    entries.resize(2);
    for (auto& entry : entries) {
        entry = entry ? entry : std::make_shared<QVCommentContentRequest_Comments>();
    }
    entries.push_back(comment);
    page->commentTableView->reloadData();
    // layersKey is still unset, and a comment without floors has a header but no rows.
    ASSERT_EQ(page->commentTableView->numberOfRowsInSection(2), 0);
    // A reply arrives while the table still shows the old floors.
    comment->layersKey.emplace(1, std::make_shared<QVCommentContentRequest_Comments>());

    ASSERT_FALSE(page->writeCommentView->writeButton->isHidden());
    page->writeCommentView->writeButton->sendActionsForControlEvents(UIControlEventTouchDown);
    auto presented = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController(), login);

    // Asking uses up the answer: the first call gives portrait, the second the normal mask.
    // Another call placed before these two would take the portrait answer away.
    EXPECT_EQ(page->supportedInterfaceOrientations(), UIInterfaceOrientationMaskPortrait);
    EXPECT_EQ(page->supportedInterfaceOrientations(), UIInterfaceOrientationMaskAllButUpsideDown)
        << "only the answer right after the login is held upright";

    ASSERT_TRUE(finished);
    // A login that was given up leaves the table alone, so the new floor stays unseen. The same
    // handler called with true reloads it, and the count goes from 0 to 1.
    finished(false);
    EXPECT_EQ(page->commentTableView->numberOfRowsInSection(2), 0);
    finished(true);
    EXPECT_EQ(page->commentTableView->numberOfRowsInSection(2), 1);
}

TEST_F(PlayPageCommentLogin, ALikeWhileLoggedOutOpensTheLoginOverThePage) {
    showOnStack();
    ASSERT_TRUE(page->commentList && page->commentTableView);
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    // The id is not 0, because 0 marks a comment made on this device.
    comment->commentIdKey = 31;
    comment->uidKey = 2001;
    comment->nameKey = "评论人";
    page->detailsModel = std::make_shared<QVDetailsItemsModel>();
    auto& entries = page->commentList->commentContentArray;
    entries.resize(2);
    for (auto& entry : entries) {
        entry = entry ? entry : std::make_shared<QVCommentContentRequest_Comments>();
    }
    entries.push_back(comment);
    page->commentTableView->reloadData();
    auto header =
        std::dynamic_pointer_cast<QVCommentHeaderView>(page->commentTableView->headerViewForSection(2));
    ASSERT_TRUE(header);
    // In this header the like sits on replyButton, and the reply on praiseButton, as the next test
    // shows.
    header->replyButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto presented = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController(), login);
    // The like was not carried out, so the button must not look pressed while the login is open.
    EXPECT_FALSE(header->replyButton->isSelected());
}

// The reply button of a comment's header on the page, the bar in voice mode: the hint to hold the voice
// button lies over the page above the bar's 44 points and the bar's placeholder names the author; a touch
// on the hint takes it away. A comment made on this device (id 0) cannot be answered.
TEST_F(PlayPageCommentLogin, AReplyInVoiceModeLaysTheHintOverThePage) {
    showOnStack();
    ASSERT_TRUE(page->commentList && page->commentTableView && page->writeCommentView);
    // The hint belongs to voice mode, so the test is only meaningful if the bar starts there.
    ASSERT_FALSE(page->writeCommentView->isWrittenMode());
    auto& list = *page->commentList;
    page->detailsModel = std::make_shared<QVDetailsItemsModel>();
    list.commentContentArray.resize(2);
    for (auto& entry : list.commentContentArray) {
        entry = entry ? entry : std::make_shared<QVCommentContentRequest_Comments>();
    }
    // The comment with id 7 becomes section 2 and the one with id 0 becomes section 3.
    for (std::int64_t id : {7, 0}) {
        auto comment = std::make_shared<QVCommentContentRequest_Comments>();
        comment->commentIdKey = id;
        comment->nameKey = id ? "热评甲" : "我";
        comment->layersKey.emplace();
        list.commentContentArray.push_back(comment);
    }
    // Both comments count as hot, so no heading for the latest ones comes between them.
    list.hotCommentsCount = 2;
    page->commentTableView->reloadData();
    // Scrolls the header into view and lays out the window first, since the tap goes through real
    // touch handling. The result says whether the tap was taken; a missing header gives false and
    // so stops the calling test.
    auto replyOn = [&](long section) {
        auto rect = page->commentTableView->rectForHeaderInSection(section);
        page->commentTableView->setContentOffset({0, rect.origin.y}, false);
        window->layoutIfNeeded();
        auto header = std::dynamic_pointer_cast<QVCommentHeaderView>(
            page->commentTableView->headerViewForSection(section));
        EXPECT_TRUE(header) << section;
        return header ? UITouchInjector::tap(header->praiseButton) : false;
    };
    ASSERT_TRUE(replyOn(2));
    auto hint = std::dynamic_pointer_cast<QVPromptReplyView>(page->view()->viewWithTag(45961));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->totalLabel->text(), "按住对 @热评甲 进行语音回复");
    auto bounds = page->view()->bounds();
    EXPECT_EQ(hint->frame(), CGRectMake(0, 0, bounds.size.width, bounds.size.height - 44));
    EXPECT_EQ(page->writeCommentView->placeholder, "@热评甲");
    EXPECT_TRUE(UITouchInjector::tap(hint));
    EXPECT_FALSE(page->view()->viewWithTag(45961)) << "a touch on the hint takes it away";

    // A comment written here has no id yet: its reply button answers nothing.
    ASSERT_TRUE(replyOn(3));
    EXPECT_FALSE(page->view()->viewWithTag(45961));
    // The placeholder still names the first author, which shows that the second tap changed
    // nothing.
    EXPECT_EQ(page->writeCommentView->placeholder, "@热评甲");
}

TEST_F(PlayPageCommentLogin, TheTableHeadsTheHotAndTheLatestCommentsEachWithItsGroup) {
    showOnStack();
    ASSERT_TRUE(page->commentList && page->commentTableView);
    auto& list = *page->commentList;
    page->detailsModel = std::make_shared<QVDetailsItemsModel>();
    list.commentContentArray.resize(2);
    for (auto& entry : list.commentContentArray) {
        entry = entry ? entry : std::make_shared<QVCommentContentRequest_Comments>();
    }
    // Makes a comment with the given number of floors. The floor list is created even for 0,
    // because it is optional and has to exist before anything is pushed into it.
    auto comment = [](std::size_t floors) {
        auto made = std::make_shared<QVCommentContentRequest_Comments>();
        made->commentIdKey = 40 + static_cast<std::int64_t>(floors);
        made->layersKey.emplace();
        for (std::size_t i = 0; i < floors; ++i) {
            made->layersKey->push_back(std::make_shared<QVCommentContentRequest_Comments>());
        }
        return made;
    };
    // Two hot comments, then two latest ones; the second of each has no floors.
    for (std::size_t floors : {1u, 0u, 2u, 0u}) {
        list.commentContentArray.push_back(comment(floors));
    }
    // This count alone divides the list: with 2 hot comments, sections 2 and 3 are hot and the
    // latest ones start at section 4.
    list.hotCommentsCount = 2;
    page->commentTableView->reloadData();
    struct Case {
        long section;
        std::string group;
        double height;
    };
    // Only the first comment of each group carries the group's name, and its header is 110 points
    // high against 45 for the others. Floors are rows and not part of the header, so one floor in
    // section 2 and two in section 4 give the same height.
    const Case cases[] = {{2, "最热评论", 110}, {3, "", 45}, {4, "最新评论", 110}, {5, "", 45}};
    for (const auto& c : cases) {
        // Headers exist while they are in view.
        auto rect = page->commentTableView->rectForHeaderInSection(c.section);
        page->commentTableView->setContentOffset({0, rect.origin.y}, false);
        window->layoutIfNeeded();
        auto header = std::dynamic_pointer_cast<QVCommentHeaderView>(
            page->commentTableView->headerViewForSection(c.section));
        ASSERT_TRUE(header) << c.section;
        EXPECT_EQ(header->categoryView->isHidden(), c.group.empty()) << c.section;
        if (!c.group.empty()) {
            EXPECT_EQ(header->categoryView->categoryLabel->text(), c.group) << c.section;
        }
        EXPECT_EQ(header->section, c.section);
        EXPECT_DOUBLE_EQ(page->commentTableView->rectForHeaderInSection(c.section).size.height, c.height)
            << c.section;
    }
    // Without hot comments the first latest one heads its group at once.
    list.commentContentArray.erase(list.commentContentArray.begin() + 2,
                                   list.commentContentArray.begin() + 4);
    list.hotCommentsCount = 0;
    page->commentTableView->reloadData();
    page->commentTableView->setContentOffset({0, page->commentTableView->rectForHeaderInSection(2).origin.y},
                                             false);
    window->layoutIfNeeded();
    auto first =
        std::dynamic_pointer_cast<QVCommentHeaderView>(page->commentTableView->headerViewForSection(2));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->categoryView->categoryLabel->text(), "最新评论");
    EXPECT_FALSE(first->categoryView->isHidden());
}

}  // namespace

namespace {

// Switched to writing, the comment bar rides on the keyboard, so what is typed stays in sight; it goes
// back down with the keyboard.
TEST_F(PlayPageCommentLogin, TheCommentBarRidesOnTheKeyboard) {
    // User defaults outlast a test, so the value is set before the page is built and put back at
    // the end.
    UserDefaults::standardUserDefaults()->setBool(false, "comment state");
    showOnStack();
    // Posted once the page is on screen, so that its views are there to hear it.
    NotificationCenter::defaultCenter().postNotificationName(QVLoginNotification, {}, {});
    const auto& bar = page->writeCommentView;
    ASSERT_TRUE(bar);
    // Gives the bar's lower edge in window coordinates, to be compared with the keyboard's frame
    // and the window's height of 667. Layout runs first, because the frames may still be waiting
    // for it.
    auto barBottom = [&] {
        window->layoutIfNeeded();
        return CGRectGetMaxY(bar->convertRectToView(bar->bounds(), window.get()));
    };
    EXPECT_EQ(barBottom(), 667);
    // One tap both switches the bar to writing and gives the text view the focus, which brings up
    // the keyboard.
    bar->selectButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(bar->commentTextView->isFirstResponder());
    ASSERT_TRUE(UIKeyboard::shared().isVisible());
    EXPECT_EQ(barBottom(), CGRectGetMinY(UIKeyboard::shared().frame()));
    bar->commentTextView->resignFirstResponder();
    // Gives the bar time to come down before it is measured again.
    pass(1);
    EXPECT_EQ(barBottom(), 667);
    UserDefaults::standardUserDefaults()->setBool(false, "comment state");
}

}  // namespace
