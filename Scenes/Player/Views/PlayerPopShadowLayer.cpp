/*
 * Builds the option panel off screen, slides it in and takes it away again. The factory stores the
 * rows and the style before it builds the table, and the panel then serves as the table's data
 * source and delegate. The style picks both the kind of cell and what a tap does. A choice, the
 * timer and a touch outside lead to one shared slide-out, which ends by removing the panel from
 * its parent. Delayed work holds the panel weakly, so a pending timer or animation does not keep
 * it alive. The panel must be owned by a shared pointer before it is built, shown or hidden.
 */
#include "Scenes/Player/Views/PlayerPopShadowLayer.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

MoreOptionTableViewCell::MoreOptionTableViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    imgView = std::make_shared<UIImageView>(CGRectMake(20, 20, 24, 24));
    optionTitleLabel = std::make_shared<UILabel>(CGRectMake(56, 0, 90, 64));
    optionTitleLabel->setTextColor(UIColor::whiteColor());
    optionTitleLabel->setFont(UIFont::systemFontOfSize(15));
}

double PlayerPopShadowLayer::screenLongSide() {
    // Taking the larger side gives the landscape width whichever way the device is held at the
    // first call, so the stored value stays right after a rotation.
    static const double side = [] {
        CGRect bounds = UIScreen::mainScreen().bounds();
        return std::max(bounds.size.width, bounds.size.height);
    }();
    return side;
}

std::shared_ptr<PlayerPopShadowLayer> PlayerPopShadowLayer::create(std::vector<PlayerPopMenuItemPtr> content,
                                                                   PlayerPopMenuViewStyle viewType,
                                                                   double width, double height) {
    auto layer = std::make_shared<PlayerPopShadowLayer>(CGRectMake(screenLongSide(), 0, width, height));
    layer->setBackgroundColor(UIColor::colorWithHexString("#111111", 0.9));
    layer->content = std::move(content);
    layer->viewType = viewType;
    // Comes after the content and the style are set, since the row count and the cell registration
    // depend on them. It cannot move into the constructor, because the panel needs a shared
    // pointer to itself there.
    layer->build(width, height);
    return layer;
}

std::shared_ptr<PlayerPopShadowLayer> PlayerPopShadowLayer::self() {
    return std::static_pointer_cast<PlayerPopShadowLayer>(shared_from_this());
}

void PlayerPopShadowLayer::build(double width, double height) {
    contentTableView =
        std::make_shared<UITableView>(CGRectMake(0, 0, width, height), UITableViewStyle::Plain);
    if (viewType == PlayerPopMenuViewStyle::MoreOptions) {
        contentTableView->registerClass(moreOptionCellReuseId, [](const std::string& identifier) {
            return std::make_shared<MoreOptionTableViewCell>(identifier);
        });
    }
    double rows = static_cast<double>(content ? content->size() : 0);
    // Centres the rows vertically. With 3 rows in a panel 320 high, they take 192, so the inset is
    // (320 - 192) / 2 = 64.
    double top = (height - rows * kItemHeight) / 2;
    contentTableView->setContentInset({top, 0, 0, 0});
    // The list opens at its top, which the inset puts in the middle of the panel.
    contentTableView->setContentOffset(CGPointMake(0, -top));
    contentTableView->setBackgroundColor(UIColor::clearColor());
    contentTableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto me = self();
    contentTableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    contentTableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    addSubview(contentTableView);
}

long PlayerPopShadowLayer::numberOfRowsInSection(UITableView& tableView, long section) {
    (void)tableView;
    (void)section;
    return content ? static_cast<long>(content->size()) : 0;
}

std::optional<double> PlayerPopShadowLayer::heightForRowAtIndexPath(UITableView& tableView,
                                                                    const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return kItemHeight;
}

UITableViewCellPtr PlayerPopShadowLayer::cellForRowAtIndexPath(UITableView& tableView,
                                                               const NSIndexPath& indexPath) {
    // Reads the content without a check: absent content reports zero rows, so the table has no row
    // to ask for.
    const auto& item = *(*content)[static_cast<size_t>(indexPath.row())];
    switch (viewType) {
        case PlayerPopMenuViewStyle::MoreOptions:
            return moreOptionCell(tableView, item);
        case PlayerPopMenuViewStyle::DownloadResolution:
            return downloadResulotionCell(tableView, item);
        case PlayerPopMenuViewStyle::Resolution:
            // Leaves the switch for the shared return below, which also gives the function a
            // result on every path.
            break;
    }
    return resulotionCell(tableView, item);
}

UITableViewCellPtr PlayerPopShadowLayer::titleCell(UITableView& tableView, const std::string& identifier,
                                                   const PlayerPopMenuItem& item, bool marksSelected) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
    }
    cell->setBackgroundColor(UIColor::clearColor());
    const auto& label = cell->textLabel();
    label->setFont(UIFont::boldSystemFontOfSize(15));
    // White is set on every pass, before the selected colour, because a reused cell may still be
    // red from the row it showed last.
    label->setTextColor(UIColor::whiteColor());
    label->textAlignment = NSTextAlignment::Center;
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    // Only the resolution list asks for the mark; download rows stay white even when their item is
    // selected.
    if (marksSelected && item.selected()) {
        label->setTextColor(UIColor::colorWithHexString("FF1E27"));
    }
    label->setText(item.title);
    return cell;
}

UITableViewCellPtr PlayerPopShadowLayer::resulotionCell(UITableView& tableView,
                                                        const PlayerPopMenuItem& item) {
    return titleCell(tableView, menuCellId, item, true);
}

