#pragma once
// The base of collection view layouts: the collection view asks it to prepare, then for the attributes of
// the elements in a rectangle or of one element, and for the content size. Subclasses override these.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UICollectionViewLayoutAttributes.h"

class UICollectionView;

class UICollectionViewLayout : public std::enable_shared_from_this<UICollectionViewLayout> {
  public:
    virtual ~UICollectionViewLayout() = default;

    // The collection view this layout is installed in, or null.
    std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }

    // Runs before the collection view next asks for attributes, after each invalidation.
    virtual void prepareLayout() {}
    virtual std::vector<UICollectionViewLayoutAttributesPtr> layoutAttributesForElementsInRect(
        const CGRect& rect);
    virtual UICollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath);
    virtual UICollectionViewLayoutAttributesPtr layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath);
    virtual CGSize collectionViewContentSize() { return {}; }
    // Whether scrolling or resizing to `newBounds` calls for a new pass.
    virtual bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds);

    // Asks for a new pass (prepareLayout) before the next use.
    void invalidateLayout();
    bool isInvalid() const { return invalid_; }

  private:
    friend class UICollectionView;
    std::weak_ptr<UICollectionView> collectionView_;
    bool invalid_ = true;
};

using UICollectionViewLayoutPtr = std::shared_ptr<UICollectionViewLayout>;
