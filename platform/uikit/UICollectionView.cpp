/*
 * Shows the cells and supplementary views that a layout places inside the current bounds,
 * recycling those that leave through reuse pools. Work is deferred: reloadData caches the data
 * source's counts, prepareLayoutIfNeeded prepares an invalid layout, and tile matches the shown
 * views to the layout's attributes. Queries run the steps they depend on, so they need not wait
 * for a layout pass. Selection is kept by index path apart from the cells, so it outlasts their
 * recycling, but not a reload.
 */
#include "platform/uikit/UICollectionView.h"

#include <algorithm>

#include "platform/uikit/ScopedFlag.h"
#include "platform/uikit/SelectionRules.h"
#include "platform/uikit/ShownViews.h"
#include "platform/uikit/UIKitDiagnostics.h"

UICollectionView::UICollectionView(CGRect frame, UICollectionViewLayoutPtr layout) : UIScrollView(frame) {
    // The layout's link back to this view cannot be set here, because shared_from_this does not
    // work during construction; prepareLayoutIfNeeded sets it later.
    layout_ = std::move(layout);
}

void UICollectionView::setCollectionViewLayout(UICollectionViewLayoutPtr layout) {
    if (layout_) {
        // Unlinks the outgoing layout, so it no longer reaches this view once another one is in
        // charge.
        layout_->collectionView_.reset();
    }
    layout_ = std::move(layout);
    if (layout_) {
        // The view must already be owned by a shared_ptr, or shared_from_this throws.
        layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(shared_from_this());
        layout_->invalidateLayout();
    }
    setNeedsLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // The new source is not asked for anything yet; clearing the flag makes the next ensureLoaded
    // run a full reload, which also drops the selection. The source is held weakly, so the caller
    // has to keep it alive.
    loaded_ = false;
    setNeedsLayout();
}

void UICollectionView::setDelegate(const std::shared_ptr<UIScrollViewDelegate>& newDelegate) {
    delegate = newDelegate;
    loaded_ = false;
    setNeedsLayout();
}

std::shared_ptr<UICollectionViewDelegate> UICollectionView::collectionDelegate() const {
    // Null when the delegate is gone or is a plain scroll view delegate, so callers check before
    // each use.
    return std::dynamic_pointer_cast<UICollectionViewDelegate>(delegate.lock());
}

void UICollectionView::registerClass(const std::string& reuseIdentifier, CellFactory factory) {
    // The identifier passed in is ignored, since each factory is stored under its own. An empty
    // factory yields null instead of throwing when called.
    cellPool_.registerFactory(reuseIdentifier, [factory = std::move(factory)](const std::string&) {
        return factory ? factory() : nullptr;
    });
}

void UICollectionView::registerClassForSupplementaryView(const std::string& kind,
                                                         const std::string& reuseIdentifier,
                                                         SupplementaryFactory factory) {
    supplementaryPools_[kind].registerFactory(
        reuseIdentifier,
        [factory = std::move(factory)](const std::string&) { return factory ? factory() : nullptr; });
}

UICollectionViewCellPtr UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    auto cell = cellPool_.dequeue(reuseIdentifier);
    if (!cell) {
        UIKitDiagnostics::report("unable to dequeue a cell with identifier \"" + reuseIdentifier +
                                 "\" for item " + indexPath.description() +
                                 ": register a class for the identifier first");
        // After the report a bare cell stands in, so the data source gets an object it can use
        // rather than null.
        cell = std::make_shared<UICollectionViewCell>();
    }
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

UICollectionReusableViewPtr UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    // Each kind has its own pool, so one identifier can serve headers and footers with different
    // factories.
    auto view = supplementaryPools_[kind].dequeue(reuseIdentifier);
    if (!view) {
        UIKitDiagnostics::report("unable to dequeue a " + kind + " view with identifier \"" +
                                 reuseIdentifier + "\" for " + indexPath.description() +
                                 ": register a class for it first");
        view = std::make_shared<UICollectionReusableView>();
    }
    view->reuseIdentifier_ = reuseIdentifier;
    return view;
}

