// The start picture view and its interest tiles: rows of two with tags from 100, the start button that
// reports no list without interests and opens the guidance with them, tiles chosen and unchosen by taps,
// the confirm button's list (empty is not none), the dimmed status, and a tile's check mark.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scenes/Splash/View/QVInterestGuidanceCell.h"
#include "Scenes/Splash/View/QVStartPictureView.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using ChosenList = std::optional<std::vector<QVInterestsurveyItemModelPtr>>;

// Drives the start picture view by sending events to its buttons and reading back its frames,
// alphas and the list it reports. Interests are numbered from 0 in both id and title, so a
// reported item shows its position. Chosen state lives in the view's selectedArray, one flag per
// interest at the same index, and tile buttons find their flag through their tag. Reports arrive
// through completeHandler, where no list and an empty list mean different things. The tile is also
// tested alone, and a last test measures the drawn start button.
std::vector<QVInterestsurveyItemModelPtr> pictureInterests(size_t count) {
    std::vector<QVInterestsurveyItemModelPtr> items;
    for (size_t i = 0; i < count; ++i) {
        auto item = std::make_shared<QVInterestsurveyItemModel>();
        item->id = "i" + std::to_string(i);
        item->title = "t" + std::to_string(i);
        items.push_back(item);
    }
    return items;
}

class StartPictureViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        view = QVStartPictureView::create(CGRect{0, 0, 320, 568});
        view->completeHandler = [this](const ChosenList& chosen) {
            ++reports;
            last = chosen;
        };
        view->layoutIfNeeded();
    }
    // The flags must be as many as the interests, as a tile's tag less 100 is the index into both.
    // The table is reloaded last, when the two agree.
    void offer(size_t count) {
        view->interestModel = pictureInterests(count);
        view->selectedArray.assign(count, false);
        view->tableView->reloadData();
    }
    // Two interests share a section with a single row. The cell comes from the data source and may
    // not be the one on screen, but its taps change the same flags.
    std::shared_ptr<QVInterestGuidanceCell> row(long section) {
        return std::dynamic_pointer_cast<QVInterestGuidanceCell>(
            view->cellForRowAtIndexPath(*view->tableView, NSIndexPath::indexPathForRow(0, section)));
    }

    QVStartPictureViewPtr view;
    // Counted apart from `last`, which is empty both before any report and after a report without
    // a list.
    int reports = 0;
    ChosenList last;
};

TEST_F(StartPictureViewTest, TwentyInterestsMakeTenRowsTaggedFrom100) {
    offer(20);
    EXPECT_EQ(view->numberOfSectionsInTableView(*view->tableView), 10);
    auto last = row(9);
    ASSERT_TRUE(last);
    // Section 9 starts at interest 18, so its tags are 100 + 18 and 100 + 19.
    EXPECT_EQ(last->leftView()->selectedButton->tag, 118);
    EXPECT_EQ(last->rightView()->selectedButton->tag, 119);
    EXPECT_EQ(last->leftView()->titleLabel->text(), "t18");
    EXPECT_EQ(last->rightModel, view->interestModel[19]);
    offer(1);
    // Sections are whole pairs: one interest halves to 0.
    EXPECT_EQ(view->numberOfSectionsInTableView(*view->tableView), 0);
}

TEST_F(StartPictureViewTest, WithoutInterestsTheStartButtonReportsNoList) {
    // A finger lifted outside the button counts as a tap as well.
    view->startButton->sendActionsForControlEvents(UIControlEventTouchUpOutside);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(last);
    EXPECT_LT(view->headerView->frame().origin.y, 0) << "the guidance stays out of sight";
}

TEST_F(StartPictureViewTest, TheGuidanceOpensAndReportsTheChosenTilesInOrder) {
    offer(4);
    // Closed, the 64-point header sits just above the screen and the footer just below its 568
    // points.
    EXPECT_EQ(view->headerView->frame().origin.y, -64);
    EXPECT_EQ(view->footerView->frame().origin.y, 568);
    // Set to the default first, so that light content afterwards can be the view's doing alone.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    view->startButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    view->layoutIfNeeded();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle, UIStatusBarStyle::LightContent)
        << "light text on the dark title bar";
    // The application object is shared, so the style is put back for the tests that follow.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    EXPECT_EQ(view->headerView->frame().origin.y, 0);
    EXPECT_EQ(view->footerView->frame().origin.y, 568 - 64);
    EXPECT_EQ(view->tableView->frame().origin.y, 64);
    EXPECT_EQ(view->logoImageView->alpha(), 0);
    EXPECT_DOUBLE_EQ(view->bgView->alpha(), 0.8);

    // Two 16:9 tiles share the width less three 10-point gaps, and the row is as tall as they are.
    view->tableView->layoutIfNeeded();
    auto shown = std::dynamic_pointer_cast<QVInterestGuidanceCell>(
        view->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(shown);
    // (320 - 30) / 2 = 145 points a tile, and 145 * 0.5625 is about 81.6 high. The right tile
    // starts after a gap, a tile and a gap: 10 + 145 + 10 = 165.
    EXPECT_NEAR(shown->frame().size.height, 145 * 0.5625, 0.5);
    EXPECT_NEAR(shown->rightView()->frame().size.width, 145, 0.5);
    EXPECT_NEAR(shown->rightView()->frame().origin.x, 165, 0.5);

    auto first = row(0);
    auto second = row(1);
    // Named by index: the second row's right tile is interest 3, its left one 2, and the first
    // row's right tile is 1.
    auto& tileThree = *second->rightView();
    auto& tileTwo = *second->leftView();
    auto& tileOne = *first->rightView();
    tileThree.selectedButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    tileOne.selectedButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    tileTwo.selectedButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    tileTwo.selectedButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Tapped in the order 3, 1, 2, 2. The second tap on 2 clears its flag, leaving 1 and 3.
    EXPECT_EQ(view->selectedArray, (std::vector<bool>{false, true, false, true}));
    EXPECT_FALSE(tileThree.selectedImageView->isHidden());
    EXPECT_TRUE(tileTwo.selectedImageView->isHidden()) << "tapped twice";

    view->confirmButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(reports, 1);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->size(), 2u);
    // i1 comes before i3 although 3 was tapped first: the list is read from the flags in index
    // order.
    EXPECT_EQ((*last)[0]->id, "i1");
    EXPECT_EQ((*last)[1]->id, "i3");
}

