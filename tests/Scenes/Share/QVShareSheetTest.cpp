// The share sheet over a screen in a navigation controller: which targets it offers, its shape on a tall,
// a wide and a square host, what each way of closing it tells the screen and the coordinator, and the
// share texts the screens build with it.
#include <gtest/gtest.h>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/Share/View/QVShareCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"

namespace share_sheet_test {

// A screen that offers sharing and remembers what the sheet told it.
class SharingScreen : public UIViewController, public QVShareContainerViewDelegate {
  public:
    // Choosing and dismissing are recorded apart, so a test can tell a chosen target from a sheet
    // that was merely closed.
    std::vector<int> chosen;
    int disappeared = 0;
    void chooseSharePlatform(int shareType) override { chosen.push_back(shareType); }
    void onShareViewDisappear() override { ++disappeared; }
};

// Resets the three SDKs before setting the flags, so that what an earlier case left does not carry
// over.
void installApps(bool wechat, bool qq, bool weibo) {
    WXApi::reset();
    QQApi::reset();
    WeiboSDK::reset();
    WXApi::setInstalled(wechat);
    QQApi::setInstalled(qq);
    WeiboSDK::setInstalled(weibo);
}

// Compares by RGBA value, since equal colours may be different objects. A missing colour counts as
// different.
bool sameColour(const UIColorPtr& color, const std::string& hex) {
    auto expected = UIColor::colorWithHexString(hex);
    return color && rgbaFromColor(*color) == rgbaFromColor(*expected);
}

// A test calls `installApps()`, then `open()`, then `show()`, and `waitHidden()` before showing
// the sheet again unless the overlap is what it checks.
class ShareSheet : public ::testing::Test {
  protected:
    // Screen bounds, installed apps, analytics records and the coordinator's handle type are
    // shared by the whole process, so they are put back here. `window` is null in a test that
    // never called `open()`.
    void TearDown() override {
        if (window) {
            window->setHidden(true);
        }
        UIScreen::mainScreen().setBounds(CGRect{0, 0, 375, 667});
        installApps(false, false, false);
        MobClick::reset();
        QVAuthorizeCoordinator::shareInstance().handleType = QVAuthorizeCoordinator::Login;
    }

    // A screen inside a navigation controller, in a window of the given size (the screen's size too).
    void open(double width, double height) {
        // The screen is resized first, so that nothing built below sees the old size.
        UIScreen::mainScreen().setBounds(CGRect{0, 0, width, height});
        window = std::make_shared<UIWindow>(CGRect{0, 0, width, height});
        screen = std::make_shared<SharingScreen>();
        navigation = UINavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Lays out now, so the views have their size before the sheet is shown over them.
        window->layoutIfNeeded();
        sheet = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
        sheet->setDelegate(screen);
    }
    // Shows the sheet over the screen and waits for it to slide in.
    void show() {
        sheet->shareShow(screen->view(), false);
        auto host = navigation->view();
        // A failed wait ends `show()` but not the calling test, as ASSERT returns from the current
        // function only.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                host->layoutIfNeeded();
                auto frame = sheet->frame();
                // Both edges are checked because the sheet may sit along the bottom or along the
                // right. The 0.01 allows for rounding: a 305 high sheet in a 568 high host has
                // arrived once its top is at 263.01 or less.
                if (frame.origin.x + frame.size.width > host->bounds().size.width + 0.01 ||
                    frame.origin.y + frame.size.height > host->bounds().size.height + 0.01) {
                    return false;
                }
                // Until the slide has ended the sheet takes no touches.
                auto centre =
                    sheet->convertPointToView({frame.size.width / 2, frame.size.height / 2}, nullptr);
                // The centre may lie on a cell or a label inside the sheet, so a hit on a
                // descendant counts as well.
                auto hit = window->hitTest(centre);
                return hit && hit->isDescendantOfView(sheet.get());
            },
            30));
    }
    // Waits for the dimming layer to leave its superview too, not just for the sheet to call
    // itself hidden. Gives false after 30 seconds.
    bool waitHidden() {
        return RunLoop::main().runUntil(
            [&] { return !sheet->isShown() && !sheet->translucenceView->superview(); }, 30);
    }
    std::vector<std::string> shownTitles() {
        std::vector<std::string> titles;
        sheet->collView->layoutIfNeeded();
        for (long i = 0; i < sheet->collView->numberOfItemsInSection(0); ++i) {
            auto cell = std::dynamic_pointer_cast<QVShareCell>(
                sheet->collView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0)));
            titles.push_back(cell ? cell->item->shareLabel->text() : "?");
        }
        return titles;
    }

    // The fixture holds the screen itself, so its records can still be read after the sheet has
    // been told to forget it. `open()` replaces all four.
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SharingScreen> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<QVShareContainerView> sheet;
};

