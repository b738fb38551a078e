#pragma once
// A scrolling grid of items in sections placed by a layout object. Only elements the layout lists for the
// visible area have views; views leaving it go back to reuse pools per identifier, from which the data
// source dequeues them again.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/ReusePool.h"
#include "platform/uikit/UICollectionReusableView.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UIScrollView.h"

class UICollectionView : public UIScrollView {
  public:
    using CellFactory = std::function<UICollectionViewCellPtr()>;
    using SupplementaryFactory = std::function<UICollectionReusableViewPtr()>;

    UICollectionView(CGRect frame, UICollectionViewLayoutPtr layout);
    std::string className() const override { return "UICollectionView"; }

    const UICollectionViewLayoutPtr& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(UICollectionViewLayoutPtr layout);

    // Setting either reloads at the next use. The delegate is the scroll view's `delegate`; it gets the
    // collection calls when it is a UICollectionViewDelegate (and the flow layout's questions when it is a
    // UICollectionViewDelegateFlowLayout).
    std::weak_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate);

    void registerClass(const std::string& reuseIdentifier, CellFactory factory);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass(reuseIdentifier, [] { return std::make_shared<Cell>(CGRectZero); });
    }
    void registerClassForSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                           SupplementaryFactory factory);
    template <class View>
    void registerClassForSupplementaryView(const std::string& kind, const std::string& reuseIdentifier) {
        registerClassForSupplementaryView(kind, reuseIdentifier,
                                          [] { return std::make_shared<View>(CGRectZero); });
    }
    // From the pool or newly made; an unregistered identifier is reported and answered with a plain view.
    UICollectionViewCellPtr dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                                   const NSIndexPath& indexPath);
    UICollectionReusableViewPtr dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                       const std::string& reuseIdentifier,
                                                                       const NSIndexPath& indexPath);

    void reloadData();
    long numberOfSections();
    long numberOfItemsInSection(long section);

    // Visible items; asking brings the views up to date with the current offset first.
    std::vector<UICollectionViewCellPtr> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    UICollectionViewCellPtr cellForItemAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell& cell);
    UICollectionReusableViewPtr supplementaryViewForElementKind(const std::string& kind,
                                                                const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForItemAtPoint(const CGPoint& point);
    UICollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath);

    // Selection. Selecting in code does not tell the delegate; a tap does.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    void selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);
    std::vector<NSIndexPath> indexPathsForSelectedItems() const {
        return {selected_.begin(), selected_.end()};
    }

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

  private:
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;

    std::shared_ptr<UICollectionViewDelegate> collectionDelegate() const;
    void ensureLoaded();
    void prepareLayoutIfNeeded();
    void tile();
    UICollectionViewCellPtr makeCell(const NSIndexPath& indexPath);
    bool validIndexPath(const NSIndexPath& indexPath) const;

    UICollectionViewLayoutPtr layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    ReusePool<UICollectionViewCell> cellPool_;
    // Per element kind.
    std::map<std::string, ReusePool<UICollectionReusableView>> supplementaryPools_;

    bool loaded_ = false;
    std::vector<long> itemCounts_;
    CGRect preparedBounds_;
    std::map<NSIndexPath, UICollectionViewCellPtr> visible_;
    std::map<SupplementaryKey, UICollectionReusableViewPtr> visibleSupplementary_;
    std::set<NSIndexPath> selected_;
    std::optional<NSIndexPath> touchedItem_;
    bool tiling_ = false;
};

using UICollectionViewPtr = std::shared_ptr<UICollectionView>;
