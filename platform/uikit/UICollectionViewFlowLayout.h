#pragma once
// The line-based collection view layout: items flow along a line (a row when scrolling vertically, a column
// when scrolling horizontally) and wrap to the next line, with section insets, spacings and optional
// section header and footer. Sizes come from the layout's settings or from the delegate per item/section.
// As on the phone, a line with several items spreads the spare space evenly between them (the first and
// last items touch the insets) and a line with one item centres it; items are centred across their line.

#include <optional>
#include <vector>

#include "platform/uikit/UICollectionViewLayout.h"

enum class UICollectionViewScrollDirection { Vertical, Horizontal };

class UICollectionViewFlowLayout : public UICollectionViewLayout {
  public:
    CGSize itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
    CGSize headerReferenceSize;
    CGSize footerReferenceSize;
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirection::Vertical;

    void prepareLayout() override;
    // Copies: callers may change what they get without touching the layout's own.
    std::vector<UICollectionViewLayoutAttributesPtr> layoutAttributesForElementsInRect(
        const CGRect& rect) override;
    UICollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) override;
    UICollectionViewLayoutAttributesPtr layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) override;
    CGSize collectionViewContentSize() override { return contentSize_; }
    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) override;

  private:
    struct Section {
        UICollectionViewLayoutAttributesPtr header;
        std::vector<UICollectionViewLayoutAttributesPtr> items;
        UICollectionViewLayoutAttributesPtr footer;
    };
    std::vector<Section> sections_;
    CGSize contentSize_;
    CGSize preparedFor_;
};