TEST_F(ShareSheet, TheTargetsAreTheInstalledAppsThenSmsAndCopy) {
    struct Case {
        bool wechat, qq, weibo;
        std::vector<std::string> titles;
        long height;
    };
    // WeChat adds two targets, QQ two and Weibo one, ahead of the two fixed ones. The height goes
    // by rows of 115: two to four targets take one row, six or seven take two, hence 230.
    const Case cases[] = {
        {false, false, false, {"短信", "复制链接"}, 115},
        {true, false, false, {"朋友圈", "微信好友", "短信", "复制链接"}, 115},
        {false, false, true, {"微博", "短信", "复制链接"}, 115},
        {true, true, false, {"朋友圈", "微信好友", "QQ", "QQ空间", "短信", "复制链接"}, 230},
        {true, true, true, {"朋友圈", "微信好友", "微博", "QQ", "QQ空间", "短信", "复制链接"}, 230},
    };
    for (const auto& c : cases) {
        installApps(c.wechat, c.qq, c.weibo);
        QVShareContentModel model;
        // An app installed after the model was made does not join its grid.
        installApps(true, true, true);
        // Rebuilds the grid after the change on purpose: a model that asked the SDKs again would
        // list seven targets in the first case instead of two.
        model.reloadItems();
        std::vector<std::string> titles;
        for (const auto& item : model.items) {
            titles.push_back(item->title);
            // The flag is false here and true on the items of the side panel, as the wide host
            // test checks.
            EXPECT_FALSE(item->type);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(model.getContentHeight(), c.height);
    }
}

TEST_F(ShareSheet, ATapOnEachTargetHandsItsShareTypeToTheScreen) {
    installApps(true, true, true);
    open(320, 568);
    // Share types do not follow the grid order: the first target hands over 5, the second 1.
    const std::pair<const char*, int> targets[] = {{"朋友圈", 5}, {"微信好友", 1}, {"微博", 2},    {"QQ", 3},
                                                   {"QQ空间", 4}, {"短信", 6},     {"复制链接", 7}};
    for (const auto& [title, type] : targets) {
        SCOPED_TRACE(title);
        show();
        // Set back in each round, since the previous tap left it at `Share` and the check below
        // would then pass whatever this tap did.
        QVAuthorizeCoordinator::shareInstance().handleType = QVAuthorizeCoordinator::Login;
        std::shared_ptr<UICollectionViewCell> cell;
        // Finds the cell by its text, not by its position; `cell` stays null when no label
        // matches.
        for (long i = 0; i < sheet->collView->numberOfItemsInSection(0); ++i) {
            auto candidate = std::dynamic_pointer_cast<QVShareCell>(
                sheet->collView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0)));
            if (candidate && candidate->item->shareLabel->text() == title) {
                cell = candidate;
            }
        }
        ASSERT_TRUE(cell);
        // Cleared so that the exact comparison below also catches a tap that is reported twice.
        screen->chosen.clear();
        // An injected touch has to find the cell under it, which is why `show()` waits until the
        // sheet takes touches.
        ASSERT_TRUE(UITouchInjector::tap(cell));
        EXPECT_EQ(screen->chosen, std::vector<int>{type});
        EXPECT_EQ(QVAuthorizeCoordinator::shareInstance().handleType, QVAuthorizeCoordinator::Share);
        // The next round shows the same sheet again, so it has to be fully gone first.
        ASSERT_TRUE(waitHidden());
    }
    EXPECT_EQ(screen->disappeared, 0) << "choosing is not dismissing";
}

