/*
 * Shows a list of menu items in a table with an arrow pointing at a target. The caller fills the
 * items and sets the table's frame, then attaches the menu, which becomes the table's delegate and
 * data source and places the arrow from that frame. A tap runs the item's action with its row;
 * closing the menu is left to that action or to the caller.
 */
#include "Scenes/Player/Views/QVPopMenuController.h"

#include "App/View/QVMenuItemCell.h"
#include "platform/uikit/UIColor.h"

QVPopMenuController::QVPopMenuController() : tableView_(std::make_shared<UITableView>()) {
    tableView_->setBackgroundColor(UIColor::colorWithHexString("000000", 0.7));
    tableView_->setScrollEnabled(false);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
}

// The arrow sits outside the table, centred on the target but kept off the rounded corners. For a
// table from x 100 to 200, radius 4 and arrow width 10, its centre may lie between 109 and 191; a
// target centred at 195 gives 191, so the arrow spans 186 to 196.
CGRect QVPopMenuController::arrowFrame(const CGRect& table, const CGRect& target) const {
    double aw = arrowSize.width;
    double ah = arrowSize.height;
    double r = cornerRadius;
    // Lower bound first: a table too short for the arrow still gets it at its lower bound.
    auto clamp = [](double centre, double low, double high) {
        if (centre < low) {
            return low;
        }
        return centre > high ? high : centre;
    };
    auto alongX = [&] {
        return clamp(CGRectGetMidX(target), CGRectGetMinX(table) + r + aw / 2,
                     CGRectGetMaxX(table) - r - aw / 2);
    };
    auto alongY = [&] {
        return clamp(CGRectGetMidY(target), CGRectGetMinY(table) + r + aw / 2,
                     CGRectGetMaxY(table) - r - aw / 2);
    };
    switch (arrowDirection) {
        case 0:
            return CGRectZero;
        case 2:
            return CGRectMake(alongX() - aw / 2, CGRectGetMaxY(table), aw, ah);
        case 3:
            // For the side directions width and height swap: the arrow's length now runs across
            // the table's edge.
            return CGRectMake(CGRectGetMinX(table) - ah, alongY() - aw / 2, ah, aw);
        case 4:
            return CGRectMake(CGRectGetMaxX(table), alongY() - aw / 2, ah, aw);
        default:
            // Up, and any direction the menu does not know.
            return CGRectMake(alongX() - aw / 2, CGRectGetMinY(table) - ah, aw, ah);
    }
}

// The table's frame must be final by now, since the arrow is placed from it once and does not
// follow later changes. The menu must be owned by a shared_ptr, or shared_from_this throws.
void QVPopMenuController::attachToView(const UIViewPtr& view, const CGRect& targetRect) {
    tableView_->layer()->cornerRadius = cornerRadius;
    tableView_->rowHeight = menuItemHeight;
    auto self = shared_from_this();
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->registerClass(
        cellReuseId_, [](const std::string&) -> UITableViewCellPtr { return QVMenuItemCell::fromNib(); });
    auto arrow = std::make_shared<QVArrowView>(arrowFrame(tableView_->frame(), targetRect), self);
    arrowView_ = arrow;
    // Without a view nothing is shown, and the arrow is released on return because arrowView_ is
    // only weak.
    if (view) {
        view->addSubview(tableView_);
        view->addSubview(arrow);
    }
}

// May be called again after the views are gone: the arrow is locked first and skipped if it no
// longer exists.
void QVPopMenuController::remove() {
    // The arrow may hold the last reference to this menu.
    auto keep = weak_from_this().lock();
    tableView_->removeFromSuperview();
    if (auto arrow = arrowView_.lock()) {
        arrow->removeFromSuperview();
    }
}

long QVPopMenuController::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(menuItems.size());
}

UITableViewCellPtr QVPopMenuController::cellForRowAtIndexPath(UITableView& tableView,
                                                              const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVMenuItemCell>(
        tableView.dequeueReusableCellWithIdentifier(cellReuseId_, indexPath));
    long row = indexPath.row();
    // A row outside the items gets its cell back unfilled, and a cell of another type comes back
    // as null.
    if (!cell || row < 0 || row >= static_cast<long>(menuItems.size())) {
        return cell;
    }
    const QVMenuItem& item = *menuItems[static_cast<size_t>(row)];
    cell->setBackgroundColor(UIColor::clearColor());
    cell->setBackgroundView(nullptr);
    // A touched row shows no grey highlight.
    cell->setSelectedBackgroundView(std::make_shared<UIView>(cell->bounds()));

    // A disabled item uses only its disableIcon; if that is missing, the icon column shrinks to
    // zero width even when a normal icon is set.
    UIImagePtr picture = item.enabled ? item.icon : item.disableIcon;
    if (picture) {
        if (auto icon = cell->iconImageView.lock()) {
            icon->setImage(picture);
        }
    } else if (auto width = cell->iconWidthConstraint.lock()) {
        width->setConstant(0);
    }
    auto title = cell->itemTitleLabel.lock();
    if (title) {
        // Selection wins over the disabled grey, so a row that is both gets the selected colour.
        if (selectedIndex == row) {
            title->setTextColor(UIColor::colorWithHexString("#c5242b"));
        } else if (!item.enabled) {
            title->setTextColor(UIColor::colorWithHexString("#666666"));
        }
        title->setText(item.title.value_or(""));
    }
    // The last row drops its separator; with a single item that is row 0.
    if (row == static_cast<long>(menuItems.size()) - 1) {
        if (auto line = cell->lineView.lock()) {
            line->setHidden(true);
        }
    }
    return cell;
}

void QVPopMenuController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    long row = indexPath.row();
    if (row < 0 || row >= static_cast<long>(menuItems.size())) {
        return;
    }
    // Copied: the action may well empty the menu.
    auto action = menuItems[static_cast<size_t>(row)]->action;
    if (action) {
        action(row);
    }
}
