/*
 * Tests the collection view together with its flow layout: item frames, headers and insets, a
 * subclassed layout, cell reuse while scrolling, and selection by touch. One Source object serves
 * as data source and delegate, and the tests steer it by filling its public containers before the
 * view is made. The fixture's make() registers the cell and header classes that Source dequeues by
 * name. CountingCell counts living cells, so the scrolling test can see whether cells are reused
 * or piled up.
 */
#include "platform/uikit/UICollectionView.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UICollectionViewDelegateFlowLayout.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UIKitDiagnostics.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

class CountingCell : public UICollectionViewCell {
  public:
    // The count covers cells waiting for reuse as well as shown ones, since it falls only when a
    // cell is destroyed.
    explicit CountingCell(CGRect frame) : UICollectionViewCell(frame) { ++live; }
    ~CountingCell() override { --live; }
    static inline int live = 0;
};

class Source : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
  public:
    // One entry for each section, holding its number of items: {5} is one section of five items,
    // not five sections.
    std::vector<long> items{5};
    std::map<NSIndexPath, CGSize> sizes;
    std::map<long, UIEdgeInsets> insets;
    std::vector<NSIndexPath> selections;

    long numberOfSectionsInCollectionView(UICollectionView&) override {
        return static_cast<long>(items.size());
    }
    long numberOfItemsInSection(UICollectionView&, long section) override { return items[section]; }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& view, const NSIndexPath& path) override {
        auto cell = view.dequeueReusableCellWithReuseIdentifier("cell", path);
        // Marks the cell with the item it was last set up for. In section 0 the tag equals the
        // item number, which the scrolling test relies on. Tags stay distinct while a section has
        // at most 1000 items.
        cell->tag = path.section() * 1000 + path.item();
        return cell;
    }
    UICollectionReusableViewPtr viewForSupplementaryElementOfKind(UICollectionView& view,
                                                                  const std::string& kind,
                                                                  const NSIndexPath& path) override {
        // Headers and footers share the identifier "header"; the kind tells them apart.
        return view.dequeueReusableSupplementaryViewOfKind(kind, "header", path);
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                 const NSIndexPath& path) override {
        auto size = sizes.find(path);
        // An item without an entry gives no size, which leaves the layout's own itemSize in force.
        // The section insets below work the same way.
        return size == sizes.end() ? std::nullopt : std::optional<CGSize>(size->second);
    }
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                       long section) override {
        auto inset = insets.find(section);
        return inset == insets.end() ? std::nullopt : std::optional<UIEdgeInsets>(inset->second);
    }
    void didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& path) override {
        selections.push_back(path);
    }
};

// Moves every item after the first three to a full-width row of its own below the grid, the way a side
// menu mixes tiles and rows; it keeps the flow layout's settings and reports its own content size.
class RowsAfterTilesLayout : public UICollectionViewFlowLayout {
  public:
    void prepareLayout() override {
        // The base class has to prepare first, because the methods below start from its attributes
        // and only replace frames.
        UICollectionViewFlowLayout::prepareLayout();
        // The layout can be prepared more than once. Old rows left at the front would give item 3
        // and those after it outdated frames.
        rows.clear();
        auto view = collectionView();
        long count = view ? view->numberOfItemsInSection(0) : 0;
        // The rows start one tile height down, which fits as long as the first three tiles fill a
        // single line and there is no header or top inset. With tiles of 100 and six items, the
        // rows lie at 100, 140 and 180 and the content ends at 220.
        double y = itemSize.height;
        for (long item = 3; item < count; ++item) {
            rows.push_back(CGRectMake(0, y, 300, 40));
            y += 40;
        }
        size = {300, y};
    }
    CGSize collectionViewContentSize() override { return size; }
    std::vector<UICollectionViewLayoutAttributesPtr> layoutAttributesForElementsInRect(
        const CGRect& rect) override {
        auto found = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
        for (auto& attributes : found) {
            if (attributes->indexPath.item() >= 3) {
                // Row 0 belongs to item 3, hence the subtraction. The index is valid only after
                // prepareLayout has run for the current number of items.
                attributes->frame = rows[attributes->indexPath.item() - 3];
                attributes->zIndex = 1;
            }
        }
        return found;
    }
    UICollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const NSIndexPath& path) override {
        auto attributes = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(path);
        // The base class may have no attributes for a path, so the pointer is tested before its
        // frame is written.
        if (attributes && path.item() >= 3) {
            attributes->frame = rows[path.item() - 3];
        }
        return attributes;
    }
    std::vector<CGRect> rows;
    CGSize size;
};

class UICollectionViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The main run loop and the cell count are shared by the whole process, so they start
        // afresh for each test. The manual clock keeps time from moving on by itself.
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        CountingCell::live = 0;
        source = std::make_shared<Source>();
    }
    void TearDown() override { RunLoop::main().reset(); }

    UICollectionViewPtr make(CGSize size, const UICollectionViewLayoutPtr& layout) {
        auto view = std::make_shared<UICollectionView>(CGRect{{0, 0}, size}, layout);
        view->registerClass<CountingCell>("cell");
        view->registerClassForSupplementaryView<UICollectionReusableView>(
            UICollectionElementKindSectionHeader, "header");
        // Registered under the same name as the header, because Source asks for "header" whatever
        // the kind.
        view->registerClassForSupplementaryView<UICollectionReusableView>(
            UICollectionElementKindSectionFooter, "header");
        // Comes after the registrations, so that the names are known by the time the view asks
        // Source for cells.
        view->setDataSource(source);
        view->setDelegate(source);
        return view;
    }

    std::shared_ptr<Source> source;
};

// The cases fill these fields by position, so a new or moved field means changing each case.
struct FlowCase {
    const char* name;
    CGSize viewSize;
    UICollectionViewScrollDirection direction;
    CGSize itemSize;
    double lineSpacing;
    double interitemSpacing;
    UIEdgeInsets inset;
    CGSize header;
    CGSize footer;
    long count;
    std::map<NSIndexPath, CGSize> sizes;
    std::vector<CGRect> expected;
    CGSize contentSize;
};

}  // namespace

