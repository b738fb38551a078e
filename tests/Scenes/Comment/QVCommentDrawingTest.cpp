/*
 * Checks how voice bubbles, comment footers and floor rows look, mostly through exact frames,
 * texts and picture names. Small builders make a comment, put it into a view of a given size and
 * force the layout, so the results can be read at once without a table or a window. The floor
 * frames are compared as lists of line segments, where the order of the segments counts as well as
 * their ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Comment/QVCommentContentCell.h"
#include "Scenes/Comment/QVCommentFloorView.h"
#include "Scenes/Comment/QVCommentFooterView.h"
#include "Scenes/Comment/QVCommentSendMarker.h"
#include "Scenes/Comment/QVSpeechSoundView.h"
#include "platform/uikit/UIImage.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"

namespace {

// The length handed in, the length the view keeps, the text beside the bubble and the bubble's
// width. The first two differ only where the length is cut.
struct BubbleCase {
    std::int64_t seconds;
    std::int64_t stored;
    std::string text;
    double width;
};

class VoiceBubble : public ::testing::TestWithParam<BubbleCase> {};

TEST_P(VoiceBubble, GrowsWithTheLengthAndNamesItInMinutesPastOne) {
    const auto& c = GetParam();
    auto bubble = QVSpeechSoundView::create();
    bubble->setSoundLenght(c.seconds);
    EXPECT_EQ(bubble->soundLenght(), c.stored);
    EXPECT_EQ(bubble->soundSecondLabel->text(), c.text);
    // In the listed cases the width is 80 plus the seconds, 83 for 3 and 141 for 61, until it
    // stops at 230. For 200 seconds the sum would be 280.
    EXPECT_EQ(bubble->playButton->frame(), (CGRect{{45, 10}, {c.width, 26}}));
    EXPECT_EQ(bubble->playImageView->frame(), (CGRect{{45, 10}, {26, 26}}));
    // The length sits 10 pt right of the bubble, centred on it.
    auto label = bubble->soundSecondLabel->frame();
    // For 3 seconds the label starts at 45 + 83 + 10 = 138.
    EXPECT_DOUBLE_EQ(label.origin.x, 45 + c.width + 10);
    EXPECT_DOUBLE_EQ(label.origin.y + label.size.height / 2, 10 + 13);
}

// The values sit around the changes: 60 is still told in seconds and 61 is the first with minutes.
// 200 is 3 x 60 + 20, and 400 is kept as 300, so it reads as five minutes.
INSTANTIATE_TEST_SUITE_P(Lengths, VoiceBubble,
                         ::testing::Values(BubbleCase{3, 3, "3 \"", 83}, BubbleCase{59, 59, "59 \"", 139},
                                           BubbleCase{60, 60, "60 \"", 140},
                                           BubbleCase{61, 61, "1' 1\"", 141},
                                           BubbleCase{200, 200, "3' 20\"", 230},
                                           BubbleCase{400, 300, "5' 0\"", 230}));

TEST(VoiceBubbleLooks, TurnsWhilePlayingAndShowsWhetherItWasHeard) {
    auto bubble = QVSpeechSoundView::create();
    ASSERT_EQ(bubble->playImageView->animationImages.size(), 3u);
    EXPECT_EQ(bubble->playImageView->animationImages[0]->name(), "15-9 半屏-评论声音播放01");
    EXPECT_EQ(bubble->playImageView->animationImages[2]->name(), "15-9 半屏-评论声音播放03");
    EXPECT_DOUBLE_EQ(bubble->playImageView->animationDuration, 1);
    EXPECT_FALSE(bubble->playImageView->isAnimating());
    // The button's selected state drives the animation, so the test never starts the image view
    // itself.
    bubble->playButton->setSelected(true);
    EXPECT_TRUE(bubble->playImageView->isAnimating());
    bubble->playButton->setSelected(false);
    EXPECT_FALSE(bubble->playImageView->isAnimating());
    // A new bubble counts as unheard until setReadBool says otherwise.
    EXPECT_EQ(bubble->playImageView->image()->name(), QVSpeechSoundView::kUnheardIcon);
    bubble->setReadBool(true);
    EXPECT_EQ(bubble->playImageView->image()->name(), QVSpeechSoundView::kHeardIcon);
}

// Only the type and the sending state vary. In these tests state 1 is being sent, 2 has failed, 0
// is used where no mark is examined and 3 is unknown. The floor list is present but empty, so a
// test can push floors into it.
QVCommentPtr ownComment(std::optional<std::int64_t> type, long state) {
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    comment->typeKey = type;
    comment->textKey = "好看";
    comment->soundSecondKey = 3;
    comment->layersKey = std::vector<QVCommentPtr>{};
    comment->stateKey = state;
    return comment;
}

std::shared_ptr<QVCommentFooterView> footerFor(const QVCommentPtr& comment, double width) {
    auto footer = QVCommentFooterView::create(QVCommentFooterView::kReuseIdentifier);
    // The height is worked out for the text width, 55 less than the footer: 320 for a footer of
    // 375. The frame is set before the layout is forced, since the layout depends on it.
    footer->setFrame({{0, 0}, {width, QVCommentFooterView::heightForComment(*comment, width - 55)}});
    footer->setCommentModel(comment);
    footer->layoutIfNeeded();
    return footer;
}

TEST(CommentFooterLooks, AFailedCommentShowsTheNotSentPictureThatTurnsWhenTapped) {
    auto footer = footerFor(ownComment(1, 2), 375);
    const auto& marker = footer->examineImageView;
    EXPECT_FALSE(marker->isHidden());
    EXPECT_FALSE(marker->isAnimating());
    ASSERT_NE(marker->displayedImage(), nullptr);
    EXPECT_EQ(marker->displayedImage()->name(), comment_send_marker::kNotSentIcon);
    EXPECT_EQ(marker->frame(), (CGRect{{18, 14}, {15, 15}}));
    // Stands in for the tap by calling the handler directly. The still picture checked above has
    // to give way to the turning one.
    footer->commentSubmittedReport();
    EXPECT_TRUE(marker->isAnimating());

    // Being sent: the nine frames turn once a second.
    auto sending = footerFor(ownComment(1, 1), 375);
    // The first eight frames carry the numbers 1 to 8 and the ninth has no number, so both ends of
    // the list are checked for the order.
    ASSERT_EQ(sending->examineImageView->animationImages.size(), 9u);
    EXPECT_EQ(sending->examineImageView->animationImages[0]->name(), "13-10 半屏语音提示loading 1");
    EXPECT_EQ(sending->examineImageView->animationImages[8]->name(), "13-10 半屏语音提示loading");
    EXPECT_TRUE(sending->examineImageView->isAnimating());

    // A comment with floors carries no mark here; an unknown state leaves it hidden.
    auto quoting = ownComment(1, 2);
    // One floor is enough. The state stays 2, so the floor list alone accounts for the hidden
    // mark.
    quoting->layersKey->push_back(ownComment(0, 0));
    EXPECT_TRUE(footerFor(quoting, 375)->examineImageView->isHidden());
    EXPECT_TRUE(footerFor(ownComment(1, 3), 375)->examineImageView->isHidden());
}

TEST(CommentFooterLooks, TheBubbleFillsTheFooterAboveItsSeparator) {
    for (double width : {320.0, 414.0}) {
        auto footer = footerFor(ownComment(1, 0), width);
        // The separator starts at 51 and is 0.5 high, so it ends at 51.5, exactly at the bubble's
        // lower edge. In a footer of 320 it is 300 wide, 10 in from both sides.
        EXPECT_EQ(footer->soundView->frame(), (CGRect{{0, 0}, {width, 51.5}}));
        EXPECT_EQ(footer->separatorView->frame(), (CGRect{{10, 51}, {width - 20, 0.5}}));
        EXPECT_FALSE(footer->separatorView->isHidden());
    }
}

TEST(CommentFooterLooks, OnlyACommentThatSaysItIsAVoiceShowsTheBubble) {
    auto voice = ownComment(1, 0);
    auto footer = footerFor(voice, 375);
    EXPECT_FALSE(footer->soundView->isHidden());
    EXPECT_TRUE(footer->commentLabel->isHidden());
    EXPECT_EQ(footer->soundView->soundSecondLabel->text(), "3 \"");
    EXPECT_DOUBLE_EQ(QVCommentFooterView::heightForComment(*voice, 320), 51.5);

    // The player plays no other kind, so a comment without a type, or of a kind unknown here, is text.
    for (std::optional<std::int64_t> type :
         {std::optional<std::int64_t>(0), std::optional<std::int64_t>(), std::optional<std::int64_t>(2)}) {
        // Names the type in a failure message, as the same checks run for all three.
        SCOPED_TRACE(type ? std::to_string(*type) : std::string("no type"));
        auto comment = ownComment(type, 0);
        auto written = footerFor(comment, 375);
        EXPECT_EQ(written->commentState(), QVCommentFooterView::CommentState::WrittenWords);
        EXPECT_TRUE(written->soundView->isHidden());
        EXPECT_FALSE(written->commentLabel->isHidden());
        // The comment also has a sound length of 3, so it is the type that decides, not which
        // fields are filled.
        EXPECT_EQ(written->commentLabel->text(), "好看");
        EXPECT_EQ(written->commentLabel->attributedText().attributesAtIndex(0).lineSpacing, 4.2);
        EXPECT_DOUBLE_EQ(written->commentLabel->frame().origin.x, 45);
        EXPECT_DOUBLE_EQ(written->commentLabel->frame().size.width, 375 - 55);
        // The short text takes less height than a bubble would, so the height follows the same
        // choice as the views.
        EXPECT_LT(QVCommentFooterView::heightForComment(*comment, 320), 51.5);
    }
}

// Builds a comment with the given number of floors. Three floors get the ids 100, 101 and 102 and
// texts numbered from 1.
QVCommentPtr chainOf(int floors) {
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    comment->commentIdKey = 1;
    comment->layersKey = std::vector<QVCommentPtr>{};
    for (int i = 0; i < floors; ++i) {
        auto floor = std::make_shared<QVCommentContentRequest_Comments>();
        floor->commentIdKey = 100 + i;
        floor->textKey = "第" + std::to_string(i + 1) + "楼";
        comment->layersKey->push_back(floor);
    }
    comment->openKey = true;
    return comment;
}

using Segments = std::vector<QVCommentFloorView::Segment>;

// The frames of row `row` of a section of `rows` floor rows, in a 100 x 40 view.
Segments rowFrames(int rows, int row) {
    auto cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    cell->configure(NSIndexPath(2, row), chainOf(rows), row, rows);
    // floorNumber counts the floors from this row to the last: row 2 of 5 has 3. alwaysFloor stays
    // the total on all rows, which lets a view tell the first row from later ones.
    EXPECT_EQ(cell->floorView->floorNumber, rows - row);
    EXPECT_EQ(cell->floorView->alwaysFloor, rows);
    return cell->floorView->frameSegments({100, 40});
}

TEST(CommentFloorFrames, ASingleFloorIsOneClosedFrame) {
    // The order is left, top, right, bottom, and the left side runs upward. The lines lie half a
    // point inside the 100 x 40 view.
    EXPECT_EQ(rowFrames(1, 0), (Segments{{{0.5, 39.5}, {0.5, 0.5}},
                                         {{0.5, 0.5}, {99.5, 0.5}},
                                         {{99.5, 0.5}, {99.5, 39.5}},
                                         {{0.5, 39.5}, {99.5, 39.5}}}));
}

TEST(CommentFloorFrames, FiveFloorsNestFromTheFirstRowAndCloseOneARow) {
    auto top = rowFrames(5, 0);
    // On the first row each of the five frames gives a left, a top and a right, 15 segments, and
    // one bottom makes 16.
    ASSERT_EQ(top.size(), 5u * 3 + 1);
    // The innermost top, 10 pt in, and the first floor's bottom under it.
    EXPECT_EQ(top[13], (QVCommentFloorView::Segment{{10.5, 10.5}, {89.5, 10.5}}));
    EXPECT_EQ(top.back(), (QVCommentFloorView::Segment{{10.5, 39.5}, {89.5, 39.5}}));
    // Three floors are left on row 2, so three pairs of sides remain, at 0.5, 3 and 5.5. They run
    // the full height to join the neighbouring rows, and only the innermost closes.
    auto middle = rowFrames(5, 2);
    EXPECT_EQ(middle, (Segments{{{0.5, 0}, {0.5, 40}},
                                {{99.5, 40}, {99.5, 0}},
                                {{3, 0}, {3, 40}},
                                {{97, 40}, {97, 0}},
                                {{5.5, 0}, {5.5, 40}},
                                {{94.5, 40}, {94.5, 0}},
                                {{5.5, 39.5}, {94.5, 39.5}}}));
    // The last row closes the outermost frame.
    EXPECT_EQ(rowFrames(5, 4).back(), (QVCommentFloorView::Segment{{0.5, 39.5}, {99.5, 39.5}}));
}

TEST(CommentFloorFrames, TwentyFloorsDrawOnlyTheFiveOutermost) {
    auto top = rowFrames(20, 0);
    ASSERT_EQ(top.size(), 5u * 3 + 1);
    EXPECT_EQ(top.back(), (QVCommentFloorView::Segment{{10.5, 39.5}, {89.5, 39.5}}));
    auto deep = rowFrames(20, 10);
    // Ten floors are left on row 10, but no more than five frames are drawn. A later row has no
    // tops, so two sides each and one bottom make 11.
    ASSERT_EQ(deep.size(), 5u * 2 + 1);
    EXPECT_EQ(deep.back(), (QVCommentFloorView::Segment{{10.5, 39.5}, {89.5, 39.5}}));
    // On the last row one floor is left, so only the outermost frame remains: two sides and its
    // bottom.
    auto last = rowFrames(20, 19);
    EXPECT_EQ(last, (Segments{{{0.5, 0}, {0.5, 40}}, {{99.5, 40}, {99.5, 0}}, {{0.5, 39.5}, {99.5, 39.5}}}));
}

TEST(CommentFloorFrames, TheFramesLieBetweenTheRowsMarginsAndTheTextKeepsItsSpacing) {
    auto cell = QVCommentContentCell::create(QVCommentContentCell::kReuseIdentifier);
    auto comment = chainOf(3);
    comment->stateKey = 1;
    cell->configure(NSIndexPath(2, 0), comment, 0, 3);
    cell->setFrame({{0, 0}, {375, 80}});
    // No table lays out the cell here, so the content view gets its size by hand before the layout
    // is forced.
    cell->contentView()->setFrame({{0, 0}, {375, 80}});
    cell->contentView()->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->floorView->frame().origin.x, 40);
    // From 40 with a width of 325 the frames end at 365, 10 short of the right edge.
    EXPECT_DOUBLE_EQ(cell->floorView->frame().size.width, 375 - 50);
    EXPECT_EQ(cell->commentLabel->attributedText().attributesAtIndex(0).lineSpacing, 4.2);
    // The sending mark turns on the first row only.
    EXPECT_TRUE(cell->examineImageView->isAnimating());
    EXPECT_EQ(cell->examineImageView->frame(), (CGRect{{18, 14}, {15, 15}}));
    // The same cell is filled again, as a table does when it reuses one. The mark left turning by
    // row 0 must be both hidden and stopped.
    cell->configure(NSIndexPath(2, 1), comment, 1, 3);
    EXPECT_TRUE(cell->examineImageView->isHidden());
    EXPECT_FALSE(cell->examineImageView->isAnimating());
}

}  // namespace
