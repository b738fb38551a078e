#pragma once
// Where a layout puts one element of a collection view: a cell, or a supplementary view of some kind
// (section header or footer), with its index path, frame, z-index, alpha and hidden flag.

#include <memory>
#include <string>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSIndexPath.h"

enum class UICollectionElementCategory { Cell, SupplementaryView };

inline const std::string UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const std::string UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

class UICollectionViewLayoutAttributes {
  public:
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(
        const NSIndexPath& indexPath);
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath);

    // An independent copy, for layouts that adjust what their base class answered.
    std::shared_ptr<UICollectionViewLayoutAttributes> copy() const;

    CGRect frame;
    NSIndexPath indexPath;
    long zIndex = 0;
    double alpha = 1;
    bool hidden = false;

    UICollectionElementCategory representedElementCategory() const { return category_; }
    // Empty for cells.
    const std::string& representedElementKind() const { return kind_; }

    CGPoint center() const { return {CGRectGetMidX(frame), CGRectGetMidY(frame)}; }
    // Moves the frame so that its centre is `center`.
    void setCenter(const CGPoint& center);
    CGSize size() const { return frame.size; }
    // Keeps the centre.
    void setSize(const CGSize& size);

  private:
    UICollectionElementCategory category_ = UICollectionElementCategory::Cell;
    std::string kind_;
};

using UICollectionViewLayoutAttributesPtr = std::shared_ptr<UICollectionViewLayoutAttributes>;