TEST_F(UICollectionViewTest, FlowLayoutPlacesItemsInLines) {
    using enum UICollectionViewScrollDirection;
    // Spare width in a line goes into the gaps: three items of 100 in 330 leave 30, so each of the
    // two gaps is 15. A short last line is spread the same way, which puts the fifth item of the
    // first case at 220. An item alone on its line is centred, as at (320 - 200) / 2 = 60.
    // Scrolling sideways applies the same rules to columns: 200 - 2 x 90 leaves a gap of 20, and
    // the single fifth item stands at 55.
    const FlowCase cases[] = {
        {"exact rows, last row spread",
         {320, 480},
         Vertical,
         {100, 50},
         10,
         10,
         {},
         {},
         {},
         5,
         {},
         {{{0, 0}, {100, 50}},
          {{110, 0}, {100, 50}},
          {{220, 0}, {100, 50}},
          {{0, 60}, {100, 50}},
          {{220, 60}, {100, 50}}},
         {320, 110}},
        {"spare space spread between items",
         {330, 480},
         Vertical,
         {100, 50},
         10,
         10,
         {},
         {},
         {},
         3,
         {},
         {{{0, 0}, {100, 50}}, {{115, 0}, {100, 50}}, {{230, 0}, {100, 50}}},
         {330, 50}},
        {"one item per line is centred",
         {320, 480},
         Vertical,
         {200, 40},
         10,
         10,
         {},
         {},
         {},
         2,
         {},
         {{{60, 0}, {200, 40}}, {{60, 50}, {200, 40}}},
         {320, 90}},
        {"insets, header and footer",
         {320, 480},
         Vertical,
         {65, 65},
         5,
         0,
         {10, 20, 30, 40},
         {0, 25},
         {0, 15},
         6,
         {},
         {{{20, 35}, {65, 65}},
          {{85, 35}, {65, 65}},
          {{150, 35}, {65, 65}},
          {{215, 35}, {65, 65}},
          {{20, 105}, {65, 65}},
          {{215, 105}, {65, 65}}},
         {320, 215}},
        {"items centred across a line of mixed sizes",
         {320, 480},
         Vertical,
         {100, 50},
         10,
         10,
         {},
         {},
         {},
         3,
         {{{0, 0}, {100, 40}}, {{0, 1}, {100, 60}}, {{0, 2}, {100, 20}}},
         {{{0, 10}, {100, 40}}, {{110, 0}, {100, 60}}, {{220, 20}, {100, 20}}},
         {320, 60}},
        {"horizontal columns",
         {320, 200},
         Horizontal,
         {50, 90},
         20,
         10,
         {},
         {},
         {},
         5,
         {},
         {{{0, 0}, {50, 90}},
          {{0, 110}, {50, 90}},
          {{70, 0}, {50, 90}},
          {{70, 110}, {50, 90}},
          {{140, 55}, {50, 90}}},
         {190, 200}},
        {"side menu tiles: three columns, no spacing",
         {255, 600},
         Vertical,
         {85, 85},
         0,
         0,
         {},
         {255, 81},
         {},
         4,
         {},
         {{{0, 81}, {85, 85}}, {{85, 81}, {85, 85}}, {{170, 81}, {85, 85}}, {{85, 166}, {85, 85}}},
         {255, 251}},
    };
    for (const auto& c : cases) {
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->scrollDirection = c.direction;
        layout->itemSize = c.itemSize;
        layout->minimumLineSpacing = c.lineSpacing;
        layout->minimumInteritemSpacing = c.interitemSpacing;
        // In the case with insets, 320 - 20 - 40 leaves 260, exactly four items of 65. The first
        // line starts at 25 + 10 = 35, below header and top inset, and the second at 35 + 65 + 5 =
        // 105. The height is 105 + 65, plus 30 of bottom inset and 15 of footer: 215.
        layout->sectionInset = c.inset;
        layout->headerReferenceSize = c.header;
        layout->footerReferenceSize = c.footer;
        source->items = {c.count};
        // Set in each round, also when empty, so that the sizes of an earlier case do not carry
        // over.
        source->sizes = c.sizes;
        auto view = make(c.viewSize, layout);
        // The content of each case fits into its view, so every item must have a cell. The check
        // stops the test on a mismatch, because the loop below uses the cells without testing for
        // null.
        ASSERT_EQ(view->visibleCells().size(), c.expected.size()) << c.name;
        for (size_t item = 0; item < c.expected.size(); ++item) {
            NSIndexPath path(0, static_cast<long>(item));
            // Compares what the layout planned with the frame the cell really got; either one
            // could be wrong alone.
            EXPECT_EQ(view->layoutAttributesForItemAtIndexPath(path)->frame, c.expected[item])
                << c.name << " " << item;
            EXPECT_EQ(view->cellForItemAtIndexPath(path)->frame(), c.expected[item]) << c.name << " " << item;
        }
        EXPECT_EQ(view->contentSize(), c.contentSize) << c.name;
    }
}

TEST_F(UICollectionViewTest, SectionsHeadersAndDelegateInsets) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->itemSize = {100, 100};
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 10;
    layout->headerReferenceSize = {0, 30};
    source->items = {2, 1};
    // Only section 1 gets insets from the delegate. They leave 320 - 220 = 100 points, room for
    // exactly one item.
    source->insets = {{1, {5, 110, 5, 110}}};
    auto view = make({320, 480}, layout);
    view->layoutIfNeeded();
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 1})->frame(), CGRectMake(220, 30, 100, 100));
    // Section 0 ends at 30 + 100 = 130, the next header reaches to 160 and the top inset of 5
    // gives 165. The content then ends at 165 + 100 + 5 = 270.
    EXPECT_EQ(view->cellForItemAtIndexPath({1, 0})->frame(), CGRectMake(110, 165, 100, 100));
    auto header = view->supplementaryViewForElementKind(UICollectionElementKindSectionHeader, {1, 0});
    ASSERT_TRUE(header);
    // The reference size had a width of 0: when scrolling vertically, a header takes the full
    // width of the view.
    EXPECT_EQ(header->frame(), CGRectMake(0, 130, 320, 30));
    EXPECT_EQ(header->reuseIdentifier(), "header");
    EXPECT_EQ(view->contentSize(), CGSizeMake(320, 270));
}