void UICollectionView::reloadData() {
    // The shown views go back to their pools before anything is asked of the source, so the next
    // tile can reuse them but requests every cell anew.
    recycleAllShownViews(visible_, [this](const NSIndexPath&, const UICollectionViewCellPtr& cell) {
        cellPool_.enqueue(cell);
    });
    recycleAllShownViews(visibleSupplementary_,
                         [this](const SupplementaryKey& key, const UICollectionReusableViewPtr& view) {
                             supplementaryPools_[key.first].enqueue(view);
                         });
    selected_.clear();
    touchedItem_.reset();
    itemCounts_.clear();
    // Set before the source is called: a source that asks this view for numberOfSections while
    // answering would otherwise start another reload through ensureLoaded.
    loaded_ = true;
    if (auto source = dataSource_.lock()) {
        // Negative counts are treated as 0. With no source itemCounts_ stays empty, which means no
        // sections.
        long sections = std::max(0L, source->numberOfSectionsInCollectionView(*this));
        for (long section = 0; section < sections; ++section) {
            itemCounts_.push_back(std::max(0L, source->numberOfItemsInSection(*this, section)));
        }
    }
    if (layout_) {
        layout_->invalid_ = true;
    }
    setNeedsLayout();
}

void UICollectionView::ensureLoaded() {
    if (!loaded_) {
        reloadData();
    }
}

long UICollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(itemCounts_.size());
}

long UICollectionView::numberOfItemsInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(itemCounts_.size())) {
        return 0;
    }
    return itemCounts_[section];
}

bool UICollectionView::validIndexPath(const NSIndexPath& indexPath) const {
    // Reads the cached counts without loading them, so callers must have run ensureLoaded or
    // prepareLayoutIfNeeded. The section is tested first because it is then used as an index into
    // itemCounts_.
    return indexPath.section() >= 0 && indexPath.section() < static_cast<long>(itemCounts_.size()) &&
           indexPath.item() >= 0 && indexPath.item() < itemCounts_[indexPath.section()];
}

void UICollectionView::prepareLayoutIfNeeded() {
    // Counts come before the layout, which may ask for them while preparing.
    ensureLoaded();
    if (!layout_) {
        return;
    }
    // Catches a layout given to the constructor, which has no link to this view yet.
    if (!layout_->collectionView_.lock()) {
        layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(shared_from_this());
        layout_->invalid_ = true;
    }
    // The layout decides whether new bounds matter. preparedBounds_ is updated either way, so it
    // is asked once per change and not on every call.
    if (bounds() != preparedBounds_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) {
        layout_->invalid_ = true;
    }
    preparedBounds_ = bounds();
    if (layout_->invalid_) {
        // Cleared before prepareLayout, so a layout marked invalid again while preparing stays
        // marked for the next call. The content size is read afterwards because it depends on the
        // prepared result.
        layout_->invalid_ = false;
        layout_->prepareLayout();
        setContentSize(layout_->collectionViewContentSize());
    }
}

UICollectionViewCellPtr UICollectionView::makeCell(const NSIndexPath& indexPath) {
    UICollectionViewCellPtr cell;
    if (auto source = dataSource_.lock()) {
        cell = source->cellForItemAtIndexPath(*this, indexPath);
    }
    // Also reached when the data source is gone. tile dereferences the result, so it must not be
    // null.
    if (!cell) {
        UIKitDiagnostics::report("the data source gave no cell for item " + indexPath.description());
        cell = std::make_shared<UICollectionViewCell>();
    }
    return cell;
}