TEST_F(ShareSheet, ATallHostGetsABottomSheetAsHighAsItsRowsNeed) {
    struct Case {
        bool wechat, qq, weibo;
        double height;
    };
    // 305 is two rows of 115 plus 75, and 190 is one row plus 75. The header takes 45 of that 75.
    for (const auto& c : {Case{true, true, true, 305}, Case{true, false, false, 190}}) {
        // Comes before `open()`, as a grid model keeps the apps that were installed when it was
        // made.
        installApps(c.wechat, c.qq, c.weibo);
        open(320, 568);
        show();
        EXPECT_EQ(sheet->state, ShareState::Half);
        EXPECT_EQ(sheet->superview(), navigation->view()) << "it covers the navigation bar too";
        auto frame = sheet->frame();
        EXPECT_DOUBLE_EQ(frame.size.height, c.height);
        EXPECT_DOUBLE_EQ(frame.size.width, 320);
        EXPECT_DOUBLE_EQ(frame.origin.x, 0);
        // The sheet's bottom edge meets the host's: the 305 high sheet starts at 263, the 190 high
        // one at 378.
        EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height, 568);
        EXPECT_DOUBLE_EQ(sheet->topContainerView->frame().size.height, 45);
        EXPECT_DOUBLE_EQ(sheet->collView->frame().size.height, c.height - 75);
        EXPECT_FALSE(sheet->closeButton->isHidden());
        EXPECT_TRUE(sameColour(sheet->backgroundColor(), "#ffffff"));
        EXPECT_EQ(sheet->shareLabel->text(), "分享至");
        EXPECT_TRUE(sameColour(sheet->shareLabel->textColor(), "#999999"));
        EXPECT_DOUBLE_EQ(sheet->shareLabel->font()->pointSize(), 12);
        // The next `open()` overwrites `window` and `TearDown()` hides just the last one, so this
        // one is hidden here.
        window->setHidden(true);
    }
}

TEST_F(ShareSheet, AWideOrSquareHostGetsAPanelAlongTheRightEdge) {
    installApps(true, true, true);
    // The square size pins the boundary: equal sides count as wide. Being 350 wide, the panel
    // starts at 218 in the first host and at 50 in the second.
    for (const auto& size : {CGSize{568, 320}, CGSize{400, 400}}) {
        open(size.width, size.height);
        show();
        EXPECT_EQ(sheet->state, ShareState::Full);
        auto frame = sheet->frame();
        EXPECT_DOUBLE_EQ(frame.size.width, 350);
        EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width, size.width);
        EXPECT_DOUBLE_EQ(frame.origin.y, 0);
        EXPECT_DOUBLE_EQ(frame.size.height, size.height);
        EXPECT_TRUE(sheet->closeButton->isHidden());
        // Built from components because the panel is slightly see-through, with an alpha of 0.9.
        auto expected = UIColor::colorWithRed(17 / 255.0, 17 / 255.0, 17 / 255.0, 0.9);
        ASSERT_TRUE(sheet->backgroundColor());
        EXPECT_EQ(rgbaFromColor(*sheet->backgroundColor()), rgbaFromColor(*expected));
        EXPECT_TRUE(sameColour(sheet->shareLabel->textColor(), "#ffffff"));
        EXPECT_DOUBLE_EQ(sheet->shareLabel->font()->pointSize(), 15);
        for (const auto& item : sheet->collDataDelegate->items) {
            EXPECT_TRUE(item->type);
        }
        window->setHidden(true);
    }
}

