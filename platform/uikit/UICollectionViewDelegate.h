/*
 * Declares optional callbacks with default bodies, so a delegate overrides just those it needs.
 * Apart from the selection question they return nothing.
 */
#pragma once
// What a collection view tells and asks its delegate besides the scroll calls: display, highlight and
// selection of items. Every operation is optional.

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UIScrollView.h"

// A forward declaration is enough for reference parameters, and UICollectionView.h includes this
// header, so including it back would form a cycle.
class UICollectionView;

// Extends the scroll delegate so that one object can be stored in the scroll view's delegate slot
// and serve both roles.
class UICollectionViewDelegate : public UIScrollViewDelegate {
  public:
    virtual void willDisplayCell(UICollectionView& collectionView, UICollectionViewCell& cell,
                                 const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)cell;
        (void)indexPath;
    }
    virtual bool shouldSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
        // A delegate that does not override this permits selection of each item.
        return true;
    }
    virtual void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void didDeselectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void didHighlightItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void didUnhighlightItemAtIndexPath(UICollectionView& collectionView,
                                               const NSIndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
};
