// The side menu's layout: squares three to a row under the header, then 255-point rows (1 point for a
// separator), whatever the collection view's width.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Scenes/SideBar/QVMenuLayout.h"
#include "platform/uikit/UICollectionView.h"

namespace {

// Lays out a collection view with a fixed item count and compares the frames QVMenuLayout computes
// with numbers worked out by hand. MenuGrid sets the layout up, attaches this source and forces
// one layout pass; the tests then read the results from the layout itself. The source's cells are
// blank because frames are what is tested.
class CountingSource : public UICollectionViewDataSource {
  public:
    explicit CountingSource(long count) : count(count) {}
    long numberOfItemsInSection(UICollectionView&, long) override { return count; }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView&, const NSIndexPath&) override {
        return std::make_shared<UICollectionViewCell>(CGRectZero);
    }
    long count;
};

struct MenuGrid {
    std::shared_ptr<QVMenuLayout> layout = std::make_shared<QVMenuLayout>();
    std::shared_ptr<CountingSource> source;
    std::shared_ptr<UICollectionView> collection;

    // The sizes and both blocks are set before layoutIfNeeded(), since that pass is what fills the
    // rectangles the tests read. Squares are the first `squares` items; `lines` holds the item
    // indexes of separators.
    MenuGrid(long count, long squares, std::set<long> lines, double width = 255) {
        layout->itemSize = {85, 85};
        layout->headerReferenceSize = {255, 81};
        layout->minimumInteritemSpacing = 0;
        layout->minimumLineSpacing = 0;
        // Captured by value: the layout keeps the block after the constructor's arguments are
        // gone.
        layout->isSquareItemBlock = [squares](const NSIndexPath& path) { return path.item() < squares; };
        layout->isLineItemBlock = [lines](const NSIndexPath& path) { return lines.count(path.item()) > 0; };
        source = std::make_shared<CountingSource>(count);
        collection = std::make_shared<UICollectionView>(CGRect{0, 0, width, 600}, layout);
        collection->setDataSource(source);
        collection->layoutIfNeeded();
    }
};

TEST(QVMenuLayoutTest, SevenSquaresThenALineThenARow) {
    MenuGrid grid(9, 7, {7});
    EXPECT_EQ(grid.layout->numSquare, 7);
    // Squares have no entry in this list, so index 0 is item 7 and index 1 is item 8.
    ASSERT_EQ(grid.layout->rectsForRectangles.size(), 2u);
    // Seven squares need three rows, so the line starts at 81 + 3 * 85 = 336; the 55-point row
    // follows at 337 and ends the content at 392.
    EXPECT_EQ(grid.layout->rectsForRectangles[0], (CGRect{0, 336, 255, 1}));
    EXPECT_EQ(grid.layout->rectsForRectangles[1], (CGRect{0, 337, 255, 55}));
    EXPECT_EQ(grid.layout->collectionViewContentSize(), (CGSize{255, 392}));
    auto last = grid.layout->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(8, 0));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->frame, (CGRect{0, 337, 255, 55}));
}

TEST(QVMenuLayoutTest, RowsStay255PointsInAWiderView) {
    MenuGrid grid(4, 3, {}, 400);
    ASSERT_EQ(grid.layout->rectsForRectangles.size(), 1u);
    // One row of squares ends at 81 + 85 = 166. The width stays 255 although the view has 400
    // points.
    EXPECT_EQ(grid.layout->rectsForRectangles[0], (CGRect{0, 166, 255, 55}));
    EXPECT_EQ(grid.layout->collectionViewContentSize().width, 255);
}

TEST(QVMenuLayoutTest, WithoutSquaresTheFirstRowStartsUnderTheHeader) {
    MenuGrid grid(2, 0, {});
    ASSERT_EQ(grid.layout->rectsForRectangles.size(), 2u);
    EXPECT_EQ(grid.layout->rectsForRectangles[0].origin.y, 81);
}

TEST(QVMenuLayoutTest, RowsOutOfViewGetNoFrameAndRowsInViewAreListed) {
    MenuGrid grid(9, 7, {7});
    auto visible = grid.layout->layoutAttributesForElementsInRect({0, 330, 255, 100});
    bool sawLast = false;
    for (const auto& attributes : visible) {
        // An empty kind marks a cell; the header is listed with a kind of its own and must not be
        // taken for an item.
        if (attributes->representedElementKind().empty() && attributes->indexPath.item() == 8) {
            sawLast = true;
            EXPECT_EQ(attributes->frame, (CGRect{0, 337, 255, 55}));
        }
    }
    EXPECT_TRUE(sawLast);
    auto top = grid.layout->layoutAttributesForElementsInRect({0, 0, 255, 100});
    for (const auto& attributes : top) {
        if (attributes->representedElementKind().empty() && attributes->indexPath.item() >= 7) {
            // Items 7 and 8 start at 336 and 337, below this rectangle's end at 100. They may be
            // missing from the list, but if listed they carry no frame.
            EXPECT_EQ(attributes->frame, CGRectZero);
        }
    }
}

}  // namespace