void UICollectionView::tile() {
    // Data source and delegate callbacks below may call visibleCells or cellForItemAtIndexPath,
    // which tile again; such a nested call returns at once and sees the views placed so far.
    if (tiling_) {
        return;
    }
    ScopedFlag guard(tiling_);
    prepareLayoutIfNeeded();
    std::vector<UICollectionViewLayoutAttributesPtr> elements;
    // Without a layout the list stays empty, and everything shown is recycled below.
    if (layout_) {
        elements = layout_->layoutAttributesForElementsInRect(bounds());
    }
    std::map<NSIndexPath, UICollectionViewLayoutAttributesPtr> items;
    std::map<SupplementaryKey, UICollectionViewLayoutAttributesPtr> supplementary;
    for (const auto& attributes : elements) {
        if (!attributes) {
            continue;
        }
        if (attributes->representedElementCategory() == UICollectionElementCategory::Cell) {
            // Cells outside the cached counts are dropped, so the source is not asked for items it
            // does not have. Supplementary elements are not checked this way. If a path is listed
            // twice, the later attributes win.
            if (validIndexPath(attributes->indexPath)) {
                items[attributes->indexPath] = attributes;
            }
        } else {
            supplementary[{attributes->representedElementKind(), attributes->indexPath}] = attributes;
        }
    }
    // A callback might release the last outside reference to this view; this one keeps it alive to
    // the end of the pass.
    auto keepAlive = shared_from_this();
    // Leaving views are recycled before new ones are made, so the cell of an item that just
    // scrolled out can be dequeued for one that comes in.
    recycleShownViewsUnless(
        visible_, [&](const NSIndexPath& path) { return items.count(path) > 0; },
        [this](const NSIndexPath&, const UICollectionViewCellPtr& cell) { cellPool_.enqueue(cell); });
    recycleShownViewsUnless(
        visibleSupplementary_, [&](const SupplementaryKey& key) { return supplementary.count(key) > 0; },
        [this](const SupplementaryKey& key, const UICollectionReusableViewPtr& view) {
            supplementaryPools_[key.first].enqueue(view);
        });
    auto apply = [](UICollectionReusableView& view, const UICollectionViewLayoutAttributes& attributes) {
        view.setFrame(attributes.frame);
        view.setAlpha(attributes.alpha);
        view.setHidden(attributes.hidden);
        view.applyLayoutAttributes(attributes);
    };
    for (const auto& [path, attributes] : items) {
        auto shown = visible_.find(path);
        // A cell already on show only takes the new attributes; the data source is not asked again
        // until the cell has left or the data is reloaded.
        if (shown != visible_.end()) {
            apply(*shown->second, *attributes);
            continue;
        }
        auto cell = makeCell(path);
        apply(*cell, *attributes);
        // A reused cell may carry the state of its former item, so selection is set from selected_
        // both ways.
        cell->setSelected(selected_.count(path) > 0);
        // Cells go in at the back and supplementary views are added in front, so a header covers
        // the cells it overlaps.
        insertSubview(cell, 0);
        // Recorded before the delegate hears of it, so indexPathForCell can already find the cell
        // from willDisplayCell.
        visible_[path] = cell;
        if (auto collectionDelegate = this->collectionDelegate()) {
            collectionDelegate->willDisplayCell(*this, *cell, path);
        }
    }
    for (const auto& [key, attributes] : supplementary) {
        auto shown = visibleSupplementary_.find(key);
        if (shown != visibleSupplementary_.end()) {
            apply(*shown->second, *attributes);
            continue;
        }
        auto source = dataSource_.lock();
        auto view =
            source ? source->viewForSupplementaryElementOfKind(*this, key.first, key.second) : nullptr;
        // A missing supplementary view is passed over without a report. It is not recorded either,
        // so the source is asked again on the next pass.
        if (!view) {
            continue;
        }
        apply(*view, *attributes);
        addSubview(view);
        visibleSupplementary_[key] = view;
    }
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    tile();
}

std::vector<UICollectionViewCellPtr> UICollectionView::visibleCells() {
    // Brings the shown cells in line with the current bounds first, so the answer is right even
    // while a layout pass is pending.
    tile();
    return shownViews(visible_);
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    tile();
    return shownKeys(visible_);
}

UICollectionViewCellPtr UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
    tile();
    return shownViewAt(visible_, indexPath);
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) {
    // Does not tile first, since that could recycle the very cell being asked about; the answer is
    // that of the last pass.
    return keyOfShownView(visible_, cell);
}

UICollectionReusableViewPtr UICollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                              const NSIndexPath& indexPath) {
    tile();
    return shownViewAt(visibleSupplementary_, SupplementaryKey(kind, indexPath));
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(const CGPoint& point) {
    prepareLayoutIfNeeded();
    if (!layout_) {
        return std::nullopt;
    }
    // Layouts may move elements away from where their base class listed them, so ask for the whole content.
    CGSize content = contentSize();
    // The rectangle is stretched to take in the point, with 1 added so a point on the far edge
    // lies inside. For content of 320 by 1000 and the point (-10, 50) it runs from x -10 with
    // width 330, and from y 0 with height 1000.
    CGRect everything = CGRectMake(std::min(0.0, point.x), std::min(0.0, point.y),
                                   std::max(content.width, point.x + 1) - std::min(0.0, point.x),
                                   std::max(content.height, point.y + 1) - std::min(0.0, point.y));
    // Where visible cells overlap, the first one in the layout's order is taken; hidden cells and
    // supplementary views do not count.
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect(everything)) {
        if (attributes && attributes->representedElementCategory() == UICollectionElementCategory::Cell &&
            !attributes->hidden && CGRectContainsPoint(attributes->frame, point) &&
            validIndexPath(attributes->indexPath)) {
            return attributes->indexPath;
        }
    }
    return std::nullopt;
}