TEST_F(UICollectionViewTest, SubclassedLayoutIsHonoured) {
    auto layout = std::make_shared<RowsAfterTilesLayout>();
    layout->itemSize = {100, 100};
    layout->minimumInteritemSpacing = 0;
    layout->minimumLineSpacing = 0;
    source->items = {6};
    auto view = make({300, 600}, layout);
    auto cells = view->visibleCells();
    EXPECT_EQ(view->contentSize(), CGSizeMake(300, 220));
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 2})->frame(), CGRectMake(200, 0, 100, 100));
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 3})->frame(), CGRectMake(0, 100, 300, 40));
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 5})->frame(), CGRectMake(0, 180, 300, 40));
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({0, 4})->frame, CGRectMake(0, 140, 300, 40));
    // Shows that touches go by the subclass's frames. In the plain grid this point lies in item 5,
    // which would cover 200 to 300 across and 100 to 200 down; here it lies in the row of item 4,
    // from 140 to 180.
    EXPECT_EQ(view->indexPathForItemAtPoint({250, 150}), NSIndexPath(0, 4));
    // The layout's own answers are untouched by the subclass's changes to the copies it got.
    EXPECT_EQ(layout->UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath({0, 3})->frame,
              CGRectMake(0, 100, 100, 100));
}

TEST_F(UICollectionViewTest, OnlyVisibleItemsHaveCellsAndTapsSelect) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->itemSize = {100, 100};
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 10;
    source->items = {300};
    auto view = make({320, 480}, layout);
    // Rows every 110 points: five rows of three reach into 480 points.
    EXPECT_EQ(view->visibleCells().size(), 15u);
    int mostLive = 0;
    // The 300 items make 100 rows and a content height of 100 x 100 + 99 x 10 = 10990, so the loop
    // scrolls through nearly all of it. A step of 70 is less than a row's 110, so rows enter and
    // leave at changing offsets.
    for (double offset = 0; offset < view->contentSize().height - 480; offset += 70) {
        view->setContentOffset({0, offset});
        view->layoutIfNeeded();
        mostLive = std::max(mostLive, CountingCell::live);
        for (const auto& cell : view->visibleCells()) {
            // A reused cell must have been set up again for its new item; one that kept its old
            // content would show the old tag.
            EXPECT_EQ(cell->tag, view->indexPathForCell(*cell)->item());
        }
    }
    // At most six rows touch the 480 points at once: at offset 420, those starting at 330 to 880.
    // That makes 18 cells, so rows scrolling in have to take the cells of rows that left.
    EXPECT_LE(mostLive, 18);
    // An item scrolled out of sight has no cell, not even a hidden one.
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 0}), nullptr);

    // Back at the top, window points equal content points, so the taps below can be read off the
    // grid.
    view->setContentOffset({0, 0});
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->addSubview(view);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Column and row 1 both run from 110 to 210, so the point hits item 3 + 1 = 4.
    UITouchInjector::tapAt(window, {160, 160});
    EXPECT_EQ(source->selections, std::vector<NSIndexPath>{NSIndexPath(0, 4)});
    EXPECT_TRUE(view->cellForItemAtIndexPath({0, 4})->isSelected());
    // The gap between items selects nothing.
    UITouchInjector::tapAt(window, {105, 50});
    EXPECT_EQ(source->selections.size(), 1u);
    // The tap in the gap, at 105 between 100 and 110, does not clear the earlier selection either.
    EXPECT_EQ(view->indexPathsForSelectedItems(), std::vector<NSIndexPath>{NSIndexPath(0, 4)});
}
