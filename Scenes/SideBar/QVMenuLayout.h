#pragma once
// The side menu's layout: the first items are square tiles placed by the flow layout's grid under the
// header; every item after them is a full-width row 255 points wide (55 points high, 1 point for a
// separator line). The owner tells square and line items apart through the two predicates.

#include <functional>
#include <vector>

#include "platform/uikit/UICollectionViewFlowLayout.h"

class QVMenuLayout : public UICollectionViewFlowLayout {
  public:
    static constexpr double kRowWidth = 255;
    static constexpr double kRowHeight = 55;
    static constexpr double kLineHeight = 1;

    using ItemPredicate = std::function<bool(const NSIndexPath& indexPath)>;
    ItemPredicate isSquareItemBlock;
    ItemPredicate isLineItemBlock;

    long numSquare = 0;
    std::vector<CGRect> rectsForRectangles;
    CGSize contentSize;

    void prepareLayout() override;
    CGSize collectionViewContentSize() override { return contentSize; }
    std::vector<UICollectionViewLayoutAttributesPtr> layoutAttributesForElementsInRect(
        const CGRect& rect) override;
    UICollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) override;
};
