/*
 * Checks the order of index paths and the layout and selection of table cells and header views
 * when they stand alone, without a table. The layout tests set a frame, force the layout and then
 * compare the frames of the subviews, because those are placed during layout. The selection test
 * follows the selected background as it enters and leaves the cell.
 */
#include "platform/uikit/UITableViewCell.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

namespace {

// Resets the shared run loop around each test and puts it on a manual clock, so that no animation
// or timer depends on real time or leaks into the next test.
class CellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override { RunLoop::main().reset(); }
};

// A cell that builds its own subviews in its constructor, as subclasses do.
class BadgeCell : public UITableViewCell {
  public:
    BadgeCell(UITableViewCellStyle style, const std::string& identifier)
        : UITableViewCell(style, identifier), badge(std::make_shared<UIView>(CGRectMake(5, 5, 10, 10))) {
        // While this constructor runs no shared_ptr to the cell exists yet, so the content view
        // and the label must be usable without one. The test later checks that the content view
        // still ends up with the cell as its superview.
        contentView()->addSubview(badge);
        textLabel()->setText("built early");
    }
    UIViewPtr badge;
};

}  // namespace

TEST(NSIndexPath, OrdersBySectionThenRow) {
    std::vector<NSIndexPath> paths{{1, 0}, {0, 5}, {0, 1}, {2, 0}, {1, 3}};
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<NSIndexPath>{{0, 1}, {0, 5}, {1, 0}, {1, 3}, {2, 0}}));
    // The argument orders differ: the factory takes the row first, the constructor the section.
    // Row 4 of section 2 is therefore NSIndexPath(2, 4).
    EXPECT_EQ(NSIndexPath::indexPathForRow(4, 2), NSIndexPath(2, 4));
    EXPECT_EQ(NSIndexPath::indexPathForItem(4, 2).item(), 4);
    EXPECT_EQ(NSIndexPath(3, 7).description(), "{3, 7}");
}

TEST_F(CellTest, ContentViewFollowsTheCellAndTheAccessory) {
    auto cell = std::make_shared<BadgeCell>(UITableViewCellStyle::Default, "badge");
    cell->setFrame(CGRectMake(0, 0, 375, 60));
    cell->layoutIfNeeded();
    const auto& content = cell->contentView();
    EXPECT_EQ(content->superview(), cell);
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 375, 60));
    EXPECT_EQ(cell->badge->superview(), content);
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();
    // The accessory takes its width from the content view, and the label inside then keeps 15
    // points free on both sides, hence the 30 below.
    EXPECT_EQ(content->frame().size.width, 375 - cell->accessoryWidth());
    EXPECT_EQ(cell->textLabel()->frame(), CGRectMake(15, 0, 375 - cell->accessoryWidth() - 30, 60));
}

TEST_F(CellTest, StylesPlaceTheirLabels) {
    auto value1 = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "v");
    value1->setFrame(CGRectMake(0, 0, 320, 44));
    value1->textLabel()->setText("缓存");
    value1->detailTextLabel()->setText("12M");
    value1->layoutIfNeeded();
    // "12M" in the 17-point detail font is 25.5 points wide, rounded up to 26.
    EXPECT_EQ(value1->detailTextLabel()->frame(), CGRectMake(320 - 15 - 26, 0, 26, 44));
    EXPECT_EQ(value1->textLabel()->frame().origin.x, 15);

    auto subtitle = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "s");
    subtitle->setFrame(CGRectMake(0, 0, 320, 60));
    subtitle->textLabel()->setText("title");
    subtitle->detailTextLabel()->setText("detail");
    subtitle->layoutIfNeeded();
    // A line is 1.2 times its font size: 20.4 points for the title and 14.4 for the detail. The
    // pair is centred as one block, so in 60 points it starts at 12.6.
    double textHeight = 17 * 1.2;
    double detailHeight = 12 * 1.2;
    double top = (60 - textHeight - detailHeight) / 2;
    EXPECT_EQ(subtitle->textLabel()->frame(), CGRectMake(15, top, 290, textHeight));
    EXPECT_EQ(subtitle->detailTextLabel()->frame(), CGRectMake(15, top + textHeight, 290, detailHeight));

    auto plain = std::make_shared<UITableViewCell>();
    // The default style has no detail label, so callers must expect null.
    EXPECT_EQ(plain->detailTextLabel(), nullptr);
}

TEST_F(CellTest, SelectionShowsTheSelectedBackgroundUnlessStyleNone) {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "c");
    auto selected = std::make_shared<UIView>();
    cell->setSelectedBackgroundView(selected);
    cell->contentView();
    cell->setSelected(true, true);
    EXPECT_EQ(selected->superview(), cell);
    // Behind the content.
    EXPECT_EQ(cell->subviews().back(), cell->contentView());
    EXPECT_TRUE(cell->textLabel()->highlighted);
    // Reuse must clear the selection and also take the background out of the cell; otherwise a
    // recycled cell would show another row's selection.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(selected->superview(), nullptr);

    // The style suppresses only the look: the highlighted state is still recorded, but the
    // background stays out of the cell.
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    cell->setHighlighted(true, false);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_EQ(selected->superview(), nullptr);
}

TEST_F(CellTest, HeaderFooterViewHasContentAndLabel) {
    auto header = std::make_shared<UITableViewHeaderFooterView>("header");
    header->setFrame(CGRectMake(0, 0, 320, 30));
    header->textLabel()->setText("今天");
    header->layoutIfNeeded();
    EXPECT_EQ(header->contentView()->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(header->textLabel()->superview(), header->contentView());
    EXPECT_EQ(header->textLabel()->frame(), CGRectMake(15, 0, 290, 30));
    EXPECT_EQ(header->reuseIdentifier(), "header");
}
