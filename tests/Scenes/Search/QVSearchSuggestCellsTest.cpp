/*
 * Checks the two dark suggestion rows and their header, first as single views with exact frames
 * and colours, then on a live search page. The layout tests give a view its size, lay it out and
 * compare the parts, whose widths and heights add up to the whole. The page tests send touch
 * events straight to the buttons and look at the title's opacity, the navigation stack, the
 * history and the requests that follow.
 */
#include <gtest/gtest.h>

#include "Scenes/Search/QVSearchSuggestHeaderView.h"
#include "Scenes/Search/QVSearchSuggestPosterTitleCell.h"
#include "Scenes/Search/QVSearchSuggestTitlePlayCell.h"
#include "platform/uikit/UIFont.h"
#include "tests/Scenes/Search/SearchTestPage.h"

namespace {

// White at the given opacity, as the dark suggestion rows draw their texts and lines.
void expectWhiteAt(const UIColorPtr& color, double alpha) {
    // A failed ASSERT leaves just this helper, not the test that called it; it is here to keep the
    // lines below from using a null colour.
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->colorWithAlphaComponent(1)->hexString(), UIColor::whiteColor()->hexString());
    EXPECT_DOUBLE_EQ(color->alpha(), alpha);
}

void expectClear(const UIColorPtr& color) {
    ASSERT_NE(color, nullptr);
    EXPECT_DOUBLE_EQ(color->alpha(), 0);
}

// Makes a cell at the width of the page, 375, and lays it out without a table. The frames of its
// parts are set during layout, so the content view, which holds them, gets a pass of its own after
// the cell.
template <typename Cell>
std::shared_ptr<Cell> laidOutSuggestCell(double height) {
    auto cell = Cell::create("suggest");
    cell->setFrame({0, 0, 375, height});
    cell->layoutIfNeeded();
    cell->contentView()->layoutIfNeeded();
    return cell;
}

// Of the 75 points the last is the line, which leaves 74 for the content: 10 above the poster, 54
// for the poster and 10 below.
TEST(SearchSuggestPosterTitleCell, ShowsAPosterBesideATwoLineTitleInWhite) {
    auto cell = laidOutSuggestCell<QVSearchSuggestPosterTitleCell>(75);
    EXPECT_EQ(cell->selectionStyle, UITableViewCellSelectionStyle::None);
    expectClear(cell->backgroundColor());
    expectClear(cell->contentView()->backgroundColor());
    EXPECT_EQ(cell->posterImageView->frame(), (CGRect{10, 10, 96, 54}));
    EXPECT_EQ(cell->posterImageView->contentMode, UIViewContentMode::ScaleAspectFill);
    EXPECT_TRUE(cell->posterImageView->clipsToBounds());
    // The title starts 15 points right of the poster, 10 + 96 + 15 = 121, and ends at 365, 10
    // short of the edge.
    EXPECT_EQ(cell->titleLabel->frame(), (CGRect{121, 0, 244, 74}));
    EXPECT_EQ(cell->titleLabel->numberOfLines(), 2);
    EXPECT_DOUBLE_EQ(cell->titleLabel->font()->pointSize(), 15);
    expectWhiteAt(cell->titleLabel->textColor(), 0.7);
    EXPECT_EQ(cell->bgButton->frame(), (CGRect{0, 0, 375, 74}));
    EXPECT_NE(cell->bgButton->backgroundImageForState(UIControlStateHighlighted), nullptr);
    EXPECT_EQ(cell->seperatorView->frame(), (CGRect{0, 74, 375, 1}));
    expectWhiteAt(cell->seperatorView->backgroundColor(), 0.1);
}

// The row is shared out without a gap: 304 for the title button, 1 for the line and 70 for the
// play button make 375.
TEST(SearchSuggestTitlePlayCell, SplitsTheRowIntoTheTitleALineAndThePlayButton) {
    auto cell = laidOutSuggestCell<QVSearchSuggestTitlePlayCell>(45);
    EXPECT_EQ(cell->titleBgButton->frame(), (CGRect{0, 0, 304, 44}));
    EXPECT_EQ(cell->titleLabel->frame(), (CGRect{10, 0, 294, 44}));
    EXPECT_DOUBLE_EQ(cell->titleLabel->font()->pointSize(), 15);
    expectWhiteAt(cell->titleLabel->textColor(), 0.7);
    // The line is centred in the 44 points above the separator, with 9 free at its top and bottom:
    // 9 + 26 + 9.
    EXPECT_EQ(cell->verticalSeperatorView->frame(), (CGRect{304, 9, 1, 26}));
    expectWhiteAt(cell->verticalSeperatorView->backgroundColor(), 0.08);
    EXPECT_EQ(cell->playButton->frame(), (CGRect{305, 0, 70, 44}));
    EXPECT_EQ(cell->playButton->titleForState(UIControlStateNormal), "播放");
    EXPECT_DOUBLE_EQ(cell->playButton->titleLabel()->font()->pointSize(), 12);
    expectWhiteAt(cell->playButton->titleColorForState(UIControlStateNormal), 0.7);
    expectWhiteAt(cell->playButton->titleColorForState(UIControlStateHighlighted), 1);
    // The insets are equal and opposite on the two sides, so image and title keep their sizes and
    // move 4 points left and right, which puts 8 more points between them.
    EXPECT_EQ(cell->playButton->imageEdgeInsets(), (UIEdgeInsets{0, -4, 0, 4}));
    EXPECT_EQ(cell->playButton->titleEdgeInsets(), (UIEdgeInsets{0, 4, 0, -4}));
    EXPECT_NE(cell->playButton->imageForState(UIControlStateNormal), nullptr);
    EXPECT_NE(cell->playButton->backgroundImageForState(UIControlStateHighlighted), nullptr);
    EXPECT_NE(cell->titleBgButton->backgroundImageForState(UIControlStateHighlighted), nullptr);
    EXPECT_EQ(cell->seperatorView->frame(), (CGRect{0, 44, 375, 1}));
    expectWhiteAt(cell->seperatorView->backgroundColor(), 0.1);
}