UICollectionViewLayoutAttributesPtr UICollectionView::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    prepareLayoutIfNeeded();
    // The path is handed to the layout without a check against the item counts.
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : nullptr;
}

// Does not tell the delegate; touchesEnded adds those calls for taps. An invalid path changes
// nothing, not even the present selection.
void UICollectionView::selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    (void)animated;
    ensureLoaded();
    if (!validIndexPath(indexPath)) {
        return;
    }
    deselectOthers(indexPath, allowsMultipleSelection, selected_,
                   [&](const NSIndexPath& path) { deselectItemAtIndexPath(path, animated); });
    // An item that is off screen is only remembered here; tile marks its cell when it makes one.
    selected_.insert(indexPath);
    if (auto shown = visible_.find(indexPath); shown != visible_.end()) {
        shown->second->setSelected(true);
    }
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    (void)animated;
    selected_.erase(indexPath);
    if (auto shown = visible_.find(indexPath); shown != visible_.end()) {
        shown->second->setSelected(false);
    }
}

void UICollectionView::touchesBegan(const UITouchSet& touches) {
    // One touch is followed at a time: while touchedItem_ is set, further touches are ignored.
    if (touches.empty() || touchedItem_ || !allowsSelection) {
        return;
    }
    auto item = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (!item) {
        return;
    }
    touchedItem_ = item;
    if (auto cell = cellForItemAtIndexPath(*item)) {
        cell->setHighlighted(true);
    }
    // The delegate is told even if no cell is on show for the item.
    if (auto collectionDelegate = this->collectionDelegate()) {
        collectionDelegate->didHighlightItemAtIndexPath(*this, *item);
    }
}

void UICollectionView::touchesEnded(const UITouchSet& touches) {
    if (!touchedItem_) {
        return;
    }
    // Copied because touchesCancelled clears touchedItem_. That call also ends the highlight, so
    // the delegate hears of the unhighlight before any selection.
    NSIndexPath item = *touchedItem_;
    touchesCancelled(touches);
    // A finger lifted over another item, or over none, is not a tap: an empty optional differs
    // from every item.
    if (touches.empty() || indexPathForItemAtPoint(touches.front()->locationInView(this)) != item) {
        return;
    }
    auto keepAlive = shared_from_this();
    // Held strongly through the whole tap, so the delegate cannot vanish between its own
    // callbacks.
    auto collectionDelegate = this->collectionDelegate();
    applySelectionTap(
        item, allowsMultipleSelection, selected_,
        [&](const NSIndexPath& path) {
            deselectItemAtIndexPath(path, false);
            if (collectionDelegate) {
                collectionDelegate->didDeselectItemAtIndexPath(*this, path);
            }
        },
        [&](const NSIndexPath& path) {
            // Without a delegate every item may be selected.
            return !collectionDelegate || collectionDelegate->shouldSelectItemAtIndexPath(*this, path);
        },
        [&](const NSIndexPath& path) {
            selectItemAtIndexPath(path, false);
            if (collectionDelegate) {
                collectionDelegate->didSelectItemAtIndexPath(*this, path);
            }
        });
}

void UICollectionView::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    if (!touchedItem_) {
        return;
    }
    NSIndexPath item = *touchedItem_;
    // Cleared before the delegate is called, so a nested cancel from its callback finds nothing
    // left to do.
    touchedItem_.reset();
    // Looks in visible_ directly rather than through cellForItemAtIndexPath, which would tile; an
    // item that has scrolled away has no entry, yet the delegate is still told.
    if (auto shown = visible_.find(item); shown != visible_.end()) {
        shown->second->setHighlighted(false);
    }
    if (auto collectionDelegate = this->collectionDelegate()) {
        collectionDelegate->didUnhighlightItemAtIndexPath(*this, item);
    }
}
