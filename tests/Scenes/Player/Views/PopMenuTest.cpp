// The arrow pop-up menu: where its arrow stands, how its rows look, what a tap does, and the player
// screen's resolution menu built on it.
#include <gtest/gtest.h>

#include "App/View/QVMenuItemCell.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerScreenLink.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVPopMenuController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

// A player screen that only counts what a resolution change asks of it.
class ArrowMenuScreen : public QVPlayerScreenLink {
  public:
    std::optional<std::vector<QVResolution>> fetched;
    int stops = 0;
    int networkSteps = 0;

    bool hasResolutionFetcher() const override { return fetched.has_value(); }
    std::vector<QVResolution> fetchedResolutions() const override {
        return fetched.value_or(std::vector<QVResolution>{});
    }
    void saveRecord() override {}
    void stop() override {
        ++stops;
        player = OvPlayer::create();
    }
    void processNetworkStatus() override { ++networkSteps; }
};

class PopMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 667, 375));
        window->setHidden(false);
    }
    void TearDown() override { RunLoop::main().reset(); }

    std::shared_ptr<QVMenuItemCell> row(const QVPopMenuControllerPtr& menu, long index) {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<QVMenuItemCell>(
            menu->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0)));
    }
    // The middle of a row in window coordinates.
    CGPoint rowPoint(const QVPopMenuControllerPtr& menu, long index) const {
        CGRect table = menu->tableView()->frame();
        return CGPointMake(CGRectGetMidX(table), table.origin.y + menu->menuItemHeight * (index + 0.5));
    }
    static QVMenuItemPtr item(const std::string& title, std::function<void(long)> action = {}) {
        auto made = std::make_shared<QVMenuItem>();
        made->title = title;
        made->action = std::move(action);
        return made;
    }

    testing_support::TempHome home;
    std::shared_ptr<UIWindow> window;
};

}  // namespace

TEST_F(PopMenu, ArrowStandsBesideTheTableAndKeepsClearOfItsCorners) {
    struct Case {
        long direction;
        CGRect table;
        CGRect target;
        CGRect arrow;
    };
    const CGRect table = CGRectMake(0, 50, 100, 90);
    const std::vector<Case> cases = {
        {1, table, CGRectMake(40, 0, 20, 20), CGRectMake(45, 43, 10, 7)},
        // Target left of minX + r + aw/2: the arrow stops at that bound, not under the target.
        {2, table, CGRectMake(0, 200, 6, 6), CGRectMake(5, 140, 10, 7)},
        {2, table, CGRectMake(300, 200, 6, 6), CGRectMake(85, 140, 10, 7)},
        {3, CGRectMake(100, 50, 100, 90), CGRectMake(0, 0, 10, 10), CGRectMake(93, 55, 7, 10)},
        {4, CGRectMake(100, 50, 100, 90), CGRectMake(300, 90, 10, 10), CGRectMake(200, 90, 7, 10)},
        {7, table, CGRectMake(40, 0, 20, 20), CGRectMake(45, 43, 10, 7)},
        {0, table, CGRectMake(40, 0, 20, 20), CGRectZero},
    };
    for (const auto& c : cases) {
        auto menu = std::make_shared<QVPopMenuController>();
        menu->arrowDirection = c.direction;
        menu->tableView()->setFrame(c.table);
        auto host = std::make_shared<UIView>(CGRectMake(0, 0, 400, 400));
        menu->attachToView(host, c.target);
        ASSERT_TRUE(menu->arrowView()) << c.direction;
        EXPECT_EQ(menu->arrowView()->frame(), c.arrow) << "direction " << c.direction;
        ASSERT_EQ(host->subviews().size(), 2u);
        EXPECT_EQ(host->subviews()[0], menu->tableView());
        EXPECT_EQ(host->subviews()[1], menu->arrowView());
        EXPECT_EQ(menu->arrowView()->menuController, menu);
    }
}

TEST_F(PopMenu, AttachedMenuIsARoundedTranslucentTableOfFixedRows) {
    auto menu = std::make_shared<QVPopMenuController>();
    EXPECT_EQ(menu->CellReuseId(), "CellReuseId");
    EXPECT_EQ(menu->arrowDirection, 1);
    EXPECT_FALSE(menu->tableView()->isScrollEnabled());
    EXPECT_EQ(menu->tableView()->separatorStyle, UITableViewCellSeparatorStyle::None);
    menu->menuItems = {item("一"), item("二")};
    menu->tableView()->setFrame(CGRectMake(10, 10, 120, 90));
    menu->attachToView(window, CGRectMake(0, 120, 40, 40));
    EXPECT_EQ(menu->tableView()->layer()->cornerRadius, 5);
    EXPECT_EQ(menu->tableView()->rowHeight, 45);
    EXPECT_NE(window->recursiveDescription().find("QVArrowView"), std::string::npos);
    ASSERT_TRUE(row(menu, 1));
    EXPECT_EQ(row(menu, 1)->frame().origin.y, 45);
}