UITableViewCellPtr PlayerPopShadowLayer::downloadResulotionCell(UITableView& tableView,
                                                                const PlayerPopMenuItem& item) {
    return titleCell(tableView, downloadResolutionCellReuseId, item, false);
}

UITableViewCellPtr PlayerPopShadowLayer::moreOptionCell(UITableView& tableView,
                                                        const PlayerPopMenuItem& item) {
    // Relies on the class registered while building the more-options style: the table then makes a
    // cell when none is free for reuse, so there is no creation branch as in the title cells.
    auto cell = std::static_pointer_cast<MoreOptionTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(moreOptionCellReuseId));
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    cell->setBackgroundColor(UIColor::clearColor());
    // A reused cell already has its picture and title in place, so they are added just once.
    if (!cell->imgView->superview()) {
        cell->contentView()->addSubview(cell->imgView);
        cell->contentView()->addSubview(cell->optionTitleLabel);
    }
    cell->optionTitleLabel->setText(item.title);
    cell->imgView->setImage(item.image);
    return cell;
}

void PlayerPopShadowLayer::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    // Holds the panel until the method ends, as the action may drop the last other reference to
    // it.
    auto keep = self();
    auto index = static_cast<size_t>(indexPath.row());
    if (!content || index >= content->size()) {
        return;
    }
    // A copy of the pointer, so the item outlives its action even if that replaces the content.
    auto item = (*content)[index];
    switch (viewType) {
        case PlayerPopMenuViewStyle::DownloadResolution:
            if (item->selectAction) {
                item->selectAction();
            }
            slideOut(0);
            break;
        case PlayerPopMenuViewStyle::MoreOptions:
            if (item->selectAction) {
                item->selectAction();
            }
            // The first and third rows take the panel away at once, without animation; the others
            // let it slide out. The choice goes by position, so reordering the more-options rows
            // changes which ones do this.
            if (index == 0 || index == 2) {
                removeFromSuperview();
            } else {
                slideOut(0);
            }
            break;
        case PlayerPopMenuViewStyle::Resolution:
            // Tapping the current resolution does nothing: its action is not run again and the
            // panel stays open.
            if (item->selected()) {
                return;
            }
            // Clearing every flag first keeps a single row selected. Setting false runs no action;
            // the one call with true below runs the chosen one.
            for (const auto& other : *content) {
                other->setSelected(false);
            }
            item->setSelected(true);
            contentTableView->reloadData();
            // The reload has just recoloured the rows, and the delay of 0.7 seconds leaves the new
            // mark visible before the panel moves.
            slideOut(0.7);
            break;
    }
}

void PlayerPopShadowLayer::slideOut(double delay) {
    std::weak_ptr<PlayerPopShadowLayer> weak = self();
    UIView::animateWithDuration(
        0.5, delay, 0.3, 3, 0,
        [weak] {
            if (auto panel = weak.lock()) {
                CGRect frame = panel->frame();
                // Only the horizontal position changes in effect: the left edge goes to the long
                // side of the screen, where the panel was first placed.
                panel->setFrame(CGRectMake(screenLongSide(), 0, frame.size.width, frame.size.height));
            }
        },
        [weak](bool) {
            if (auto panel = weak.lock()) {
                panel->removeFromSuperview();
            }
        });
}

void PlayerPopShadowLayer::showAt(const UIViewPtr& view, bool animate) {
    view->addSubview(shared_from_this());
    std::weak_ptr<PlayerPopShadowLayer> weak = self();
    CGRect frame = this->frame();
    // The right edge of the panel meets the right edge of the screen: with a long side of 812 and
    // a width of 200, it comes to rest at x = 612.
    CGRect shown = CGRectMake(screenLongSide() - frame.size.width, 0, frame.size.width, frame.size.height);
    if (animate) {
        UIView::animateWithDuration(
            0.4, 0.04, 1.5, 5, 0,
            [weak, shown] {
                if (auto panel = weak.lock()) {
                    panel->setFrame(shown);
                }
            },
            [weak](bool) {
                if (auto panel = weak.lock()) {
                    // The countdown starts when the slide-in has ended, so the animation does not
                    // use up any of the 3 seconds.
                    panel->autoHideAction(3);
                }
            });
    } else {
        setFrame(shown);
        DispatchQueue::main().async([weak] {
            if (auto panel = weak.lock()) {
                panel->autoHideAction(4);
            }
        });
    }
}

void PlayerPopShadowLayer::hide(double delay, bool animate) {
    if (!animate) {
        removeFromSuperview();
        return;
    }
    // The delay counts only for the animated way out; without animation the panel has already gone
    // at once.
    slideOut(delay);
}

// Waits on the main queue, then slides the panel out. Each call starts a wait of its own, and
// choosing or scrolling does not restart it. If the panel has been destroyed by then, nothing
// happens.
void PlayerPopShadowLayer::autoHideAction(double seconds) {
    std::weak_ptr<PlayerPopShadowLayer> weak = self();
    DispatchQueue::main().async([weak, seconds] {
        DispatchQueue::main().after(seconds, [weak] {
            if (auto panel = weak.lock()) {
                panel->slideOut(0.08);
            }
        });
    });
}

std::shared_ptr<UIView> PlayerPopShadowLayer::hitTest(const CGPoint& point) {
    if (auto hit = UIView::hitTest(point)) {
        return hit;
    }
    // No view of the panel was hit, so the touch is taken as one outside it. Closing starts here,
    // and the null result lets the search go on to the views below.
    slideOut(0.08);
    return nullptr;
}
