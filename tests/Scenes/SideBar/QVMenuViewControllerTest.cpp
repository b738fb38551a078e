// The side menu: where its entries come from, how the selection survives a new list, what a tap reports
// and where the "new" badge shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/API/QVRootMenuRequest.h"
#include "App/API/QVUserSession.h"
#include "Scenes/SideBar/MenuItemCell.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "Scenes/SideBar/UserSettingView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/TestSupport.h"

namespace {

// Feeds the menu controller lists written as JSON text and watches its selection, its reports and
// its cells. A list goes into the user defaults under the request's store key, where the
// controller finds it when created and again on loadMenuItems(), so a test must store before it
// calls either. Taps go straight to the delegate method, and the indexes reported through the
// block are collected in the fixture. Defaults and main bundle are process-wide, so the fixture
// resets them around each test.
std::string entry(const std::string& title, int type, int cid = 0, bool mini = false, int version = 0) {
    return R"({"title":")" + title + R"(","content_type":)" + std::to_string(type) + R"(,"cid":)" +
           std::to_string(cid) + R"(,"mini":)" + (mini ? "true" : "false") + R"(,"version":)" +
           std::to_string(version) + "}";
}

// Wraps the entries in a reply with the status "200". The comma goes before each entry but the
// first, so no entries give a valid empty array.
std::string list(const std::vector<std::string>& entries) {
    std::string text = R"({"status":"200","items":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += (i ? "," : "") + entries[i];
    }
    return text + "]}";
}

class QVMenuViewControllerTest : public ::testing::Test {
  protected:
    // Without the reset, a list or a seen version stored by an earlier test would decide what this
    // one shows.
    void SetUp() override {
        RunLoop::main().bindToCurrentThread();
        UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        Bundle::setMainBundle(nullptr);
        UserDefaults::resetStandardUserDefaults();
    }
    static void store(const std::string& text) {
        UserDefaults::standardUserDefaults()->setString(text, QVRootMenuRequest::kStoreKey);
    }
    // Asking for the view loads it, and the layout pass creates the cells that tests look up
    // later. The block is set last, so `reported` holds nothing from the loading itself.
    std::shared_ptr<QVMenuViewController> loadedMenu() {
        auto menu = QVMenuViewController::create();
        menu->view()->setFrame({0, 0, 255, 800});
        menu->menuView->layoutIfNeeded();
        menu->selectedDidChangedBlock = [this](long index) { reported.push_back(index); };
        return menu;
    }
    void select(QVMenuViewController& menu, long item) {
        menu.didSelectItemAtIndexPath(*menu.menuView, NSIndexPath::indexPathForItem(item, 0));
    }

    testing_support::TempHome home;
    std::vector<long> reported;
};

TEST_F(QVMenuViewControllerTest, WithNothingStoredThePackagedListIsRead) {
    auto bundle = home.path() / "bundle";
    std::filesystem::create_directories(bundle);
    // SetUp has emptied the defaults, so the list can come from nowhere but this copy in the
    // bundle.
    std::filesystem::copy_file(testing_support::sourceDir() / "App" / "Resources" / "menu.json",
                               bundle / "menu.json");
    Bundle::setMainBundle(std::make_shared<Bundle>(bundle.string()));
    auto menu = QVMenuViewController::create();
    ASSERT_TRUE(menu->menuItems());
    EXPECT_FALSE(menu->menuItems()->empty());
    auto selected = menu->rootMenuItemAt(menu->currentItemIndex);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->contentType, QVRootMenuItemContentType::Suggest);
    EXPECT_EQ(selected->channelID, 0);
}

TEST_F(QVMenuViewControllerTest, SelectionFollowsItsChannelIntoANewListOrFallsBackToChannelZero) {
    store(list(
        {entry("A", 7, 9, true), entry("B", 7, 0, true), entry("C", 6, 0, true), entry("D", 7, 5, true)}));
    auto menu = QVMenuViewController::create();
    // B is chosen over C, which also has channel 0 but type 6, and over A, which has type 7 but
    // channel 9.
    EXPECT_EQ(menu->currentItemIndex, 1);
    menu->currentItemIndex = 3;

    // D moves from index 3 to 6 and is no longer mini, while index 3 now holds X of channel 7.
    // Keeping the bare index would select the wrong channel.
    store(list({entry("A", 7, 9, true), entry("B", 7, 0, true), entry("C", 6, 0, true),
                entry("X", 7, 7, true), entry("Y", 8), entry("Z", 9), entry("D", 7, 5)}));
    menu->loadMenuItems();
    EXPECT_EQ(menu->currentItemIndex, 6);

    // D is gone, so the selection returns to the type 7 entry with channel 0, now at index 2. C at
    // index 1 has the same channel but another type and is passed over.
    store(list({entry("A", 7, 9, true), entry("C", 6, 0, true), entry("B", 7, 0, true)}));
    menu->loadMenuItems();
    EXPECT_EQ(menu->currentItemIndex, 2);
}