TEST_F(PopMenu, RowsShowPictureTitleColourAndLineByTheirItem) {
    auto picture = std::make_shared<UIImage>(CGSizeMake(20, 20), 1);
    auto grey = std::make_shared<UIImage>(CGSizeMake(20, 20), 1);
    auto withIcon = item("一");
    withIcon->icon = picture;
    withIcon->disableIcon = grey;
    auto disabledWithIcon = item("二");
    disabledWithIcon->icon = picture;
    disabledWithIcon->disableIcon = grey;
    disabledWithIcon->enabled = false;
    auto plain = item("三");
    auto disabledPlain = item("四");
    disabledPlain->enabled = false;
    auto untitled = std::make_shared<QVMenuItem>();
    auto menu = std::make_shared<QVPopMenuController>();
    menu->menuItems = {withIcon, disabledWithIcon, plain, disabledPlain, untitled};
    menu->tableView()->setFrame(CGRectMake(0, 0, 140, 225));
    menu->attachToView(window, CGRectMake(0, 300, 10, 10));

    struct Expected {
        UIImagePtr picture;
        double iconWidth;
        std::string colour;
        std::string title;
        bool lineHidden;
    };
    const std::string own = QVMenuItemCell::ownTitleColor()->hexString();
    const std::vector<Expected> unselected = {
        {picture, QVMenuItemCell::kIconWidth, own, "一", false},
        {grey, QVMenuItemCell::kIconWidth, "#666666", "二", false},
        {nullptr, 0, own, "三", false},
        {nullptr, 0, "#666666", "四", false},
        {nullptr, 0, own, "", true},
    };
    auto check = [&](const std::vector<Expected>& expected) {
        for (size_t i = 0; i < expected.size(); ++i) {
            auto cell = row(menu, static_cast<long>(i));
            ASSERT_TRUE(cell) << i;
            EXPECT_EQ(cell->iconImageView.lock()->image(), expected[i].picture) << i;
            EXPECT_EQ(cell->iconWidthConstraint.lock()->constant(), expected[i].iconWidth) << i;
            EXPECT_EQ(cell->itemTitleLabel.lock()->textColor()->hexString(), expected[i].colour) << i;
            EXPECT_EQ(cell->itemTitleLabel.lock()->text(), expected[i].title) << i;
            EXPECT_EQ(cell->lineView.lock()->isHidden(), expected[i].lineHidden) << i;
            EXPECT_TRUE(cell->backgroundColor() && *cell->backgroundColor() == *UIColor::clearColor()) << i;
            EXPECT_EQ(cell->backgroundView(), nullptr) << i;
            EXPECT_NE(cell->selectedBackgroundView(), nullptr) << i;
        }
    };
    check(unselected);

    // The chosen row turns red; the rows reloaded around it show nothing of what they showed before.
    menu->selectedIndex = 0;
    menu->menuItems = {plain, withIcon, disabledPlain, untitled, disabledWithIcon};
    menu->tableView()->reloadData();
    check({
        {nullptr, 0, "#C5242B", "三", false},
        {picture, QVMenuItemCell::kIconWidth, own, "一", false},
        {nullptr, 0, "#666666", "四", false},
        {nullptr, 0, own, "", false},
        {grey, QVMenuItemCell::kIconWidth, "#666666", "二", true},
    });
}

TEST_F(PopMenu, TapCallsTheRowsActionWithItsIndexEnabledOrNot) {
    std::vector<long> calls;
    auto disabled = item("二", [&](long index) { calls.push_back(index); });
    disabled->enabled = false;
    auto menu = std::make_shared<QVPopMenuController>();
    menu->menuItems = {item("一", [&](long index) { calls.push_back(index); }), disabled, item("三")};
    menu->tableView()->setFrame(CGRectMake(100, 100, 140, 135));
    menu->attachToView(window, CGRectMake(100, 40, 40, 40));
    UITouchInjector::tapAt(window, rowPoint(menu, 0));
    UITouchInjector::tapAt(window, rowPoint(menu, 1));
    UITouchInjector::tapAt(window, rowPoint(menu, 2));
    EXPECT_EQ(calls, (std::vector<long>{0, 1}));
    // Neither a tap nor the menu closes it.
    EXPECT_EQ(menu->tableView()->superview(), window);
}

TEST_F(PopMenu, RemoveTakesTableAndArrowAwayAndBeforeAttachingOnlyTheTable) {
    auto early = std::make_shared<QVPopMenuController>();
    window->addSubview(early->tableView());
    early->remove();
    EXPECT_EQ(early->tableView()->superview(), nullptr);
    EXPECT_EQ(early->arrowView(), nullptr);

    std::weak_ptr<QVPopMenuController> gone;
    {
        auto menu = std::make_shared<QVPopMenuController>();
        gone = menu;
        menu->tableView()->setFrame(CGRectMake(0, 0, 100, 45));
        menu->attachToView(window, CGRectMake(0, 100, 10, 10));
    }
    // Shown, the arrow keeps its menu.
    auto menu = gone.lock();
    ASSERT_TRUE(menu);
    auto arrow = menu->arrowView();
    menu->remove();
    EXPECT_EQ(menu->tableView()->superview(), nullptr);
    EXPECT_EQ(arrow->superview(), nullptr);
    arrow.reset();
    menu.reset();
    EXPECT_TRUE(gone.expired()) << "a removed menu is not kept alive by its own arrow";
}

