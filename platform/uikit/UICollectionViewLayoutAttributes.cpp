/*
 * Builds attributes for cells and supplementary views, and offers geometry edits that work from
 * the centre while only the frame is stored.
 */
#include "platform/uikit/UICollectionViewLayoutAttributes.h"

UICollectionViewLayoutAttributesPtr UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    const NSIndexPath& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    // Category and kind keep their defaults here, Cell and an empty string.
    attributes->indexPath = indexPath;
    return attributes;
}

UICollectionViewLayoutAttributesPtr
UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                             const NSIndexPath& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->indexPath = indexPath;
    attributes->category_ = UICollectionElementCategory::SupplementaryView;
    attributes->kind_ = kind;
    return attributes;
}

UICollectionViewLayoutAttributesPtr UICollectionViewLayoutAttributes::copy() const {
    return std::make_shared<UICollectionViewLayoutAttributes>(*this);
}

void UICollectionViewLayoutAttributes::setCenter(const CGPoint& center) {
    frame.origin = {center.x - frame.size.width / 2, center.y - frame.size.height / 2};
}

void UICollectionViewLayoutAttributes::setSize(const CGSize& size) {
    // The centre is read before the size changes, because it is derived from the frame. A 20x20
    // frame at (10, 10) has its centre at (20, 20); resized to 40x10 it moves to (0, 15).
    CGPoint keep = center();
    frame.size = size;
    setCenter(keep);
}
