#include "platform/uikit/UICollectionView.h"

#include <algorithm>

#include "platform/uikit/UIKitDiagnostics.h"

namespace {
class Guard {
  public:
    explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~Guard() { flag_ = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    bool& flag_;
};
}  // namespace

UICollectionView::UICollectionView(CGRect frame, UICollectionViewLayoutPtr layout) : UIScrollView(frame) {
    layout_ = std::move(layout);
}

void UICollectionView::setCollectionViewLayout(UICollectionViewLayoutPtr layout) {
    if (layout_) {
        layout_->collectionView_.reset();
    }
    layout_ = std::move(layout);
    if (layout_) {
        layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(shared_from_this());
        layout_->invalidateLayout();
    }
    setNeedsLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    loaded_ = false;
    setNeedsLayout();
}

void UICollectionView::setDelegate(const std::shared_ptr<UIScrollViewDelegate>& newDelegate) {
    delegate = newDelegate;
    loaded_ = false;
    setNeedsLayout();
}

std::shared_ptr<UICollectionViewDelegate> UICollectionView::collectionDelegate() const {
    return std::dynamic_pointer_cast<UICollectionViewDelegate>(delegate.lock());
}

void UICollectionView::registerClass(const std::string& reuseIdentifier, CellFactory factory) {
    cellFactories_[reuseIdentifier] = std::move(factory);
}

void UICollectionView::registerClassForSupplementaryView(const std::string& kind,
                                                         const std::string& reuseIdentifier,
                                                         SupplementaryFactory factory) {
    supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
}

UICollectionViewCellPtr UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    auto pool = cellPool_.find(reuseIdentifier);
    if (pool != cellPool_.end() && !pool->second.empty()) {
        auto cell = pool->second.back();
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    UICollectionViewCellPtr cell;
    auto factory = cellFactories_.find(reuseIdentifier);
    if (factory != cellFactories_.end() && factory->second) {
        cell = factory->second();
    }
    if (!cell) {
        UIKitDiagnostics::report("unable to dequeue a cell with identifier \"" + reuseIdentifier +
                                 "\" for item " + indexPath.description() +
                                 ": register a class for the identifier first");
        cell = std::make_shared<UICollectionViewCell>();
    }
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

UICollectionReusableViewPtr UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    auto key = std::make_pair(kind, reuseIdentifier);
    auto pool = supplementaryPool_.find(key);
    if (pool != supplementaryPool_.end() && !pool->second.empty()) {
        auto view = pool->second.back();
        pool->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    UICollectionReusableViewPtr view;
    auto factory = supplementaryFactories_.find(key);
    if (factory != supplementaryFactories_.end() && factory->second) {
        view = factory->second();
    }
    if (!view) {
        UIKitDiagnostics::report("unable to dequeue a " + kind + " view with identifier \"" +
                                 reuseIdentifier + "\" for " + indexPath.description() +
                                 ": register a class for it first");
        view = std::make_shared<UICollectionReusableView>();
    }
    view->reuseIdentifier_ = reuseIdentifier;
    return view;
}

void UICollectionView::enqueueCell(const UICollectionViewCellPtr& cell) {
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) {
        cellPool_[cell->reuseIdentifier()].push_back(cell);
    }
}

void UICollectionView::enqueueSupplementary(const std::string& kind,
                                            const UICollectionReusableViewPtr& view) {
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) {
        supplementaryPool_[{kind, view->reuseIdentifier()}].push_back(view);
    }
}