TEST_F(PopMenu, ResolutionMenuListsTheLevelsHighestFirstWithThePlayingOneSelected) {
    auto screen = std::make_shared<ArrowMenuScreen>();
    auto empty = QVPlayerScreenLink::createResolutionPopMenu(screen);
    EXPECT_TRUE(empty->menuItems.empty());
    EXPECT_EQ(empty->arrowDirection, 1);

    screen->allResolutions =
        std::vector<QVResolution>{QVResolution::Low, QVResolution::High, QVResolution::Real};
    struct Case {
        std::optional<QVResolution> current;
        std::optional<long> selected;
    };
    for (const auto& c : std::vector<Case>{{QVResolution::High, 1},
                                           {std::nullopt, std::nullopt},
                                           {QVResolution::Super, std::nullopt},
                                           {QVResolution::Low, 2}}) {
        screen->currentResolution = c.current;
        auto menu = QVPlayerScreenLink::createResolutionPopMenu(screen);
        std::vector<std::string> titles;
        for (const auto& row : menu->menuItems) {
            titles.push_back(row->title.value_or("?"));
            EXPECT_TRUE(row->enabled);
            EXPECT_FALSE(row->icon || row->disableIcon);
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"原画", "高清", "流畅"}));
        EXPECT_EQ(menu->selectedIndex, c.selected);
        EXPECT_EQ(menu->arrowDirection, 2);
        EXPECT_EQ(menu->arrowView(), nullptr) << "made, not attached";
    }
}

TEST_F(PopMenu, ChoosingARowClosesTheMenuAndPlaysThatLevel) {
    auto screen = std::make_shared<ArrowMenuScreen>();
    screen->bottomView = QVPlayerBottomView::initWithPlayer(screen);
    screen->topView = QVPlayerTopView::create();
    screen->player = OvPlayer::create();
    // Listed twice by the fetch: by position the third row would be taken for "高清".
    screen->fetched = std::vector<QVResolution>{QVResolution::High, QVResolution::High, QVResolution::Low};
    screen->allResolutions =
        std::vector<QVResolution>{QVResolution::Low, QVResolution::High, QVResolution::Real};
    screen->currentResolution = QVResolution::High;

    auto show = [&] {
        auto menu = QVPlayerScreenLink::createResolutionPopMenu(screen);
        menu->tableView()->setFrame(CGRectMake(500, 150, 100, 135));
        menu->attachToView(window, CGRectMake(520, 300, 40, 40));
        screen->setPopMenuController(menu);
        screen->bottomView->resolutionListButton->setSelected(true);
        screen->topView->moreButton->setSelected(true);
        return menu;
    };
    auto menu = show();
    auto arrow = menu->arrowView();
    UITouchInjector::tapAt(window, rowPoint(menu, 2));
    EXPECT_EQ(menu->tableView()->superview(), nullptr);
    EXPECT_EQ(arrow->superview(), nullptr);
    EXPECT_EQ(screen->popMenuController(), nullptr);
    EXPECT_FALSE(screen->bottomView->resolutionListButton->isSelected());
    EXPECT_FALSE(screen->topView->moreButton->isSelected());
    EXPECT_EQ(screen->currentResolution, QVResolution::Low);
    EXPECT_EQ(screen->forceResolution, QVResolution::Low);
    EXPECT_EQ(screen->bottomView->resolutionListButton->titleForState(UIControlStateNormal), "流畅");
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("PreferredResolutionKey"), 1);
    EXPECT_EQ(screen->stops, 1);
    EXPECT_EQ(screen->networkSteps, 0) << "the network step waits for a turn of the main queue";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return screen->networkSteps == 1; }, 10));

    // A level the fetch lacks only closes the menu.
    menu = show();
    UITouchInjector::tapAt(window, rowPoint(menu, 0));
    EXPECT_EQ(menu->tableView()->superview(), nullptr);
    EXPECT_FALSE(screen->bottomView->resolutionListButton->isSelected());
    EXPECT_EQ(screen->currentResolution, QVResolution::Low);
    EXPECT_EQ(screen->stops, 1);

    // A screen that is gone is left alone.
    menu = show();
    std::weak_ptr<ArrowMenuScreen> weak = screen;
    auto bottom = screen->bottomView;
    screen.reset();
    ASSERT_TRUE(weak.expired());
    UITouchInjector::tapAt(window, rowPoint(menu, 1));
    EXPECT_EQ(menu->tableView()->superview(), window);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("PreferredResolutionKey"), 1);
}
