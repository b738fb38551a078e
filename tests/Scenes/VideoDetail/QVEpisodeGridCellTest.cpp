#include <gtest/gtest.h>

#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisodeCell.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class EpisodeGrid : public ::testing::Test {
  protected:
    void SetUp() override { detail_test::useDetailBundle(); }
    void TearDown() override { UIScreen::mainScreen().setScale(2); }

    // The row drawn into a bitmap of its bounds, as the display pass does.
    static std::shared_ptr<UIImage> draw(QVEpisodeBaseCell& cell) {
        CGSize size = cell.bounds().size;
        UIGraphicsBeginImageContextWithOptions(size, false, 1);
        cell.drawRect(cell.bounds());
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    }
    // How many separate vertical lines cross the middle of the row.
    static int verticalLines(const UIImage& image) {
        int lines = 0;
        bool inLine = false;
        int y = image.pixelHeight() / 2;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            bool drawn = image.pixelAt(x, y).a != 0;
            lines += drawn && !inLine ? 1 : 0;
            inLine = drawn;
        }
        return lines;
    }
    // The right end of the bottom line.
    static int bottomLineEnd(const UIImage& image) {
        int end = -1;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (image.pixelAt(x, image.pixelHeight() - 1).a != 0) {
                end = x;
            }
        }
        return end;
    }
};

TEST_F(EpisodeGrid, LinesCoverOnlyTheButtonsInUse) {
    auto cell = QVEpisodeBaseCell::create<QVDetailsTVEpisodeCell>(6, false, "episoCell");
    cell->setFrame(CGRectMake(0, 0, 379, 50));
    auto full = draw(*cell);
    EXPECT_EQ(verticalLines(*full), 7);
    EXPECT_EQ(bottomLineEnd(*full), 378);

    cell->setUseItemNum(2);
    auto two = draw(*cell);
    EXPECT_EQ(verticalLines(*two), 3);
    // lw 1 on a 2x screen, buttons (379 - 7) / 6 = 62 wide: the line ends with the third vertical line,
    // at 2 * 63 + 1.
    EXPECT_EQ(bottomLineEnd(*two), 127);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ((*cell->buttonArray)[i]->isHidden(), i >= 2) << i;
    }
}

TEST_F(EpisodeGrid, FirstRowSitsLowerAndShorterAndFramesComeFromTheMainQueue) {
    auto first = QVEpisodeBaseCell::create<QVFullsizePlayEpisodeCell>(6, true, "");
    auto later = QVEpisodeBaseCell::create<QVFullsizePlayEpisodeCell>(6, false, "episoCell");
    for (const auto& cell : {first, later}) {
        cell->setFrame(CGRectMake(0, 0, 379, 64));
        cell->layoutSubviews();
        EXPECT_EQ((*cell->buttonArray)[1]->frame(), CGRectZero);
        detail_test::drainMainQueue();
        EXPECT_EQ((*cell->buttonArray)[1]->superview(), cell);
    }
    EXPECT_EQ((*first->buttonArray)[1]->frame(), CGRectMake(64, 1, 62, 62));
    EXPECT_EQ((*later->buttonArray)[1]->frame(), CGRectMake(64, 0, 62, 63));
    EXPECT_EQ(QVEpisodeBaseCell::getCellSizeWithItemSize(CGSizeMake(62, 62), 6, true), CGSizeMake(379, 64));
    UIScreen::mainScreen().setScale(3);
    EXPECT_DOUBLE_EQ(episodeGridLineWidthInPoints(), 2.0 / 3.0);
}

TEST_F(EpisodeGrid, LayoutLeavesARowWithTheWrongButtonCountAlone) {
    auto cell = QVEpisodeBaseCell::create<QVFullsizePlayEpisodeCell>(6, false, "episoCell");
    cell->buttonArray->pop_back();
    cell->setFrame(CGRectMake(0, 0, 379, 64));
    cell->layoutSubviews();
    detail_test::drainMainQueue();
    EXPECT_EQ((*cell->buttonArray)[0]->frame(), CGRectZero);
    EXPECT_EQ((*cell->buttonArray)[0]->superview(), nullptr);
}

TEST_F(EpisodeGrid, SetupButtonsRelabelsOnlyAsManyAsThereAreItems) {
    auto cell = QVEpisodeBaseCell::create<QVFullsizePlayEpisodeCell>(6, false, "episoCell");
    auto items = [](int first, int count) {
        std::vector<nlohmann::json> out;
        for (int i = first; i < first + count; ++i) {
            out.push_back({{"episo", i}, {"name", std::to_string(i)}});
        }
        return out;
    };
    cell->setupButtons(items(1, 6));
    cell->setupButtons(items(101, 3));
    EXPECT_EQ((*cell->buttonArray)[2]->tag, 103);
    EXPECT_EQ((*cell->buttonArray)[3]->tag, 4);
    EXPECT_EQ((*cell->buttonArray)[3]->titleForState(UIControlStateNormal), "4");
    EXPECT_EQ((*cell->buttonArray)[2]->titleForState(UIControlStateHighlighted), "103");
    cell->setupButtons(items(201, 8));
    EXPECT_EQ((*cell->buttonArray)[5]->tag, 206);
}

TEST_F(EpisodeGrid, ButtonsShowOnlyTheTwoKnownStates) {
    auto full = std::make_shared<QVFullsizePlayEpisoButton>();
    auto half = std::make_shared<QVHalfsizePlayEpisoButton>();
    for (const auto& button : std::vector<QVEpisodeBaseButtonPtr>{full, half}) {
        button->setState(0);
        auto normal = button->backgroundImageForState(UIControlStateNormal);
        button->setState(2);
        button->setState(-1);
        EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), normal);
        button->setState(1);
        auto mark = button->backgroundImageForState(UIControlStateNormal);
        EXPECT_EQ(mark->name(), "正在播放三角");
        EXPECT_EQ(mark->capInsets(), (UIEdgeInsets{20, 20, 0, 0}));
        EXPECT_EQ(button->_state, 0);
    }
    EXPECT_EQ(full->titleColorForState(UIControlStateNormal)->hexString(), "#FF1E27");
    EXPECT_EQ(half->titleColorForState(UIControlStateNormal)->hexString(), "#C5242B");
    EXPECT_EQ(half->titleColorForState(UIControlStateHighlighted)->hexString(), "#FFFFFF");

    half->setInfo({{"episo", 9}});
    EXPECT_EQ(half->tag, 9);
    EXPECT_EQ(half->titleForState(UIControlStateNormal), "");
}

TEST_F(EpisodeGrid, HalfScreenRowIsFiftyPointsUnderAutomaticHeights) {
    auto cell = QVEpisodeBaseCell::create<QVDetailsTVEpisodeCell>(6, false, "episoCell");
    cell->setFrame(CGRectMake(0, 0, 375, 10));
    CGSize size = cell->contentView()->systemLayoutSizeFittingSize(
        CGSizeMake(375, 0), UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
    EXPECT_DOUBLE_EQ(size.height, 50);
    EXPECT_TRUE(cell->sizingButton->isHidden());
    EXPECT_EQ(cell->lineColor->hexString(), "#F3F3F3");
    EXPECT_EQ(cell->selectionStyle, UITableViewCellSelectionStyle::None);
}

}  // namespace