void UICollectionView::reloadData() {
    for (auto& [path, cell] : visible_) {
        enqueueCell(cell);
    }
    visible_.clear();
    for (auto& [key, view] : visibleSupplementary_) {
        enqueueSupplementary(key.first, view);
    }
    visibleSupplementary_.clear();
    selected_.clear();
    touchedItem_.reset();
    itemCounts_.clear();
    loaded_ = true;
    if (auto source = dataSource_.lock()) {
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
    return indexPath.section() >= 0 && indexPath.section() < static_cast<long>(itemCounts_.size()) &&
           indexPath.item() >= 0 && indexPath.item() < itemCounts_[indexPath.section()];
}

void UICollectionView::prepareLayoutIfNeeded() {
    ensureLoaded();
    if (!layout_) {
        return;
    }
    if (!layout_->collectionView_.lock()) {
        layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(shared_from_this());
        layout_->invalid_ = true;
    }
    if (bounds() != preparedBounds_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) {
        layout_->invalid_ = true;
    }
    preparedBounds_ = bounds();
    if (layout_->invalid_) {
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
    if (!cell) {
        UIKitDiagnostics::report("the data source gave no cell for item " + indexPath.description());
        cell = std::make_shared<UICollectionViewCell>();
    }
    return cell;
}

void UICollectionView::tile() {
    if (tiling_) {
        return;
    }
    Guard guard(tiling_);
    prepareLayoutIfNeeded();
    std::vector<UICollectionViewLayoutAttributesPtr> elements;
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
            if (validIndexPath(attributes->indexPath)) {
                items[attributes->indexPath] = attributes;
            }
        } else {
            supplementary[{attributes->representedElementKind(), attributes->indexPath}] = attributes;
        }
    }
    auto keepAlive = shared_from_this();
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!items.count(it->first)) {
            enqueueCell(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (!supplementary.count(it->first)) {
            enqueueSupplementary(it->first.first, it->second);
            it = visibleSupplementary_.erase(it);
        } else {
            ++it;
        }
    }
    auto apply = [](UICollectionReusableView& view, const UICollectionViewLayoutAttributes& attributes) {
        view.setFrame(attributes.frame);
        view.setAlpha(attributes.alpha);
        view.setHidden(attributes.hidden);
        view.applyLayoutAttributes(attributes);
    };
    for (const auto& [path, attributes] : items) {
        auto shown = visible_.find(path);
        if (shown != visible_.end()) {
            apply(*shown->second, *attributes);
            continue;
        }
        auto cell = makeCell(path);
        apply(*cell, *attributes);
        cell->setSelected(selected_.count(path) > 0);
        insertSubview(cell, 0);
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
    tile();
    std::vector<UICollectionViewCellPtr> cells;
    for (const auto& [path, cell] : visible_) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    tile();
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : visible_) {
        paths.push_back(path);
    }
    return paths;
}

UICollectionViewCellPtr UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
    tile();
    auto shown = visible_.find(indexPath);
    return shown == visible_.end() ? nullptr : shown->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) {
    for (const auto& [path, shown] : visible_) {
        if (shown.get() == &cell) {
            return path;
        }
    }
    return std::nullopt;
}

UICollectionReusableViewPtr UICollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                              const NSIndexPath& indexPath) {
    tile();
    auto shown = visibleSupplementary_.find({kind, indexPath});
    return shown == visibleSupplementary_.end() ? nullptr : shown->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(const CGPoint& point) {
    prepareLayoutIfNeeded();
    if (!layout_) {
        return std::nullopt;
    }
    // Layouts may move elements away from where their base class listed them, so ask for the whole content.
    CGSize content = contentSize();
    CGRect everything = CGRectMake(std::min(0.0, point.x), std::min(0.0, point.y),
                                   std::max(content.width, point.x + 1) - std::min(0.0, point.x),
                                   std::max(content.height, point.y + 1) - std::min(0.0, point.y));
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
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : nullptr;
}

void UICollectionView::selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    (void)animated;
    ensureLoaded();
    if (!validIndexPath(indexPath)) {
        return;
    }
    if (!allowsMultipleSelection) {
        for (const auto& path : std::set<NSIndexPath>(selected_)) {
            if (path != indexPath) {
                deselectItemAtIndexPath(path, animated);
            }
        }
    }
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
    if (auto collectionDelegate = this->collectionDelegate()) {
        collectionDelegate->didHighlightItemAtIndexPath(*this, *item);
    }
}

void UICollectionView::touchesEnded(const UITouchSet& touches) {
    if (!touchedItem_) {
        return;
    }
    NSIndexPath item = *touchedItem_;
    touchesCancelled(touches);
    if (touches.empty() || indexPathForItemAtPoint(touches.front()->locationInView(this)) != item) {
        return;
    }
    auto keepAlive = shared_from_this();
    auto collectionDelegate = this->collectionDelegate();
    if (allowsMultipleSelection && selected_.count(item)) {
        deselectItemAtIndexPath(item, false);
        if (collectionDelegate) {
            collectionDelegate->didDeselectItemAtIndexPath(*this, item);
        }
        return;
    }
    if (collectionDelegate && !collectionDelegate->shouldSelectItemAtIndexPath(*this, item)) {
        return;
    }
    if (!allowsMultipleSelection) {
        for (const auto& path : std::set<NSIndexPath>(selected_)) {
            if (path != item) {
                deselectItemAtIndexPath(path, false);
                if (collectionDelegate) {
                    collectionDelegate->didDeselectItemAtIndexPath(*this, path);
                }
            }
        }
    }
    selectItemAtIndexPath(item, false);
    if (collectionDelegate) {
        collectionDelegate->didSelectItemAtIndexPath(*this, item);
    }
}

void UICollectionView::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    if (!touchedItem_) {
        return;
    }
    NSIndexPath item = *touchedItem_;
    touchedItem_.reset();
    if (auto shown = visible_.find(item); shown != visible_.end()) {
        shown->second->setHighlighted(false);
    }
    if (auto collectionDelegate = this->collectionDelegate()) {
        collectionDelegate->didUnhighlightItemAtIndexPath(*this, item);
    }
}
