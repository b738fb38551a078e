/*
 * Declares the optional per-item and per-section measurements that the flow layout reads while it
 * prepares. Each default returns nullopt, and the layout then falls back to its own property
 * through value_or. A returned zero is a real answer and replaces that property.
 */
#pragma once
// The flow layout's questions to the collection view's delegate: sizes, insets and spacings per item or
// section. No answer means the layout's own setting.

#include <optional>

#include "platform/uikit/UICollectionViewDelegate.h"

// Passed by reference only, so the full layout type is not needed here.
class UICollectionViewLayout;

class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
  public:
    // Asked once for each item on every preparation, before the section's lines are broken, so a
    // slow answer is paid for the whole collection and not just the visible part.
    virtual std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView& collectionView,
                                                         UICollectionViewLayout& layout,
                                                         const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)layout;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView& collectionView,
                                                               UICollectionViewLayout& layout, long section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    // Distance between neighbouring lines, not added before the first or after the last.
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(UICollectionView& collectionView,
                                                                      UICollectionViewLayout& layout,
                                                                      long section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    // Used to decide how many items fit on a line; the gap actually placed may be wider.
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(UICollectionView& collectionView,
                                                                           UICollectionViewLayout& layout,
                                                                           long section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    // Only the length along the scrolling direction counts, as the header spans the full cross
    // extent. Zero length means no header.
    virtual std::optional<CGSize> referenceSizeForHeaderInSection(UICollectionView& collectionView,
                                                                  UICollectionViewLayout& layout,
                                                                  long section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<CGSize> referenceSizeForFooterInSection(UICollectionView& collectionView,
                                                                  UICollectionViewLayout& layout,
                                                                  long section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
};
