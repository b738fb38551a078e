/*
 * Shows rows, grouped in sections, as reusable cells inside a scroll view. reloadData asks the
 * data source for counts, computeHeights and layoutOffsets turn them into heights and tops, and
 * tile keeps cells, headers and footers for what meets the visible bounds. rowCounts_, sections_,
 * visible_ and selected_ describe the same rows, so a change of data has to pass through
 * reloadData or a batch, which bring them into step. Edits between beginUpdates and endUpdates
 * gather in batch_, and applyBatch checks them against the new counts before carrying surviving
 * cells, heights and selections to their new index paths.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>

#include "platform/uikit/ScopedFlag.h"
#include "platform/uikit/SelectionRules.h"
#include "platform/uikit/ShownViews.h"
#include "platform/uikit/UIKitDiagnostics.h"

namespace {
// Stands in when measuring a cell's content gives no height.
constexpr double kDefaultRowHeight = 44;
constexpr double kGroupedSectionSpacing = 18;
// Bounds the rounds of measuring in one tile call, since each round can bring further unmeasured
// rows into view.
constexpr int kMaxMeasurePasses = 16;

// Counts the values strictly below the limit: {1, 3, 5} with limit 3 gives 1, as lower_bound stops
// at the 3 itself.
long countBelow(const std::set<long>& values, long limit) {
    return std::distance(values.begin(), values.lower_bound(limit));
}

// Where an index that survives a batch ends up: shifted down past removals before it, then up past the
// insertions (given in final positions) at or before it.
long shiftIndex(long index, const std::set<long>& removedBefore, const std::set<long>& inserted) {
    // Index 4 with removals {1, 2} and insertions {0, 3}: two removals lie before it, so it drops
    // to 2; insertion 0 lifts it to 3, and insertion 3 then lifts it to 4.
    long position = index - countBelow(removedBefore, index);
    // The set runs upwards, and that order matters: each insertion is compared with a position
    // already raised by the earlier ones, which is what makes final positions comparable.
    for (long insertion : inserted) {
        if (insertion <= position) {
            ++position;
        }
    }
    return position;
}

// The section must be in the same numbering as the paths: the old one for deletions, the new one
// for insertions. The sorted set is what shiftIndex and countBelow work on.
std::set<long> rowsOf(const std::set<NSIndexPath>& paths, long section) {
    std::set<long> rows;
    for (const auto& path : paths) {
        if (path.section() == section) {
            rows.insert(path.row());
        }
    }
    return rows;
}
}  // namespace

bool UITableView::Batch::empty() const {
    return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() &&
           deletedRows.empty() && insertedRows.empty() && reloadedRows.empty();
}

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame),
      sectionHeaderHeight(style == UITableViewStyle::Grouped ? kGroupedSectionSpacing
                                                             : UITableViewAutomaticDimension),
      sectionFooterHeight(style == UITableViewStyle::Grouped ? kGroupedSectionSpacing
                                                             : UITableViewAutomaticDimension),
      style_(style) {
    // By now the style has also set the section spacing: a grouped table starts with fixed header
    // and footer heights, so even untitled sections are set apart, while a plain one leaves them
    // automatic and they follow from the titles.
    alwaysBounceVertical = true;
    setBackgroundColor(style == UITableViewStyle::Grouped ? UIColor::colorWithWhite(0.94, 1)
                                                          : UIColor::whiteColor());
}

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // Nothing is asked of the new source yet. The next layout or query finds loaded_ false and
    // reloads through ensureLoaded, so setting the source and the delegate one after the other
    // costs one reload.
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UIScrollViewDelegate>& newDelegate) {
    delegate = newDelegate;
    // Row, header and footer heights may come from the delegate, so the old geometry no longer
    // counts. The reload this leads to also clears the selection.
    loaded_ = false;
    setNeedsLayout();
}

// The delegate slot belongs to the scroll view and may hold an object that knows nothing of
// tables, or one already gone. Both give null here, so callers have to test the result.
std::shared_ptr<UITableViewDelegate> UITableView::tableDelegate() const {
    return std::dynamic_pointer_cast<UITableViewDelegate>(delegate.lock());
}

void UITableView::setTableHeaderView(UIViewPtr view) {
    if (tableHeaderView_) {
        tableHeaderView_->removeFromSuperview();
    }
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) {
        addSubview(tableHeaderView_);
    }
    // Row heights do not depend on this view, so moving the offsets is enough. Before the first
    // load there is no geometry to move, and reloadData will take the view into account.
    if (loaded_) {
        layoutOffsets();
        setNeedsLayout();
    }
}

void UITableView::setTableFooterView(UIViewPtr view) {
    if (tableFooterView_) {
        tableFooterView_->removeFromSuperview();
    }
    tableFooterView_ = std::move(view);
    if (tableFooterView_) {
        addSubview(tableFooterView_);
    }
    if (loaded_) {
        layoutOffsets();
        setNeedsLayout();
    }
}

// Registration and reuse.

void UITableView::registerClass(const std::string& reuseIdentifier, CellFactory factory) {
    cellPool_.registerFactory(reuseIdentifier, std::move(factory));
}

void UITableView::registerClassForHeaderFooterView(const std::string& reuseIdentifier,
                                                   HeaderFooterFactory factory) {
    headerFooterPool_.registerFactory(reuseIdentifier, std::move(factory));
}

UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier) {
    return cellPool_.dequeue(reuseIdentifier);
}

UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                                  const NSIndexPath& indexPath) {
    if (auto cell = dequeueReusableCellWithIdentifier(reuseIdentifier)) {
        return cell;
    }
    // The caller gets a plain cell rather than null, so a missing registration is reported but the
    // row can still be shown.
    UIKitDiagnostics::report("unable to dequeue a cell with identifier \"" + reuseIdentifier + "\" for row " +
                             indexPath.description() + ": register a class for the identifier first");
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, reuseIdentifier);
}

UITableViewHeaderFooterViewPtr UITableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& reuseIdentifier) {
    return headerFooterPool_.dequeue(reuseIdentifier);
}

// Delegates may give any view for a header or footer; only the reusable kind is kept.
void UITableView::enqueueHeaderFooter(const UIViewPtr& view) {
    if (auto reusable = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view)) {
        headerFooterPool_.enqueue(reusable);
    } else if (view) {
        view->removeFromSuperview();
    }
}

// The callback captures a bare this, so it is meant to be handed to a recycling helper and used at
// once, not stored beyond the table's life.
std::function<void(const NSIndexPath&, const UITableViewCellPtr&)> UITableView::recycleCell() {
    return [this](const NSIndexPath&, const UITableViewCellPtr& cell) { cellPool_.enqueue(cell); };
}

std::function<void(long, const UIViewPtr&)> UITableView::recycleHeaderFooter() {
    return [this](long, const UIViewPtr& view) { enqueueHeaderFooter(view); };
}

// Data and heights.

void UITableView::ensureLoaded() {
    if (!loaded_) {
        reloadData();
    }
}

void UITableView::loadCounts() {
    rowCounts_.clear();
    auto source = dataSource_.lock();
    if (!source) {
        return;
    }
    // Negative counts are taken as zero, here and for rows. Later code casts the counts to size_t,
    // where a negative number would become a huge one.
    long sections = std::max(0L, source->numberOfSectionsInTableView(*this));
    for (long section = 0; section < sections; ++section) {
        rowCounts_.push_back(std::max(0L, source->numberOfRowsInSection(*this, section)));
    }
}

// Cells made only for measuring go back to the pool along with the shown ones. touchedRow_ is
// dropped because its path may name another row, or none, once the data is read again.
void UITableView::dropAllDisplayed() {
    recycleAllShownViews(visible_, recycleCell());
    recycleAllShownViews(measuredCells_, recycleCell());
    recycleAllShownViews(visibleHeaders_, recycleHeaderFooter());
    recycleAllShownViews(visibleFooters_, recycleHeaderFooter());
    touchedRow_.reset();
}

void UITableView::reloadData() {
    // What is shown goes to the pools first, so cells asked for while the new heights are measured
    // can reuse it.
    dropAllDisplayed();
    selected_.clear();
    // Edits still waiting in batch_ are forgotten: the counts read below already describe the data
    // as it is now, and applying them later would count them twice.
    batch_ = Batch();
    // Set before the callbacks below run. A data source or delegate that asks the table for its
    // counts meanwhile would otherwise enter ensureLoaded and start the reload again without end.
    loaded_ = true;
    loadCounts();
    // The order is fixed: the counts size the geometry, the heights fill it, and the offsets add
    // the heights up.
    computeHeights();
    layoutOffsets();
    setNeedsLayout();
}

bool UITableView::isAutomaticRow(const NSIndexPath& indexPath, double& fixedHeight) {
    std::optional<double> height;
    if (auto tableDelegate = this->tableDelegate()) {
        height = tableDelegate->heightForRowAtIndexPath(*this, indexPath);
    }
    double value = height.value_or(rowHeight);
    // The delegate's answer goes before rowHeight. The automatic marker is tested before the clamp
    // below, which would turn that negative number into a height of 0. For an automatic row
    // fixedHeight is left as the caller set it.
    if (value == UITableViewAutomaticDimension) {
        return true;
    }
    fixedHeight = std::max(0.0, value);
    return false;
}

double UITableView::measureCell(UITableViewCell& cell) {
    double width = bounds().size.width;
    // The width is set before fitting because the height depends on it, as when text wraps. The
    // fit then holds the content view's width as required and lets the height shrink to the least
    // that its constraints allow.
    cell.setFrame(CGRectMake(0, 0, width, cell.frame().size.height));
    const auto& content = cell.contentView();
    CGSize fitted = content->systemLayoutSizeFittingSize(
        {content->frame().size.width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
    return fitted.height > 0 ? fitted.height : kDefaultRowHeight;
}

// Never returns null: a missing source or a missing cell is reported and an empty cell takes its
// place, so measuring and tiling can use the result unchecked.
UITableViewCellPtr UITableView::makeCell(const NSIndexPath& indexPath) {
    UITableViewCellPtr cell;
    if (auto source = dataSource_.lock()) {
        cell = source->cellForRowAtIndexPath(*this, indexPath);
    }
    if (!cell) {
        UIKitDiagnostics::report("the data source gave no cell for row " + indexPath.description());
        cell = std::make_shared<UITableViewCell>();
    }
    return cell;
}

double UITableView::headerHeightFor(long section) {
    std::optional<double> height;
    if (auto tableDelegate = this->tableDelegate()) {
        height = tableDelegate->heightForHeaderInSection(*this, section);
    }
    // Three sources in turn: a height of 0 or more from the delegate, then one of 0 or more in
    // sectionHeaderHeight, then the title. A negative number, such as the automatic marker, passes
    // the choice on. An untitled section ends at 0, and tile then makes no header for it.
    if (height && *height >= 0) {
        return *height;
    }
    if (sectionHeaderHeight >= 0) {
        return sectionHeaderHeight;
    }
    auto source = dataSource_.lock();
    return source && source->titleForHeaderInSection(*this, section) ? kTitledHeaderHeight : 0;
}

// Follows the same chain as headerHeightFor, and a titled footer gets the same height as a titled
// header.
double UITableView::footerHeightFor(long section) {
    std::optional<double> height;
    if (auto tableDelegate = this->tableDelegate()) {
        height = tableDelegate->heightForFooterInSection(*this, section);
    }
    if (height && *height >= 0) {
        return *height;
    }
    if (sectionFooterHeight >= 0) {
        return sectionFooterHeight;
    }
    auto source = dataSource_.lock();
    return source && source->titleForFooterInSection(*this, section) ? kTitledHeaderHeight : 0;
}

// Leaves the row in one of three states: a fixed height, an estimate with measured false, or a
// height measured from a cell. Tops are not touched, so layoutOffsets has to run afterwards.
void UITableView::computeRowHeight(const NSIndexPath& indexPath, SectionGeometry& geometry) {
    auto row = static_cast<size_t>(indexPath.row());
    double fixed = 0;
    if (!isAutomaticRow(indexPath, fixed)) {
        geometry.rowHeights[row] = fixed;
        geometry.measured[row] = true;
        return;
    }
    double estimate = estimatedRowHeight;
    if (auto tableDelegate = this->tableDelegate()) {
        estimate = tableDelegate->estimatedHeightForRowAtIndexPath(*this, indexPath).value_or(estimate);
    }
    // An estimate saves making a cell for every row of a long table. measured stays false, which
    // tells tile and scrollToRowAtIndexPath to replace the number before they rely on it.
    if (estimate > 0) {
        geometry.rowHeights[row] = estimate;
        geometry.measured[row] = false;
        return;
    }
    // Without an estimate every automatic row is measured now; the cell goes straight back to the pool.
    auto cell = makeCell(indexPath);
    geometry.rowHeights[row] = measureCell(*cell);
    geometry.measured[row] = true;
    cellPool_.enqueue(cell);
}

void UITableView::computeHeights() {
    // Stored before the delegate is asked for heights: if it asks the table for geometry in turn,
    // prepareGeometry sees a matching width and does not start the computation again.
    geometryWidth_ = bounds().size.width;
    sections_.assign(rowCounts_.size(), SectionGeometry());
    for (size_t section = 0; section < rowCounts_.size(); ++section) {
        auto& geometry = sections_[section];
        auto rows = static_cast<size_t>(rowCounts_[section]);
        // The three vectors keep one entry per row and must stay of equal length, since other
        // methods index them with the same row number.
        geometry.rowHeights.assign(rows, 0);
        geometry.rowTops.assign(rows, 0);
        geometry.measured.assign(rows, false);
        geometry.headerHeight = headerHeightFor(static_cast<long>(section));
        geometry.footerHeight = footerHeightFor(static_cast<long>(section));
        for (size_t row = 0; row < rows; ++row) {
            computeRowHeight(NSIndexPath(static_cast<long>(section), static_cast<long>(row)), geometry);
        }
    }
}

// Only adds up known heights and asks no one, so it can run again after any height changes. With a
// header view of 50, a section header of 18, two rows of 44 and a footer of 18, the section starts
// at 50, its rows at 68 and 112, and it ends at 174.
void UITableView::layoutOffsets() {
    double width = bounds().size.width;
    double y = 0;
    if (tableHeaderView_) {
        tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderView_->frame().size.height));
        y = tableHeaderView_->frame().size.height;
    }
    for (auto& geometry : sections_) {
        geometry.top = y;
        y += geometry.headerHeight;
        for (size_t row = 0; row < geometry.rowHeights.size(); ++row) {
            geometry.rowTops[row] = y;
            y += geometry.rowHeights[row];
        }
        y += geometry.footerHeight;
        geometry.bottom = y;
    }
    if (tableFooterView_) {
        tableFooterView_->setFrame(CGRectMake(0, y, width, tableFooterView_->frame().size.height));
        y += tableFooterView_->frame().size.height;
    }
    contentHeight_ = y;
    setContentSize({width, y});
}

void UITableView::prepareGeometry() {
    ensureLoaded();
    // Cells in view stay in visible_: tile measures those of automatic rows again at the new width
    // and gives all of them new frames.
    if (bounds().size.width != geometryWidth_) {
        // Measured heights depend on the width: measure again.
        recycleAllShownViews(measuredCells_, recycleCell());
        computeHeights();
        layoutOffsets();
    }
}

long UITableView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(rowCounts_.size());
}

long UITableView::numberOfRowsInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(rowCounts_.size())) {
        return 0;
    }
    return rowCounts_[section];
}

bool UITableView::validIndexPath(const NSIndexPath& indexPath) const {
    // The section is checked before it is used to index rowCounts_. Nothing is loaded here, so
    // callers have to load first.
    return indexPath.section() >= 0 && indexPath.section() < static_cast<long>(rowCounts_.size()) &&
           indexPath.row() >= 0 && indexPath.row() < rowCounts_[indexPath.section()];
}

// Tiling: cells for exactly the rows in the visible area.

std::vector<NSIndexPath> UITableView::rowsIntersecting(const CGRect& rect) const {
    std::vector<NSIndexPath> rows;
    double minY = CGRectGetMinY(rect);
    double maxY = CGRectGetMaxY(rect);
    for (size_t section = 0; section < sections_.size(); ++section) {
        const auto& geometry = sections_[section];
        // Skips a whole section without looking at its rows.
        if (geometry.bottom <= minY || geometry.top >= maxY) {
            continue;
        }
        for (size_t row = 0; row < geometry.rowHeights.size(); ++row) {
            double top = geometry.rowTops[row];
            double height = geometry.rowHeights[row];
            // Rows that only touch the edge are out: for an area from 100 to 200, a row from 56 to
            // 100 and one from 200 to 244 are both left out. Rows of no height never get a cell.
            if (height > 0 && top < maxY && top + height > minY) {
                rows.emplace_back(static_cast<long>(section), static_cast<long>(row));
            }
        }
    }
    return rows;
}

void UITableView::tile() {
    // Callbacks below may ask for visible cells, which leads back here. The inner call returns at
    // once and the caller sees what has been tiled so far; without this the maps would change
    // under the loops.
    if (tiling_) {
        return;
    }
    ScopedFlag guard(tiling_);
    prepareGeometry();
    CGRect visibleRect = bounds();

    // Rows coming into view with estimated heights are measured first; that may move the rows after them.
    for (int pass = 0; pass < kMaxMeasurePasses; ++pass) {
        bool changed = false;
        for (const auto& path : rowsIntersecting(visibleRect)) {
            auto& geometry = sections_[path.section()];
            if (geometry.measured[path.row()]) {
                continue;
            }
            // Looks for an existing cell before making one: a shown cell may need measuring again
            // after a width change, and one made in an earlier pass is still waiting. A new cell
            // is kept in measuredCells_, so the data source is not asked again when the row is
            // shown below.
            UITableViewCellPtr cell;
            if (auto shown = visible_.find(path); shown != visible_.end()) {
                cell = shown->second;
            } else if (auto made = measuredCells_.find(path); made != measuredCells_.end()) {
                cell = made->second;
            } else {
                cell = makeCell(path);
                measuredCells_[path] = cell;
            }
            geometry.rowHeights[path.row()] = measureCell(*cell);
            geometry.measured[path.row()] = true;
            changed = true;
        }
        // A pass that measured nothing means the heights in view are final. With estimates of 100
        // in a view of 400, four rows are measured first; if each turns out to be 50, the next
        // pass finds two more rows, then one, then one, then none.
        if (!changed) {
            break;
        }
        // Offsets are redone after the whole pass, as the list of rows being walked was built from
        // the old ones.
        layoutOffsets();
    }

    // Asked again because the last layout may have moved rows in or out of view.
    auto wanted = rowsIntersecting(visibleRect);
    std::set<NSIndexPath> wantedSet(wanted.begin(), wanted.end());
    auto isWanted = [&](const NSIndexPath& path) { return wantedSet.count(path) > 0; };
    // Recycling comes before new cells are made, so a cell that has just left the view can be
    // dequeued for a row coming in.
    recycleShownViewsUnless(visible_, isWanted, recycleCell());
    recycleShownViewsUnless(measuredCells_, isWanted, recycleCell());
    double width = bounds().size.width;
    for (const auto& path : wanted) {
        const auto& geometry = sections_[path.section()];
        CGRect rect = CGRectMake(0, geometry.rowTops[path.row()], width, geometry.rowHeights[path.row()]);
        auto shown = visible_.find(path);
        // A row still in view keeps its cell and only gets its new frame; its content is not asked
        // for again.
        if (shown != visible_.end()) {
            shown->second->setFrame(rect);
            continue;
        }
        UITableViewCellPtr cell;
        if (auto made = measuredCells_.find(path); made != measuredCells_.end()) {
            cell = made->second;
            measuredCells_.erase(made);
        } else {
            cell = makeCell(path);
        }
        cell->setFrame(rect);
        // A reused cell may still carry the state of the row it showed before, so selection is set
        // both ways, on and off, and editing is brought into line with the table.
        cell->setSelected(selected_.count(path) > 0, false);
        if (cell->isEditing() != editing_) {
            cell->setEditing(editing_, false);
        }
        // At index 0 the cell lies behind the other subviews, headers and footers among them.
        insertSubview(cell, 0);
        // Recorded before the delegate hears of it, so a cellForRowAtIndexPath call from that
        // callback finds the cell.
        visible_[path] = cell;
        if (auto tableDelegate = this->tableDelegate()) {
            tableDelegate->willDisplayCell(*this, *cell, path);
        }
    }

    // Headers and footers of the sections in view, above the cells. In the plain style the header of the
    // section under the top edge (below the content inset) stays pinned there, until the end of its
    // section pushes it up.
    bool floating = style_ == UITableViewStyle::Plain && allowsHeaderViewsToFloat();
    double pinnedTop = CGRectGetMinY(visibleRect) + contentInset().top;
    for (size_t index = 0; index < sections_.size(); ++index) {
        long section = static_cast<long>(index);
        const auto& geometry = sections_[index];
        double footerTop = geometry.bottom - geometry.footerHeight;
        double headerTop = geometry.top;
        if (floating) {
            // Take a section from 0 to 500 with a header of 30. With the top edge at 200 the
            // header sits at 200; at 480 it stops at 470, so the section's end pushes 10 of it out
            // of view. The outer max keeps it from rising above its own section.
            headerTop = std::max(headerTop, std::min(pinnedTop, geometry.bottom - geometry.headerHeight));
        }
        // Lets headers and footers go through the same steps. shown refers to the table's own map,
        // so inserting and erasing through the slot change visibleHeaders_ or visibleFooters_.
        struct Slot {
            std::map<long, UIViewPtr>& shown;
            CGRect rect;
            bool header;
        };
        for (Slot slot :
             {Slot{visibleHeaders_, CGRectMake(0, headerTop, width, geometry.headerHeight), true},
              Slot{visibleFooters_, CGRectMake(0, footerTop, width, geometry.footerHeight), false}}) {
            bool inView = slot.rect.size.height > 0 &&
                          CGRectGetMinY(slot.rect) < CGRectGetMaxY(visibleRect) &&
                          CGRectGetMaxY(slot.rect) > CGRectGetMinY(visibleRect);
            auto shown = slot.shown.find(section);
            // A slot out of view, or one of no height, gives its view back. The map entry has to
            // go too, or a later pass would place a view that the pool may have given out again.
            if (!inView) {
                if (shown != slot.shown.end()) {
                    enqueueHeaderFooter(shown->second);
                    slot.shown.erase(shown);
                }
                continue;
            }
            UIViewPtr view =
                shown != slot.shown.end() ? shown->second : makeHeaderFooter(section, slot.header);
            // Neither a view nor a title was given: the space stays empty, and as nothing is
            // recorded the next pass asks again.
            if (!view) {
                continue;
            }
            view->setFrame(slot.rect);
            // Either branch puts the view in front, above cells that were inserted since the last
            // pass.
            if (view->superview().get() != this) {
                addSubview(view);
            } else {
                bringSubviewToFront(view);
            }
            slot.shown[section] = view;
        }
    }
}

UIViewPtr UITableView::makeHeaderFooter(long section, bool header) {
    if (auto tableDelegate = this->tableDelegate()) {
        // A view from the delegate wins over a title from the data source. The title is asked for
        // only when there is no delegate view.
        UIViewPtr view = header ? tableDelegate->viewForHeaderInSection(*this, section)
                                : tableDelegate->viewForFooterInSection(*this, section);
        if (view) {
            return view;
        }
    }
    auto source = dataSource_.lock();
    if (!source) {
        return nullptr;
    }
    auto title = header ? source->titleForHeaderInSection(*this, section)
                        : source->titleForFooterInSection(*this, section);
    if (!title) {
        return nullptr;
    }
    auto view = std::make_shared<UITableViewHeaderFooterView>();
    view->textLabel()->setText(*title);
    return view;
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // Runs after the scroll view's own layout, as it reads the bounds and the content inset.
    tile();
}

std::vector<UITableViewCellPtr> UITableView::visibleCells() {
    // Tiling first makes the answer fit the current offset and data even when a layout is still
    // pending; the other lookups of shown views that call tile do so for the same reason.
    tile();
    return shownViews(visible_);
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    tile();
    return shownKeys(visible_);
}

UITableViewCellPtr UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
    tile();
    return shownViewAt(visible_, indexPath);
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) {
    return keyOfShownView(visible_, cell);
}

UIViewPtr UITableView::headerViewForSection(long section) {
    tile();
    return shownViewAt(visibleHeaders_, section);
}

UIViewPtr UITableView::footerViewForSection(long section) {
    tile();
    return shownViewAt(visibleFooters_, section);
}

// Geometry.

CGRect UITableView::rectForSection(long section) {
    prepareGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size())) {
        return CGRectZero;
    }
    const auto& geometry = sections_[section];
    return CGRectMake(0, geometry.top, bounds().size.width, geometry.bottom - geometry.top);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
    prepareGeometry();
    if (!validIndexPath(indexPath)) {
        return CGRectZero;
    }
    const auto& geometry = sections_[indexPath.section()];
    return CGRectMake(0, geometry.rowTops[indexPath.row()], bounds().size.width,
                      geometry.rowHeights[indexPath.row()]);
}

CGRect UITableView::rectForHeaderInSection(long section) {
    prepareGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size())) {
        return CGRectZero;
    }
    const auto& geometry = sections_[section];
    // This is the header's resting place at the top of its section, even while tile draws it
    // pinned further down.
    return CGRectMake(0, geometry.top, bounds().size.width, geometry.headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section) {
    prepareGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size())) {
        return CGRectZero;
    }
    const auto& geometry = sections_[section];
    return CGRectMake(0, geometry.bottom - geometry.footerHeight, bounds().size.width, geometry.footerHeight);
}

std::optional<NSIndexPath> UITableView::rowAt(const CGPoint& point) const {
    if (point.x < 0 || point.x >= bounds().size.width) {
        return std::nullopt;
    }
    for (size_t section = 0; section < sections_.size(); ++section) {
        const auto& geometry = sections_[section];
        if (point.y < geometry.top || point.y >= geometry.bottom) {
            continue;
        }
        // Finds the last row whose top is at or above the point. With tops 20, 64 and 64 and
        // heights 44, 0 and 30, a point at 64 gives row 2, so the empty row 1 is never hit.
        auto row = std::upper_bound(geometry.rowTops.begin(), geometry.rowTops.end(), point.y);
        // The point lies in the section's header, above the first row, or the section has no rows.
        if (row == geometry.rowTops.begin()) {
            return std::nullopt;
        }
        size_t index = static_cast<size_t>(row - geometry.rowTops.begin()) - 1;
        // Below the last row the point is in the section's footer, which belongs to no row.
        if (point.y < geometry.rowTops[index] + geometry.rowHeights[index]) {
            return NSIndexPath(static_cast<long>(section), static_cast<long>(index));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(const CGPoint& point) {
    prepareGeometry();
    return rowAt(point);
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(const CGRect& rect) {
    prepareGeometry();
    return rowsIntersecting(rect);
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
    prepareGeometry();
    if (!validIndexPath(indexPath)) {
        UIKitDiagnostics::report("cannot scroll to row " + indexPath.description() +
                                 ": there is no such row");
        return;
    }
    auto& geometry = sections_[indexPath.section()];
    // The target's height is made exact before it is used for the offset. Rows above may still be
    // estimates. The cell waits in measuredCells_ for tile to show it, and layoutOffsets runs
    // before the row's rectangle is read below.
    if (!geometry.measured[indexPath.row()]) {
        auto cell = makeCell(indexPath);
        geometry.rowHeights[indexPath.row()] = measureCell(*cell);
        geometry.measured[indexPath.row()] = true;
        measuredCells_[indexPath] = cell;
        layoutOffsets();
    }
    CGRect row = rectForRowAtIndexPath(indexPath);
    double height = bounds().size.height;
    double offset = contentOffset().y;
    // What lies under the top inset, and under the header its section pins there, is out of sight: a row
    // brought to the top lands below both.
    bool floating = style_ == UITableViewStyle::Plain && allowsHeaderViewsToFloat();
    double covered = contentInset().top + (floating ? geometry.headerHeight : 0);
    double uncovered = contentInset().bottom;
    // None means the least movement. In a view of 400 without insets at offset 0, a row from 500
    // to 544 ends below 400, so it counts as Bottom and the target is 544 - 400 = 144. A row
    // already in full view returns without scrolling.
    if (position == UITableViewScrollPosition::None) {
        if (CGRectGetMinY(row) < offset + covered) {
            position = UITableViewScrollPosition::Top;
        } else if (CGRectGetMaxY(row) > offset + height - uncovered) {
            position = UITableViewScrollPosition::Bottom;
        } else {
            return;
        }
    }
    double target = offset;
    switch (position) {
        case UITableViewScrollPosition::Top:
            target = CGRectGetMinY(row) - covered;
            break;
        case UITableViewScrollPosition::Middle:
            target = CGRectGetMidY(row) - height / 2;
            break;
        case UITableViewScrollPosition::Bottom:
            target = CGRectGetMaxY(row) - height + uncovered;
            break;
        case UITableViewScrollPosition::None:
            break;
    }
    // A row near the end cannot always reach the top, as the offset stops at the last allowed
    // position.
    target = std::clamp(target, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, target}, animated);
}

// Selection and touches.

void UITableView::selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    // Selecting from code tells the delegate nothing; the callbacks are sent by touchesEnded,
    // which calls this method.
    ensureLoaded();
    if (!validIndexPath(indexPath)) {
        return;
    }
    // Other rows are dropped through deselectRowAtIndexPath, so their shown cells change along
    // with selected_.
    deselectOthers(indexPath, allowsMultipleSelection, selected_,
                   [&](const NSIndexPath& path) { deselectRowAtIndexPath(path, animated); });
    selected_.insert(indexPath);
    // A row out of view has no cell to mark. The entry in selected_ is enough, as tile applies it
    // when the row comes into view.
    if (auto shown = visible_.find(indexPath); shown != visible_.end()) {
        shown->second->setSelected(true, animated);
    }
    if (position != UITableViewScrollPosition::None) {
        scrollToRowAtIndexPath(indexPath, position, animated);
    }
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    selected_.erase(indexPath);
    if (auto shown = visible_.find(indexPath); shown != visible_.end()) {
        shown->second->setSelected(false, animated);
    }
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) {
        return std::nullopt;
    }
    // The set is ordered by index path, so with several rows selected this is the first one in the
    // table, not the one selected last.
    return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void UITableView::touchesBegan(const UITouchSet& touches) {
    // While one row is being touched, further fingers are ignored.
    if (touches.empty() || touchedRow_) {
        return;
    }
    bool selectable = editing_ ? allowsSelectionDuringEditing : allowsSelection;
    auto row = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!row || !selectable) {
        return;
    }
    auto tableDelegate = this->tableDelegate();
    if (tableDelegate && !tableDelegate->shouldHighlightRowAtIndexPath(*this, *row)) {
        return;
    }
    // Set only after the delegate has agreed, since touchesEnded selects whatever row is
    // remembered here.
    touchedRow_ = row;
    if (auto cell = cellForRowAtIndexPath(*row)) {
        cell->setHighlighted(true, false);
    }
    if (tableDelegate) {
        tableDelegate->didHighlightRowAtIndexPath(*this, *row);
    }
}

void UITableView::touchesEnded(const UITouchSet& touches) {
    if (!touchedRow_) {
        return;
    }
    // Copied first, because touchesCancelled clears touchedRow_. That call ends the highlight
    // whether or not the tap goes on to select.
    NSIndexPath row = *touchedRow_;
    touchesCancelled(touches);
    // Lifting the finger over another row, or outside the rows, selects nothing.
    if (touches.empty() || indexPathForRowAtPoint(touches.front()->locationInView(this)) != row) {
        return;
    }
    // A delegate callback may drop the last reference to the table, and the code after it still
    // uses members. This requires the table to be owned by a shared_ptr.
    auto keepAlive = shared_from_this();
    auto tableDelegate = this->tableDelegate();
    applySelectionTap(
        row, allowsMultipleSelection, selected_,
        [&](const NSIndexPath& path) {
            // Here and below the delegate is told after the row's state has changed, so it reads
            // the new selection.
            deselectRowAtIndexPath(path, false);
            if (tableDelegate) {
                tableDelegate->didDeselectRowAtIndexPath(*this, path);
            }
        },
        [](const NSIndexPath&) { return true; },
        [&](const NSIndexPath& path) {
            selectRowAtIndexPath(path, false, UITableViewScrollPosition::None);
            if (tableDelegate) {
                tableDelegate->didSelectRowAtIndexPath(*this, path);
            }
        });
}

void UITableView::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    if (!touchedRow_) {
        return;
    }
    NSIndexPath row = *touchedRow_;
    // Cleared before the callback, so a second call made from there finds no touched row and
    // returns.
    touchedRow_.reset();
    if (auto shown = visible_.find(row); shown != visible_.end()) {
        shown->second->setHighlighted(false, false);
    }
    if (auto tableDelegate = this->tableDelegate()) {
        tableDelegate->didUnhighlightRowAtIndexPath(*this, row);
    }
}

// Editing.

void UITableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    // Only shown cells are changed here; tile gives the mode to cells that come into view later.
    for (const auto& [path, cell] : visible_) {
        cell->setEditing(editing, animated);
    }
}

bool UITableView::commitEditingForRowAtIndexPath(const NSIndexPath& indexPath) {
    ensureLoaded();
    auto source = dataSource_.lock();
    if (!source || !validIndexPath(indexPath) || !source->canEditRowAtIndexPath(*this, indexPath)) {
        return false;
    }
    // Delete is the style when no table delegate names another.
    auto style = UITableViewCellEditingStyle::Delete;
    if (auto tableDelegate = this->tableDelegate()) {
        style = tableDelegate->editingStyleForRowAtIndexPath(*this, indexPath);
    }
    if (style == UITableViewCellEditingStyle::None) {
        return false;
    }
    // The table changes no rows itself. The data source has to change its data and report that
    // through the update methods or a reload.
    source->commitEditingStyle(*this, style, indexPath);
    return true;
}

// Batch updates.

void UITableView::beginUpdates() {
    // Calls can nest. Only the endUpdates that brings the depth back to 0 applies the batch.
    ++updateDepth_;
}

void UITableView::endUpdates() {
    if (updateDepth_ == 0) {
        UIKitDiagnostics::report("endUpdates without beginUpdates");
        return;
    }
    if (--updateDepth_ == 0) {
        // The batch is taken out and batch_ emptied before applying. applyBatch calls the data
        // source and the delegate, and an edit made from there must start a new batch rather than
        // join the one being applied.
        Batch batch = std::move(batch_);
        batch_ = Batch();
        applyBatch(std::move(batch));
    }
}

// An edit outside beginUpdates and endUpdates is a batch of its own and is applied at once, so the
// data source must already hold the new data when the edit is made.
void UITableView::flushIfOutsideUpdates() {
    if (updateDepth_ == 0) {
        Batch batch = std::move(batch_);
        batch_ = Batch();
        applyBatch(std::move(batch));
    }
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                         UITableViewRowAnimation) {
    // Inserted paths use the numbering after the whole batch, while deleted and reloaded ones use
    // the numbering before it, whatever the order of the calls. The set counts a path given twice
    // once.
    batch_.insertedRows.insert(indexPaths.begin(), indexPaths.end());
    flushIfOutsideUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                         UITableViewRowAnimation) {
    batch_.deletedRows.insert(indexPaths.begin(), indexPaths.end());
    flushIfOutsideUpdates();
}

void UITableView::insertSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    batch_.insertedSections.insert(sections.begin(), sections.end());
    flushIfOutsideUpdates();
}

void UITableView::deleteSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    batch_.deletedSections.insert(sections.begin(), sections.end());
    flushIfOutsideUpdates();
}

void UITableView::reloadSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    batch_.reloadedSections.insert(sections.begin(), sections.end());
    flushIfOutsideUpdates();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                         UITableViewRowAnimation) {
    batch_.reloadedRows.insert(indexPaths.begin(), indexPaths.end());
    flushIfOutsideUpdates();
}

// Returns false with a report when the edits do not explain the step from the old counts to the
// new ones. On success newCounts holds the counts just read, so applyBatch works with the same
// numbers that were checked.
bool UITableView::validateBatch(const Batch& batch, std::vector<long>& newCounts) {
    auto fail = [](const std::string& message) {
        UIKitDiagnostics::report("invalid table update: " + message + "; the table reloads instead");
        return false;
    };
    newCounts.clear();
    if (auto source = dataSource_.lock()) {
        long sections = std::max(0L, source->numberOfSectionsInTableView(*this));
        for (long section = 0; section < sections; ++section) {
            newCounts.push_back(std::max(0L, source->numberOfRowsInSection(*this, section)));
        }
    }
    long oldSections = static_cast<long>(rowCounts_.size());
    long newSections = static_cast<long>(newCounts.size());
    for (long section : batch.deletedSections) {
        if (section < 0 || section >= oldSections) {
            return fail("attempt to delete section " + std::to_string(section) + ", but there are only " +
                        std::to_string(oldSections) + " sections before the update");
        }
    }
    for (long section : batch.reloadedSections) {
        if (section < 0 || section >= oldSections || batch.deletedSections.count(section)) {
            return fail("attempt to reload section " + std::to_string(section) +
                        ", which does not exist or is deleted");
        }
    }
    for (long section : batch.insertedSections) {
        if (section < 0 || section >= newSections) {
            return fail("attempt to insert section " + std::to_string(section) + ", but there are only " +
                        std::to_string(newSections) + " sections after the update");
        }
    }
    // Three old sections with one deleted and two inserted must now be four. This check also keeps
    // the shifted section numbers further down inside newCounts.
    long expectedSections = oldSections - static_cast<long>(batch.deletedSections.size()) +
                            static_cast<long>(batch.insertedSections.size());
    if (expectedSections != newSections) {
        return fail("invalid number of sections: the table has " + std::to_string(newSections) +
                    " sections after the update, but " + std::to_string(oldSections) + " before it with " +
                    std::to_string(batch.insertedSections.size()) + " inserted and " +
                    std::to_string(batch.deletedSections.size()) + " deleted");
    }
    for (const auto& path : batch.deletedRows) {
        long section = path.section();
        // The section is checked before it indexes rowCounts_, and the row is judged by the old
        // count because deletions use the old numbering.
        if (section < 0 || section >= oldSections || path.row() < 0 || path.row() >= rowCounts_[section]) {
            return fail("attempt to delete row " + path.description() +
                        ", which does not exist before the update");
        }
        // Such a section is dropped or read afresh as a whole, so single deletions inside it would
        // have nothing to apply to.
        if (batch.deletedSections.count(section) || batch.reloadedSections.count(section)) {
            return fail("attempt to delete row " + path.description() +
                        " of a section deleted or reloaded too");
        }
    }
    for (const auto& path : batch.reloadedRows) {
        if (!validIndexPath(path) || batch.deletedRows.count(path)) {
            return fail("attempt to reload row " + path.description() +
                        ", which does not exist or is deleted");
        }
    }
    for (const auto& path : batch.insertedRows) {
        long section = path.section();
        // Insertions are judged by the new count: a row can be inserted only where the data source
        // now has one.
        if (section < 0 || section >= newSections || path.row() < 0 || path.row() >= newCounts[section]) {
            return fail("attempt to insert row " + path.description() +
                        ", which does not exist after the update");
        }
        if (batch.insertedSections.count(section)) {
            return fail("attempt to insert row " + path.description() + " into a section inserted too");
        }
    }
    for (long old = 0; old < oldSections; ++old) {
        if (batch.deletedSections.count(old)) {
            continue;
        }
        // Deleted rows are looked up under the old section number and inserted ones under the new,
        // so both numbers are needed.
        long section = shiftIndex(old, batch.deletedSections, batch.insertedSections);
        // A reloaded section may change its count freely. Inserted sections are not visited, as
        // the loop walks the old ones.
        if (batch.reloadedSections.count(old)) {
            continue;
        }
        long deleted = static_cast<long>(rowsOf(batch.deletedRows, old).size());
        long inserted = static_cast<long>(rowsOf(batch.insertedRows, section).size());
        // A section of 5 rows with 2 deleted and 1 inserted must now hold 4.
        long expected = rowCounts_[old] - deleted + inserted;
        if (expected != newCounts[section]) {
            return fail("invalid number of rows in section " + std::to_string(section) + ": it holds " +
                        std::to_string(newCounts[section]) + " rows after the update, but " +
                        std::to_string(rowCounts_[old]) + " before it with " + std::to_string(inserted) +
                        " inserted and " + std::to_string(deleted) + " deleted");
        }
    }
    return true;
}

void UITableView::applyBatch(Batch batch) {
    if (batch.empty()) {
        return;
    }
    // Without a loaded state there is nothing to carry over, and a reload reads the new data
    // anyway.
    if (!loaded_) {
        reloadData();
        return;
    }
    std::vector<long> newCounts;
    if (!validateBatch(batch, newCounts)) {
        // Edits that do not add up cannot be mapped row by row. The reload brings the table back
        // into step with the data, at the cost of the selection.
        reloadData();
        return;
    }
    auto keepAlive = shared_from_this();
    long oldSections = static_cast<long>(rowCounts_.size());
    std::vector<SectionGeometry> geometry(newCounts.size());
    // Marks rows whose height is carried over from the old geometry. It differs from measured: a
    // row that moves with its estimate is known but still has to be measured when it comes into
    // view.
    std::vector<std::vector<bool>> known(newCounts.size());
    for (size_t section = 0; section < newCounts.size(); ++section) {
        auto rows = static_cast<size_t>(newCounts[section]);
        geometry[section].rowHeights.assign(rows, 0);
        geometry[section].rowTops.assign(rows, 0);
        geometry[section].measured.assign(rows, false);
        known[section].assign(rows, false);
    }

    // Where each surviving row goes; rows of deleted or reloaded sections and deleted or reloaded rows have
    // no place and get fresh cells and heights.
    std::map<NSIndexPath, NSIndexPath> moved;
    for (long old = 0; old < oldSections; ++old) {
        if (batch.deletedSections.count(old) || batch.reloadedSections.count(old)) {
            continue;
        }
        long section = shiftIndex(old, batch.deletedSections, batch.insertedSections);
        auto deleted = rowsOf(batch.deletedRows, old);
        auto inserted = rowsOf(batch.insertedRows, section);
        for (long row = 0; row < rowCounts_[old]; ++row) {
            if (deleted.count(row)) {
                continue;
            }
            NSIndexPath from(old, row);
            NSIndexPath to(section, shiftIndex(row, deleted, inserted));
            if (batch.reloadedRows.count(from)) {
                continue;
            }
            // With rows 0 to 3, row 1 deleted and a row inserted at 0, old row 0 goes to 1, 2
            // stays at 2 and 3 stays at 3. Row 1 has no entry, and new row 0 is left unknown.
            moved.emplace(from, to);
            geometry[section].rowHeights[to.row()] = sections_[old].rowHeights[row];
            geometry[section].measured[to.row()] = sections_[old].measured[row];
            known[section][to.row()] = true;
        }
    }

    std::map<NSIndexPath, UITableViewCellPtr> visible;
    // Surviving cells keep their content and only change their key; tile moves them to the new
    // place. A separate map is filled because old and new paths overlap, and renaming in place
    // could overwrite a cell not yet moved.
    for (auto& [path, cell] : visible_) {
        auto to = moved.find(path);
        if (to == moved.end()) {
            cellPool_.enqueue(cell);
        } else {
            visible[to->second] = cell;
        }
    }
    visible_ = std::move(visible);
    // These maps are keyed by old paths and section numbers, so they are emptied and filled again
    // by tile.
    recycleAllShownViews(measuredCells_, recycleCell());
    recycleAllShownViews(visibleHeaders_, recycleHeaderFooter());
    recycleAllShownViews(visibleFooters_, recycleHeaderFooter());
    std::set<NSIndexPath> selected;
    // The selection follows its row to the new path. Rows that were deleted or reloaded lose it.
    for (const auto& path : selected_) {
        if (auto to = moved.find(path); to != moved.end()) {
            selected.insert(to->second);
        }
    }
    selected_ = std::move(selected);
    touchedRow_.reset();

    // The new counts and geometry are in place before the delegate is asked for heights, as it is
    // asked with new index paths and may query the table in turn.
    rowCounts_ = newCounts;
    sections_ = std::move(geometry);
    for (size_t section = 0; section < sections_.size(); ++section) {
        sections_[section].headerHeight = headerHeightFor(static_cast<long>(section));
        sections_[section].footerHeight = footerHeightFor(static_cast<long>(section));
        for (size_t row = 0; row < known[section].size(); ++row) {
            // Only new and reloaded rows are worked out, so an update of a few rows does not ask
            // for the heights of all the others.
            if (!known[section][row]) {
                computeRowHeight(NSIndexPath(static_cast<long>(section), static_cast<long>(row)),
                                 sections_[section]);
            }
        }
    }
    // The tops are still 0 up to here. Cells for new rows in view are made by tile in the next
    // layout.
    layoutOffsets();
    setNeedsLayout();
}