TEST_F(QVMenuViewControllerTest, AListThatDoesNotMapKeepsTheEntries) {
    store(list({entry("A", 7, 0, true), entry("B", 8)}));
    auto menu = QVMenuViewController::create();
    store("not json");
    menu->loadMenuItems();
    ASSERT_TRUE(menu->menuItems());
    // Text that can't be read leaves the two old entries in place, unlike a readable list without
    // entries, which replaces them.
    EXPECT_EQ(menu->menuItems()->size(), 2u);
}

// The service may publish a list without entries: the menu then shows none, and has no page to open.
TEST_F(QVMenuViewControllerTest, AStoredListWithoutEntriesLeavesTheMenuEmpty) {
    store(list({entry("A", 7, 0, true), entry("B", 8)}));
    auto menu = loadedMenu();
    store(list({}));
    menu->loadMenuItems();
    menu->menuView->reloadData();
    menu->menuView->layoutIfNeeded();
    // The list itself still exists and is empty; the lookup of the current index then has to give
    // null rather than read past its end.
    ASSERT_TRUE(menu->menuItems());
    EXPECT_TRUE(menu->menuItems()->empty());
    EXPECT_EQ(menu->rootMenuItemAt(menu->currentItemIndex), nullptr);
}

TEST_F(QVMenuViewControllerTest, WithoutAChannelZeroTheFirstEntryIsDrawnSelected) {
    store(list({entry("A", 6, 0, true), entry("B", 7, 3)}));
    auto menu = loadedMenu();
    // A has channel 0 but type 6, so it does not count as the channel to fall back to; index 0 is
    // the last resort.
    EXPECT_EQ(menu->currentItemIndex, 0);
}

TEST_F(QVMenuViewControllerTest, TapsReportIndexesButPersonalPagesAndLinesKeepTheSelection) {
    store(list({entry("推荐", 7, 0, true), entry("电影", 7, 1, true), entry("", 10), entry("播放记录", 14)}));
    auto menu = loadedMenu();
    select(*menu, 1);
    EXPECT_EQ(menu->currentItemIndex, 1);
    // The entry of type 14 is reported, so its page can open, yet index 1 stays selected.
    select(*menu, 3);
    EXPECT_EQ(menu->currentItemIndex, 1);
    // Item 2 is the separator, type 10. Tapping it adds nothing to the reports, which is why the
    // list below goes from 1 to 3.
    select(*menu, 2);
    EXPECT_EQ(reported, (std::vector<long>{1, 3}));

    ASSERT_TRUE(menu->headerView);
    auto settings = menu->headerView->settingButton.lock();
    ASSERT_TRUE(settings);
    settings->sendActionsForControlEvents(UIControlEventTouchUpInside);
    menu->tapUserSettingView();
    // The header has no item index, so its two taps use numbers far above this list's indexes: 100
    // for the settings button, 101 for the user area.
    EXPECT_EQ(reported, (std::vector<long>{1, 3, 100, 101}));
    EXPECT_EQ(menu->indexForContentType(QVRootMenuItemContentType::History), 3);
    // No entry here has this type, and the answer is the current selection, 1, not 0.
    EXPECT_EQ(menu->indexForContentType(QVRootMenuItemContentType::Rank), 1);
}

TEST_F(QVMenuViewControllerTest, BadgeShowsForVersionsNotSeenYet) {
    // Version 2 counts as seen before the menu loads. A has version 0, which gets no badge
    // although it differs from 2; D has exactly the stored 2.
    UserDefaults::standardUserDefaults()->setInt64(2, QVMenuViewController::MenuItemSuggestVersionKey);
    store(list({entry("A", 7, 0, true), entry("B", 7, 1, true, 3), entry("C", 7, 2, true, 4),
                entry("D", 8, 0, false, 2)}));
    auto menu = loadedMenu();
    // Also false when the item has no cell on show, so the 800-point view must be tall enough for
    // the entries asked about.
    auto badged = [&](long item) {
        auto cell = menu->menuView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0));
        return cell && cell->contentView()->viewWithTag(QVMenuViewController::kBadgeTag) != nullptr;
    };
    EXPECT_FALSE(badged(0));
    EXPECT_TRUE(badged(1));
    EXPECT_TRUE(badged(2));
    EXPECT_FALSE(badged(3));

    select(*menu, 1);
    // Choosing an entry reloads the menu; the new cells have to be laid out before their badges
    // can be looked up.
    menu->menuView->layoutIfNeeded();
    EXPECT_EQ(
        UserDefaults::standardUserDefaults()->int64ForKey(QVMenuViewController::MenuItemSuggestVersionKey),
        3);
    EXPECT_FALSE(badged(1));
    EXPECT_TRUE(badged(2));
    // The badge goes by difference, not by order: once 3 is stored, D's version 2 no longer
    // matches and D gains a badge, while B's 3 now matches and loses its own.
    EXPECT_TRUE(badged(3));
}

