/*
 * Checks the swipeable feed cards: where their views land, how they are styled, and how the more
 * button opens and closes the row buttons. Cells come from the create factory and are laid out at
 * a fixed 375 by 320 before their frames are read. The tap test instead puts a cell in a window
 * and drives the main run loop by hand, because it depends on touch delivery and on time passing.
 */
#include "Scenes/Feed/QVFeedCell.h"

#include <gtest/gtest.h>

#include "App/View/QVCellSwipeButton.h"
#include "App/View/UIImage+QV.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Returns the cell with its concrete type kept, so creation and layout fit in one expression. The
// height of 320 is imposed, not solved from the content, and expectations such as the bar's bottom
// edge rely on it.
template <typename Cell>
std::shared_ptr<Cell> laidOut(std::shared_ptr<Cell> cell) {
    cell->setFrame(CGRect{0, 0, 375, 320});
    cell->layoutIfNeeded();
    return cell;
}

// Collects the frames in a fixed order, so two cells can be compared with one vector comparison.
// On the way it checks that each view sits directly in the top container, since frames are only
// comparable within the same superview.
std::vector<CGRect> cardFrames(const QVFeedCell& cell) {
    std::vector<CGRect> frames;
    for (const UIViewPtr& view :
         {UIViewPtr(cell.posterImageView), UIViewPtr(cell.categoryImageView), UIViewPtr(cell.categoryLabel),
          UIViewPtr(cell.watchedImageView), UIViewPtr(cell.watchedLabel), UIViewPtr(cell.titleLabel),
          UIViewPtr(cell.subTitleLabel), UIViewPtr(cell.moreButton), cell.bottomView}) {
        EXPECT_EQ(view->superview(), cell.topContainerView);
        frames.push_back(view->frame());
    }
    return frames;
}

class SwipeFeedCell : public ::testing::Test {
  protected:
    // Runs before each test body, so the bundle is chosen before a cell is created or an image is
    // looked up by name.
    void SetUp() override { detail_test::useDetailBundle(); }
};

TEST_F(SwipeFeedCell, BigCardHasAFullWidthPictureWithTheMoreButtonUnderItsRightEdge) {
    auto cell = laidOut(QVSwipeCell::create<QVBigFeedCell>());
    auto poster = cell->posterImageView->frame();
    EXPECT_EQ(poster.origin.x, 0);
    EXPECT_EQ(poster.origin.y, 0);
    EXPECT_EQ(poster.size.width, 375);
    auto more = cell->moreButton->frame();
    EXPECT_EQ(more.origin.x, 375 - 44);
    EXPECT_EQ(more.origin.y, poster.origin.y + poster.size.height);
    EXPECT_EQ(more.size.height, 44);
    EXPECT_FALSE(cell->moreButton->isHidden());
    EXPECT_EQ(cell->categoryImageView->frame().origin.x, 12);
    EXPECT_EQ(cell->categoryLabel->frame(), cell->categoryImageView->frame());
    auto title = cell->titleLabel->frame();
    EXPECT_EQ(title.origin.x, 15);
    // The title runs from 15 to 346, which leaves it 331 points wide and 29 short of the right
    // edge.
    EXPECT_EQ(title.origin.x + title.size.width, 375 - 29);
    auto count = cell->watchedLabel->frame();
    EXPECT_EQ(count.origin.x + count.size.width, 375);
    EXPECT_EQ(count.size.width, 55);
    // The count label is flush right and spans 320 to 375, so the icon has to end at 315.
    EXPECT_EQ(cell->watchedImageView->frame().origin.x + cell->watchedImageView->frame().size.width,
              count.origin.x - 5);
    auto bar = cell->bottomView->frame();
    EXPECT_EQ(bar.size.height, 20);
    EXPECT_EQ(bar.origin.y + bar.size.height, 320);
    EXPECT_EQ(bar.size.width, 375);
    EXPECT_EQ(cell->titleLabel->font()->pointSize(), 18);
    // Both sides are dereferenced to compare the colors themselves; comparing the pointers would
    // ask for the same object.
    EXPECT_EQ(*cell->titleLabel->textColor(), *UIColor::colorWithHexString("#444444"));
    EXPECT_EQ(cell->watchedLabel->font()->pointSize(), 11);
}

