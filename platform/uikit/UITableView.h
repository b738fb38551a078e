#pragma once
// A scrolling list of rows in sections. Only rows in the visible area have cells: scrolling hands cells
// that left the area back to a reuse pool, from which the data source dequeues them again. Row heights are
// fixed, per row from the delegate, or measured from the cell's constraints (automatic), optionally
// estimated until a row is first shown. Batch updates are checked against the data source's new counts and
// refused, with a report, when they do not add up.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/ReusePool.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class UITableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

// A height that asks the table to measure the row (or header) from its constraints.
constexpr double UITableViewAutomaticDimension = -1;

class UITableView : public UIScrollView {
  public:
    using CellFactory = std::function<UITableViewCellPtr(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory =
        std::function<UITableViewHeaderFooterViewPtr(const std::string& reuseIdentifier)>;

    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain);
    std::string className() const override { return "UITableView"; }

    UITableViewStyle style() const { return style_; }
    // Setting either reloads the rows at the next use. The delegate is the scroll view's `delegate`; it gets
    // the table calls when it is a UITableViewDelegate.
    std::weak_ptr<UITableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate);

    // Heights; rowHeight may be UITableViewAutomaticDimension. An estimate above 0 defers measuring
    // automatic rows until they are shown.
    double rowHeight = 44;
    double estimatedRowHeight = 0;
    // UITableViewAutomaticDimension: a titled header (footer) gets the standard height, others none.
    double sectionHeaderHeight;
    double sectionFooterHeight;

    UITableViewCellSeparatorStyle separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    UIColorPtr separatorColor;
    UIEdgeInsets separatorInset{0, 15, 0, 0};

    UIViewPtr tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(UIViewPtr view);
    UIViewPtr tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(UIViewPtr view);

    // Registration and reuse.
    void registerClass(const std::string& reuseIdentifier, CellFactory factory);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass(reuseIdentifier, [](const std::string& identifier) {
            return std::make_shared<Cell>(UITableViewCellStyle::Default, identifier);
        });
    }
    void registerClassForHeaderFooterView(const std::string& reuseIdentifier, HeaderFooterFactory factory);
    template <class View>
    void registerClassForHeaderFooterView(const std::string& reuseIdentifier) {
        registerClassForHeaderFooterView(reuseIdentifier, [](const std::string& identifier) {
            return std::make_shared<View>(identifier);
        });
    }
    // A cell from the pool, or a new one of the registered class, or null.
    UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    // As above, but the identifier must be registered: an unregistered one is reported and answered with a
    // plain cell, so that the row still shows.
    UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                         const NSIndexPath& indexPath);
    UITableViewHeaderFooterViewPtr dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& reuseIdentifier);

    // Data.
    void reloadData();
    void reloadSections(const std::vector<long>& sections,
                        UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic);
    long numberOfSections();
    long numberOfRowsInSection(long section);

    // Batch updates: deletions and reloads name rows and sections as they were before the batch, insertions
    // as they are after it. Without beginUpdates each call is a batch of its own.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic);
    void insertSections(const std::vector<long>& sections,
                        UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic);
    void deleteSections(const std::vector<long>& sections,
                        UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic);

    // Visible rows; asking brings the cells up to date with the current offset first.
    std::vector<UITableViewCellPtr> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    // Null for a row that is not on screen.
    UITableViewCellPtr cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell);
    // The header (footer) view on screen for the section, or null.
    UIViewPtr headerViewForSection(long section);
    UIViewPtr footerViewForSection(long section);

    // Geometry, in content coordinates.
    CGRect rectForSection(long section);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    CGRect rectForHeaderInSection(long section);
    CGRect rectForFooterInSection(long section);
    std::optional<NSIndexPath> indexPathForRowAtPoint(const CGPoint& point);
    std::vector<NSIndexPath> indexPathsForRowsInRect(const CGRect& rect);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);

    // Selection. Selecting or deselecting in code does not tell the delegate; a tap does.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    void selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;

    // Editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    // What the row's delete (or insert) control does when the user confirms it: the data source commits
    // the delegate's editing style for the row, when the row may be edited. False when nothing was done.
    bool commitEditingForRowAtIndexPath(const NSIndexPath& indexPath);

    // Whether plain-style section headers stay pinned at the top while their section scrolls under them;
    // subclasses may turn it off.
    virtual bool allowsHeaderViewsToFloat() const { return true; }

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

    // Standard height of a titled header or footer.
    static constexpr double kTitledHeaderHeight = 28;

  private:
    struct SectionGeometry {
        double top = 0;
        double headerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        std::vector<bool> measured;
        double footerHeight = 0;
        double bottom = 0;
    };
    struct Batch {
        std::set<long> deletedSections;
        std::set<long> insertedSections;
        std::set<long> reloadedSections;
        std::set<NSIndexPath> deletedRows;
        std::set<NSIndexPath> insertedRows;
        std::set<NSIndexPath> reloadedRows;
        bool empty() const;
    };

    std::shared_ptr<UITableViewDelegate> tableDelegate() const;
    void ensureLoaded();
    void loadCounts();
    void computeHeights();
    void computeRowHeight(const NSIndexPath& indexPath, SectionGeometry& geometry);
    void layoutOffsets();
    void prepareGeometry();
    std::vector<NSIndexPath> rowsIntersecting(const CGRect& rect) const;
    double headerHeightFor(long section);
    double footerHeightFor(long section);
    bool isAutomaticRow(const NSIndexPath& indexPath, double& fixedHeight);
    double measureCell(UITableViewCell& cell);
    UITableViewCellPtr makeCell(const NSIndexPath& indexPath);
    void enqueueHeaderFooter(const UIViewPtr& view);
    // Hand-backs for views leaving the screen, as the shown-view helpers take them.
    std::function<void(const NSIndexPath&, const UITableViewCellPtr&)> recycleCell();
    std::function<void(long, const UIViewPtr&)> recycleHeaderFooter();
    UIViewPtr makeHeaderFooter(long section, bool header);
    void tile();
    void dropAllDisplayed();
    void flushIfOutsideUpdates();
    void applyBatch(Batch batch);
    bool validateBatch(const Batch& batch, std::vector<long>& newCounts);
    bool validIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> rowAt(const CGPoint& point) const;

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    UIViewPtr tableHeaderView_;
    UIViewPtr tableFooterView_;
    ReusePool<UITableViewCell> cellPool_;
    ReusePool<UITableViewHeaderFooterView> headerFooterPool_;

    bool loaded_ = false;
    std::vector<long> rowCounts_;
    std::vector<SectionGeometry> sections_;
    double geometryWidth_ = -1;
    double contentHeight_ = 0;
    // Cells made while measuring rows, kept for showing those rows.
    std::map<NSIndexPath, UITableViewCellPtr> measuredCells_;
    std::map<NSIndexPath, UITableViewCellPtr> visible_;
    std::map<long, UIViewPtr> visibleHeaders_;
    std::map<long, UIViewPtr> visibleFooters_;

    int updateDepth_ = 0;
    Batch batch_;
    std::set<NSIndexPath> selected_;
    std::optional<NSIndexPath> touchedRow_;
    bool editing_ = false;
    bool tiling_ = false;
};

using UITableViewPtr = std::shared_ptr<UITableView>;
