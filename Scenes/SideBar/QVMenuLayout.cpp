/*
 * Combines the flow layout's grid with a stack of full-width rows. prepareLayout counts the
 * squares, works out where their grid ends and stores a rectangle for each later item. The two
 * attribute methods then take the flow layout's answer and put those rectangles in place of its
 * grid positions. Entry i of the stored rectangles belongs to item numSquare + i, and the lookups
 * depend on that offset.
 */
#include "Scenes/SideBar/QVMenuLayout.h"

#include <cmath>

#include "platform/uikit/UICollectionView.h"

void QVMenuLayout::prepareLayout() {
    UICollectionViewFlowLayout::prepareLayout();
    // Reset on each pass, since the rows below are appended and would otherwise pile up on the old
    // ones.
    numSquare = 0;
    rectsForRectangles.clear();
    contentSize = {};
    auto collection = collectionView();
    if (!collection) {
        return;
    }
    auto dataSource = collection->dataSource().lock();
    if (!dataSource) {
        return;
    }
    long count = dataSource->numberOfItemsInSection(*collection, 0);
    double left = sectionInset.left;
    double right = sectionInset.right;
    double spacing = minimumInteritemSpacing;
    if (isSquareItemBlock) {
        for (long item = 0; item < count; ++item) {
            if (isSquareItemBlock(NSIndexPath::indexPathForItem(item, 0))) {
                ++numSquare;
            }
        }
    }
    // With no insets or spacing and 85-point tiles this is floor(255 / 85) = 3 columns. Four
    // squares then need 2 rows, and under an 81-point header the first full-width row starts at 81
    // + 2 * 85 = 251.
    double columns = std::floor((kRowWidth - left - right + spacing) / (itemSize.width + spacing));
    double rows = columns > 0 ? std::ceil(static_cast<double>(numSquare) / columns) : 0;
    double y = headerReferenceSize.height + itemSize.height * rows;
    // Starting at numSquare relies on the squares coming first in the list; the predicate only
    // counted them.
    for (long item = numSquare; item < count; ++item) {
        bool line = isLineItemBlock && isLineItemBlock(NSIndexPath::indexPathForItem(item, 0));
        double height = line ? kLineHeight : kRowHeight;
        rectsForRectangles.push_back({0, y, kRowWidth, height});
        y += height;
    }
    if (!rectsForRectangles.empty()) {
        contentSize = {kRowWidth, CGRectGetMaxY(rectsForRectangles.back())};
    }
}

std::vector<UICollectionViewLayoutAttributesPtr> QVMenuLayout::layoutAttributesForElementsInRect(
    const CGRect& rect) {
    auto list = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    for (std::size_t i = 0; i < rectsForRectangles.size(); ++i) {
        long item = numSquare + static_cast<long>(i);
        const CGRect& row = rectsForRectangles[i];
        // A header's attributes have an index path too, so the kind must be empty for a match.
        auto isItem = [item](const UICollectionViewLayoutAttributesPtr& attributes) {
            return attributes->representedElementKind().empty() && attributes->indexPath.item() == item;
        };
        if (CGRectIntersectsRect(row, rect)) {
            bool found = false;
            for (auto& attributes : list) {
                if (isItem(attributes)) {
                    attributes->frame = row;
                    attributes->zIndex = 1;
                    found = true;
                }
            }
            // The flow layout lists items by their grid place, which can be out of view while the
            // row is in view. With 4 squares and 55-point rows, item 10 has its grid place at 81 +
            // 3 * 85 = 336 but its row at 251 + 6 * 55 = 581.
            if (!found) {
                auto path = NSIndexPath::indexPathForItem(item, 0);
                auto attributes = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(path);
                if (!attributes) {
                    continue;
                }
                if (!(isSquareItemBlock && isSquareItemBlock(path))) {
                    attributes->frame = row;
                }
                list.push_back(attributes);
            }
        } else {
            // A row out of view must not show at the flow layout's grid place either.
            for (auto& attributes : list) {
                if (isItem(attributes)) {
                    attributes->frame = CGRectZero;
                }
            }
        }
    }
    return list;
}

UICollectionViewLayoutAttributesPtr QVMenuLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    auto attributes = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes || (isSquareItemBlock && isSquareItemBlock(indexPath))) {
        return attributes;
    }
    // With 4 squares, item 5 takes rectangle 1; a negative index keeps the flow layout's frame.
    long index = indexPath.item() - numSquare;
    if (index >= 0 && index < static_cast<long>(rectsForRectangles.size())) {
        attributes->frame = rectsForRectangles[static_cast<std::size_t>(index)];
    }
    return attributes;
}