TEST_F(SwipeFeedCell, SmallCardHasItsPictureLeftAndTheTextsRightOfIt) {
    auto cell = laidOut(QVSwipeCell::create<QVSmallFeedCell>());
    auto poster = cell->posterImageView->frame();
    EXPECT_EQ(poster.origin.x, 0);
    EXPECT_EQ(poster.origin.y, 16);
    EXPECT_EQ(poster.size.width, 149);
    EXPECT_EQ(cell->titleLabel->frame().origin.x, 149 + 15);
    EXPECT_EQ(cell->titleLabel->frame().origin.y, 16);
    EXPECT_EQ(cell->subTitleLabel->frame().origin.x, 149 + 15);
    auto icon = cell->watchedImageView->frame();
    EXPECT_EQ(icon.origin.x, 149 + 15);
    // The icon's top hangs off the subtitle's bottom edge plus 16, so it moves down when the
    // subtitle grows taller.
    EXPECT_EQ(icon.origin.y,
              cell->subTitleLabel->frame().origin.y + cell->subTitleLabel->frame().size.height + 16);
    EXPECT_EQ(icon.size.width, 20);
    EXPECT_EQ(icon.size.height, 12);
    // The offsets add up to 149 + 15 + 20 + 5 = 189.
    EXPECT_EQ(cell->watchedLabel->frame().origin.x, icon.origin.x + 20 + 5);
    EXPECT_EQ(cell->moreButton->frame(), (CGRect{375 - 44, 0, 44, 44}));
}

// Unlike the QVFeedCell1 cards, which stay unplaced when they come from an archive, these must
// match a cell made in code frame by frame. Frames say little about fonts, so the big card's
// subtitle size is checked separately.
TEST_F(SwipeFeedCell, ACellFromAnArchiveIsStyledAndPlacedLikeOneMadeInCode) {
    auto big = laidOut(QVSwipeCell::create<QVBigFeedCell>());
    auto bigArchived = laidOut(QVSwipeCell::create<QVBigFeedCell>(QVFeedCell::FromArchive{}, "card"));
    EXPECT_EQ(cardFrames(*bigArchived), cardFrames(*big));
    EXPECT_EQ(bigArchived->subTitleLabel->font()->pointSize(), 11);
    auto small = laidOut(QVSwipeCell::create<QVSmallFeedCell>());
    auto smallArchived = laidOut(QVSwipeCell::create<QVSmallFeedCell>(QVFeedCell::FromArchive{}, "card"));
    EXPECT_EQ(cardFrames(*smallArchived), cardFrames(*small));
}

TEST_F(SwipeFeedCell, PressedMoreButtonShowsItsPressedPicture) {
    auto cell = QVSwipeCell::create<QVSmallFeedCell>();
    // Stops the test here if there is no image, because the next line dereferences it.
    ASSERT_TRUE(cell->moreButton->currentImage());
    EXPECT_EQ(cell->moreButton->currentImage()->name(), imageWithName("2-1 Feed大图项更多icon")->name());
    cell->moreButton->setHighlighted(true);
    ASSERT_TRUE(cell->moreButton->currentImage());
    EXPECT_EQ(cell->moreButton->currentImage()->name(), imageWithName("2-1 Feed大图项更多icon点击")->name());
}

TEST_F(SwipeFeedCell, TwoTapsOnMoreShowThenHideTheRowButtons) {
    // With the manual clock, time moves only through advance, so the test does not wait in real
    // time and the state is read at a known point.
    RunLoop::main().setManualClock(true);
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->makeKeyAndVisible();
    auto cell = QVSwipeCell::create<QVBigFeedCell>();
    cell->setFrame(CGRect{0, 0, 375, 320});
    window->addSubview(cell);
    cell->addButtons({QVCellSwipeButton::create(60), QVCellSwipeButton::create(60)}, true);
    // The button needs its final frame before a tap can be aimed at it.
    window->layoutIfNeeded();
    std::vector<std::string> posted;
    std::vector<NotificationCenter::Token> tokens;
    for (const char* name : {QVSwipeCellEditingBeganNotification, QVSwipeCellEditingEndedNotification}) {
        // Observing with the cell as the object limits the record to this cell's notifications.
        // The block holds a reference to the local vector, so the observers have to be removed
        // before the test returns.
        tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
            name, cell, [&posted](const Notification& note) { posted.push_back(note.name()); }));
    }
    ASSERT_TRUE(UITouchInjector::tap(cell->moreButton));
    RunLoop::main().advance(5);
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::RightShown);
    ASSERT_TRUE(UITouchInjector::tap(cell->moreButton));
    RunLoop::main().advance(5);
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::Normal);
    // Comparing the whole list checks order and count together: one begin, then one end, with no
    // repeats.
    EXPECT_EQ(posted, (std::vector<std::string>{QVSwipeCellEditingBeganNotification,
                                                QVSwipeCellEditingEndedNotification}));
    for (auto token : tokens) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    cell->removeFromSuperview();
    window->setHidden(true);
    // The run loop is shared by the whole process, so its state is put back for the tests that
    // follow.
    RunLoop::main().reset();
}

}  // namespace