TEST(SearchSuggestHeaderView, IsClearWithAFaintLineAlongItsBottom) {
    auto header = QVSearchSuggestHeaderView::create("suggestHeader");
    header->setFrame({0, 0, 375, 30});
    header->layoutIfNeeded();
    header->contentView()->layoutIfNeeded();
    expectClear(header->contentView()->backgroundColor());
    // The background view is checked too, as a header that has a clear content view could still be
    // covered by what lies behind it.
    ASSERT_NE(header->backgroundView(), nullptr);
    expectClear(header->backgroundView()->backgroundColor());
    EXPECT_EQ(header->seperatorView->frame(), (CGRect{0, 29, 375, 1}));
    expectWhiteAt(header->seperatorView->backgroundColor(), 0.1);
}

// The two dark rows on a live search page: their presses light the title, and their taps close the page or
// search the title.
class SearchSuggestDarkRows : public ::testing::Test {
  protected:
    void SetUp() override { world.open(); }
    void TearDown() override { world.close(); }

    // The search page was pushed on top of world.first, so seeing that one on top again means the
    // search page has gone.
    bool pageClosed() const { return world.navigation->topViewController() == world.first; }

    search_test::SearchPageWorld world;
};

TEST_F(SearchSuggestDarkRows, PressingLightsTheTitleAndAPosterRowTapClosesThePage) {
    // These cells are in no table. Their taps must still find the open search page, so the tests
    // need the world but no suggestion rows on screen.
    auto poster = QVSearchSuggestPosterTitleCell::create("poster");
    auto titlePlay = QVSearchSuggestTitlePlayCell::create("titlePlay");
    struct Press {
        UIButtonPtr button;
        UILabelPtr title;
    };
    for (const auto& press : {Press{poster->bgButton, poster->titleLabel},
                              Press{titlePlay->titleBgButton, titlePlay->titleLabel}}) {
        press.button->sendActionsForControlEvents(UIControlEventTouchDown);
        expectWhiteAt(press.title->textColor(), 1);
        // Lifting the finger outside the button takes the light away and triggers nothing, which
        // is why the page is still open after the loop.
        press.button->sendActionsForControlEvents(UIControlEventTouchUpOutside);
        expectWhiteAt(press.title->textColor(), 0.7);
    }
    EXPECT_FALSE(pageClosed());

    // A full tap on the poster row dims the title again and closes the page without a search.
    poster->bgButton->sendActionsForControlEvents(UIControlEventTouchDown);
    poster->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    expectWhiteAt(poster->titleLabel->textColor(), 0.7);
    EXPECT_TRUE(pageClosed());
    EXPECT_TRUE(search_test::queriesTo("/tovik/search").empty());
}

TEST_F(SearchSuggestDarkRows, ATitleTapSearchesTheTitleAndThePlayButtonOnlyClosesThePage) {
    auto field = world.view->searchBarView->searchField;
    // The field is given the focus first, so that the tap can be seen to take it away.
    ASSERT_TRUE(field->becomeFirstResponder());
    auto cell = QVSearchSuggestTitlePlayCell::create("titlePlay");
    cell->titleLabel->setText("长歌");
    cell->titleBgButton->sendActionsForControlEvents(UIControlEventTouchDown);
    cell->titleBgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    expectWhiteAt(cell->titleLabel->textColor(), 0.7);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(QVSearchHistoryManager::shared().items, (std::vector<std::string>{"长歌"}));
    // The history is written at once, but the rows depend on the server's reply and have to be
    // waited for.
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return search_test::shownRows(world.shownResults()) == 10; }));
    EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["wd"], "长歌");
    EXPECT_FALSE(pageClosed());

    // An empty title records and searches nothing.
    cell->titleLabel->setText("");
    cell->titleBgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Lets queued work run first, so that a search started late would be counted below. Both
    // counts stay at 1, from the tap before.
    detail_test::drainMainQueue();
    EXPECT_EQ(QVSearchHistoryManager::shared().items.size(), 1u);
    EXPECT_EQ(search_test::queriesTo("/tovik/search").size(), 1u);

    auto detailsBefore = detail_test::server().requestsFor("/tovik/detail").size();
    cell->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(pageClosed());
    detail_test::drainMainQueue();
    // The play button asks for no details, even after the queue has been drained.
    EXPECT_EQ(detail_test::server().requestsFor("/tovik/detail").size(), detailsBefore);
    // One controller is left on the stack, so nothing was pushed in place of the closed page.
    EXPECT_EQ(world.navigation->viewControllers().size(), 1u);
}

}  // namespace
