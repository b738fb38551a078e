#pragma once
// What a collection view asks of the object that owns its items. Items and cells must be answered.

#include <string>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UICollectionReusableView.h"
#include "platform/uikit/UICollectionViewCell.h"

class UICollectionView;

class UICollectionViewDataSource {
  public:
    virtual ~UICollectionViewDataSource() = default;

    virtual long numberOfSectionsInCollectionView(UICollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual long numberOfItemsInSection(UICollectionView& collectionView, long section) = 0;
    virtual UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                           const NSIndexPath& indexPath) = 0;
    // Section headers and footers the layout places (kind UICollectionElementKindSectionHeader/Footer).
    virtual UICollectionReusableViewPtr viewForSupplementaryElementOfKind(UICollectionView& collectionView,
                                                                          const std::string& kind,
                                                                          const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)kind;
        (void)indexPath;
        return nullptr;
    }
};
