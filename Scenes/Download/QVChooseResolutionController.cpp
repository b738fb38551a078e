/*
 * Turns the offered levels into sorted rows, answers the table's questions from those rows, and
 * closes the sheet on a choice or a tap outside the table. The row index is the link between table
 * and data, so the order of items must match what the table last loaded. Row marks reach the
 * screen only when cells are built, so a change of mark needs updateTableView after it.
 */
#include "Scenes/Download/QVChooseResolutionController.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITouch.h"
#include "stream/QVResolution.h"

QVChooseResolutionController::QVChooseResolutionController(const std::vector<QVResolution>& levels) {
    for (QVResolution level : levels) {
        auto row = std::make_shared<QVChooseResolutionViewModel>(level);
        row->title = qv_resolution::displayName(level);
        items.push_back(row);
    }
    // Highest index first: levels with indexes 1, 3, 2 become 3, 2, 1. The sort is stable, so
    // equal levels keep the order they were given in.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return qv_resolution::index(a->resolution) > qv_resolution::index(b->resolution);
    });
}

// A level that has no row clears every mark. currentResolution is left as it was.
void QVChooseResolutionController::markSelected(QVResolution level) {
    for (auto& row : items) {
        row->isSelected = row->resolution == level;
    }
}

void QVChooseResolutionController::slideIn() {
    if (view && view->tableView) {
        resizeView(view->tableView->contentSize().height);
    }
}

void QVChooseResolutionController::resizeView(double distance) {
    if (view) {
        view->resizeView(distance);
    }
}

void QVChooseResolutionController::updateTableView() {
    if (view && view->tableView) {
        view->tableView->reloadData();
    }
}

long QVChooseResolutionController::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(items.size());
}

UITableViewCellPtr QVChooseResolutionController::cellForRowAtIndexPath(UITableView& tableView,
                                                                       const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVChooseResolutionCell>(
        tableView.dequeueReusableCellWithIdentifier(kCellId));
    if (!cell) {
        cell = std::make_shared<QVChooseResolutionCell>(kCellId);
        cell->setupUI();
    }
    // A negative row turns into a huge unsigned number, so the one comparison with size() catches
    // it too.
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row < items.size()) {
        cell->titleLabel->setText(items[row]->title);
        if (items[row]->isSelected) {
            cell->titleLabel->setTextColor(UIColor::colorWithHexString(kSelectedColor));
        }
    }
    return cell;
}

std::optional<double> QVChooseResolutionController::heightForRowAtIndexPath(UITableView&,
                                                                            const NSIndexPath&) {
    return QVChooseResolutionView::kRowHeight;
}

void QVChooseResolutionController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= items.size()) {
        return;
    }
    // Copied before the sheet closes and the host's block runs, so the answer no longer depends on
    // items.
    QVResolution level = items[row]->resolution;
    if (view) {
        view->removeFromSuperview();
    }
    if (selectCellBlock) {
        selectCellBlock(level);
    }
}

// Refuses touches on the table or anything inside it, so choosing a row is not also taken as a
// background tap that closes the sheet.
bool QVChooseResolutionController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch& touch) {
    auto touched = touch.view();
    if (!view || !view->tableView || !touched) {
        return true;
    }
    return touched.get() != view->tableView.get() && !touched->isDescendantOfView(view->tableView.get());
}

void QVChooseResolutionController::onBgViewTap() {
    closeAction();
}

void QVChooseResolutionController::closeAction() {
    if (view && view->superview()) {
        view->removeFromSuperview();
    }
}