// The badge sits at the end of its title's text while every title keeps the place the tile gives it: a
// square's title stays centred, also in a cell reused after the menu reloads, and a row's stays at its left.
TEST_F(QVMenuViewControllerTest, BadgesFollowTheTextAndTitlesKeepTheirPlaceAcrossReloads) {
    // The first three are mini and become squares, the other two rows. Nothing is stored as seen,
    // so the entries with version 2, items 2 and 3, carry badges.
    store(list({entry("推荐", 7, 0, true), entry("电影", 7, 1, true), entry("纪录片", 7, 2, true, 2),
                entry("专题", 8, 0, false, 2), entry("排行榜", 9, 0, false)}));
    auto menu = loadedMenu();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (long item = 0; item < 5; ++item) {
            SCOPED_TRACE(item);
            auto cell = std::dynamic_pointer_cast<MenuItemCell>(
                menu->menuView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
            // A failed ASSERT here leaves just the lambda; the test goes on to its next pass, and
            // the traces tell which pass and item failed.
            ASSERT_TRUE(cell);
            auto title = cell->titleLabel.lock();
            ASSERT_TRUE(title);
            CGRect frame = title->frame();
            bool square = item < 3;
            if (square) {
                EXPECT_DOUBLE_EQ(CGRectGetMidX(frame), CGRectGetMidX(cell->contentView()->bounds()));
                EXPECT_DOUBLE_EQ(frame.size.width, 85);
            } else {
                EXPECT_DOUBLE_EQ(frame.origin.x, 60);
                EXPECT_DOUBLE_EQ(frame.size.width, 120);
            }
            auto badge = cell->contentView()->viewWithTag(QVMenuViewController::kBadgeTag);
            EXPECT_EQ(badge != nullptr, item == 2 || item == 3);
            if (badge) {
                double text = title->sizeThatFits(frame.size).width;
                // A square's text is centred in its title, a row's starts at the left edge. A text
                // 45 points wide ends at 42.5 + 22.5 = 65 in an 85-point square, and at 60 + 45 =
                // 105 in a row.
                double end = square ? CGRectGetMidX(frame) + text / 2 : frame.origin.x + text;
                EXPECT_NEAR(badge->frame().origin.x, end, 0.5);
            }
        }
    };
    check("first layout");
    // Choosing a channel reloads the menu: its cells are handed out again.
    select(*menu, 1);
    menu->menuView->layoutIfNeeded();
    check("after a reload");
    select(*menu, 0);
    menu->menuView->layoutIfNeeded();
    check("after another reload");
}

TEST_F(QVMenuViewControllerTest, HeaderShowsTheLoginTipUntilAUserIsStored) {
    store(list({entry("A", 7, 0, true), entry("B", 8)}));
    auto menu = loadedMenu();
    ASSERT_TRUE(menu->headerView);
    auto name = menu->headerView->userNameLabel.lock();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QVMenuViewController::loginTipString);
    // The settings button shows its picture at rest: without one a person finds no way to the settings.
    auto settings = menu->headerView->settingButton.lock();
    ASSERT_TRUE(settings);
    auto normal = settings->imageForState(UIControlStateNormal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->name(), "5-1 菜单头像区设置icon");
    // The session is stored before "login" is posted, because the label is expected to show the
    // name as soon as the post returns.
    QVUserSession::storeText(R"({"userNme":"小明","token":"t"})");
    NotificationCenter::defaultCenter().postNotificationName("login");
    EXPECT_EQ(name->text(), "小明");
    // The test leaves the stored text alone here; the notification has to be enough to bring the
    // tip back.
    NotificationCenter::defaultCenter().postNotificationName("logout");
    EXPECT_EQ(name->text(), QVMenuViewController::loginTipString);
}

}  // namespace