TEST_F(StartPictureViewTest, NothingChosenIsAnEmptyListNotNone) {
    offer(1);
    view->startButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(reports, 0) << "one interest still opens the guidance";
    view->confirmButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(reports, 1);
    // The optional holds a list, and the list is empty. A start without interests would leave the
    // optional itself empty.
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->empty());
}

TEST_F(StartPictureViewTest, TheDimmedStatusTouchesTheStartButtonOnlyOnTheFirstStart) {
    double logoY = view->logoImageView->frame().origin.y;
    view->setIsFirst(false);
    EXPECT_TRUE(view->startButton->isHidden());
    // A value the view does not set itself, so that finding 0.5 again shows the button was left
    // alone.
    view->startButton->setAlpha(0.5);
    view->setStartStatus(false);
    EXPECT_EQ(view->bgImageView->alpha(), 0);
    EXPECT_DOUBLE_EQ(view->bgView->alpha(), 0.4);
    EXPECT_DOUBLE_EQ(view->startButton->alpha(), 0.5);
    EXPECT_EQ(view->jieShao->alpha(), 1);
    // Besides dimming, the status moves the logo up by 30 points.
    EXPECT_EQ(view->logoImageView->frame().origin.y, logoY - 30);

    view->setIsFirst(true);
    view->setStartStatus(false);
    // On a first start the button is brought from 0.5 to full and the slogans vanish to make room
    // for it.
    EXPECT_EQ(view->startButton->alpha(), 1);
    EXPECT_EQ(view->jieShao->alpha(), 0);
    EXPECT_EQ(view->introduction->alpha(), 0);

    view->setViewAlpha(0);
    // The casts give the braced list one element type, which the loop needs.
    for (const auto& part : {view->bgView, UIViewPtr(view->bgImageView), UIViewPtr(view->logoImageView),
                             UIViewPtr(view->introduction), UIViewPtr(view->jieShao)}) {
        EXPECT_EQ(part->alpha(), 0);
    }
}

TEST(InterestTile, TheCheckMarkFollowsWhicheverChangedLast) {
    detail_test::useDetailBundle();
    auto tile = QVInterestView::create(CGRect{0, 0, 160, 90});
    EXPECT_TRUE(tile->selectedImageView->isHidden());
    tile->setIsSelected(true);
    EXPECT_FALSE(tile->selectedImageView->isHidden());
    EXPECT_TRUE(tile->selectedButton->isSelected());
    // The mark follows the button through observation, but the tile's own isSelected() is not
    // written back and stays true.
    tile->selectedButton->setSelected(false);
    EXPECT_TRUE(tile->selectedImageView->isHidden());
    EXPECT_TRUE(tile->isSelected());
    // This extra reference keeps the button alive past its tile. An observer left on it would then
    // point at a destroyed tile.
    auto button = tile->selectedButton;
    tile.reset();
    EXPECT_EQ(button->observationCount("selected"), 0u) << "the tile stops observing as it goes";
}

}  // namespace

namespace {

// With the picture the app ships, the start button's title and its mark stand together in the middle of
// the screen: the button sits 15 points left of the middle so that the mark on its right end balances it.
TEST(StartPictureViewLook, TheStartButtonsTitleAndMarkStandInTheMiddle) {
    auto before = Bundle::mainBundle();
    Bundle::setMainBundle(
        std::make_shared<Bundle>((testing_support::sourceDir() / "App" / "Resources").string()));
    auto view = QVStartPictureView::create(CGRect{0, 0, 375, 667});
    view->setIsFirst(true);
    view->layoutIfNeeded();
    // Put back before the checks, since a failed ASSERT would otherwise leave the app's resources
    // set for later tests.
    Bundle::setMainBundle(before);
    CGRect button = view->startButton->frame();
    // At scale 1 a pixel is a point, so frames can be used as pixel positions.
    auto picture = drawViewHierarchy(*view, 1).image;
    // Start values are crossed on purpose: with nothing white found, right stays below left and
    // the ASSERT catches it.
    int left = picture->pixelWidth();
    int right = -1;
    for (int y = static_cast<int>(button.origin.y); y < static_cast<int>(CGRectGetMaxY(button)); ++y) {
        // Scans the button's height but the full width, so a mark drawn beyond the button's frame
        // is measured too.
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            RGBA p = picture->pixelAt(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left) << "nothing white drawn on the button's line";
    // The + 1 takes the right edge of the last column. Columns 140 to 234 give (140 + 234 + 1) / 2
    // = 187.5, exactly the middle of 375.
    EXPECT_NEAR((left + right + 1) / 2.0, 375 / 2.0, 4) << left << " to " << right;
}

}  // namespace