TEST_F(ShareSheet, EachWayOfClosingTellsTheScreenAndTheCoordinatorWhatItShould) {
    installApps(false, false, false);
    open(320, 568);
    auto& coordinator = QVAuthorizeCoordinator::shareInstance();

    show();
    // With no apps installed the sheet is 190 high and starts at 378, so a point at 100 lies on
    // the dimming layer above it.
    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPoint{160, 100}));
    EXPECT_EQ(screen->disappeared, 1);
    EXPECT_EQ(coordinator.handleType, QVAuthorizeCoordinator::Login) << "the dimming layer leaves it";
    ASSERT_TRUE(waitHidden());

    show();
    ASSERT_TRUE(UITouchInjector::tap(sheet->closeButton));
    // The count runs on through all three ways of closing, so 2 here means one more call.
    EXPECT_EQ(screen->disappeared, 2);
    EXPECT_EQ(coordinator.handleType, QVAuthorizeCoordinator::Share);
    ASSERT_TRUE(waitHidden());

    // The close button left `Share` behind; without this line the last check could not show that
    // `shareHide()` leaves the type alone.
    coordinator.handleType = QVAuthorizeCoordinator::Login;
    show();
    // A hide asked for by code is not a dismissal, so neither the screen's count nor the handle
    // type may change.
    sheet->shareHide();
    EXPECT_EQ(screen->disappeared, 2);
    EXPECT_EQ(coordinator.handleType, QVAuthorizeCoordinator::Login);
    ASSERT_TRUE(waitHidden());

    std::vector<std::string> pages;
    // Records of other pages are passed over. Three shows and three hides must give strict begin
    // and end pairs, whichever way the sheet was closed.
    for (const auto& record : MobClick::state().records) {
        if (record.name == QVShareContainerView::kMobPage) {
            pages.push_back(record.kind);
        }
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"page begin", "page end", "page begin", "page end",
                                               "page begin", "page end"}));
}

TEST_F(ShareSheet, AScreenThatHasGoneStillLetsTheSheetClose) {
    installApps(false, false, false);
    open(320, 568);
    show();
    // Taken away while the sheet is up, so the choice below has no delegate to tell.
    sheet->setDelegate(nullptr);
    sheet->chooseItem(7);
    // The handle type changes without a delegate, so it does not depend on the screen's answer to
    // the choice.
    EXPECT_EQ(QVAuthorizeCoordinator::shareInstance().handleType, QVAuthorizeCoordinator::Share);
    ASSERT_TRUE(waitHidden());
    EXPECT_TRUE(screen->chosen.empty());
}

TEST_F(ShareSheet, AHideThatEndsAfterTheNextShowLeavesThatShowUp) {
    installApps(false, false, false);
    open(320, 568);
    show();
    sheet->shareHide();
    // Shown again at once, without `waitHidden()`, so that the first hide can still be under way.
    show();
    // The predicate never holds, so the loop runs the full half second and the end of the old hide
    // has time to come in. If that took effect, the sheet or its dimming layer would be gone
    // below.
    RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(sheet->isShown());
    EXPECT_TRUE(sheet->translucenceView->superview());
}

// An empty title keeps its brackets. The flag of `getRankShareStr` decides whether the app's name
// stands before the list's name.
TEST(ShareTexts, TheScreensShareSentences) {
    EXPECT_EQ(QVShareContainerView::getWeChatDesc("ABC"), "我在Palvue免费观看《ABC》,邀请你一起来看看!");
    EXPECT_EQ(QVShareContainerView::getWeChatDesc(""), "我在Palvue免费观看《》,邀请你一起来看看!");
    EXPECT_EQ(QVShareContainerView::getDefaultRecommandStr("ABC"), "我正在免费观看《ABC》,邀请你一起来看看!");
    EXPECT_EQ(QVShareContainerView::getRankShareStr("榜", true),
              "我在Palvue《榜》里看到了好多精彩内容,快来看吧!");
    EXPECT_EQ(QVShareContainerView::getRankShareStr("榜", false), "我在《榜》里看到了好多精彩内容,快来看吧!");
}

}  // namespace share_sheet_test
