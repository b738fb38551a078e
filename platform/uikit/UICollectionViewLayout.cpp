/*
 * Gives the answers a layout falls back on when a subclass overrides nothing: no elements, no
 * attributes, and no new pass when the bounds change.
 */
#include "platform/uikit/UICollectionViewLayout.h"

#include "platform/uikit/UICollectionView.h"

std::vector<UICollectionViewLayoutAttributesPtr> UICollectionViewLayout::layoutAttributesForElementsInRect(
    const CGRect& rect) {
    (void)rect;
    return {};
}

UICollectionViewLayoutAttributesPtr UICollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    (void)indexPath;
    return nullptr;
}

UICollectionViewLayoutAttributesPtr UICollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) {
    (void)kind;
    (void)indexPath;
    return nullptr;
}

bool UICollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) {
    (void)newBounds;
    return false;
}

void UICollectionViewLayout::invalidateLayout() {
    // The flag is raised even without a collection view, so a layout invalidated while detached
    // still reads as invalid once installed.
    invalid_ = true;
    if (auto view = collectionView()) {
        view->setNeedsLayout();
    }
}
