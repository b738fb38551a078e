/*
 * Sorts the reserved programmes by clock time into running, upcoming and finished groups, shows
 * them in a table, and plays or cancels them. sectionItems is the state the rest works from:
 * loadSectionItems fills it, the table callbacks read it, and both ways of deleting shrink it
 * before the table is refreshed. Editing has two entrances, the bar button with tick boxes and a
 * menu, and a swipe that offers one row's delete button; both set isEditing, which decides what a
 * tap does. When the last row goes, the table gives way to the empty view.
 */
#include "Scenes/Live/QVLiveOrderViewController.h"

#include <cmath>

#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Live/QVLiveDisplay.h"
#include "Scenes/Live/QVLiveOrderCells.h"
#include "Scenes/Live/QVLivePage.h"
#include "Scenes/Live/QVLiveReplayStreamController.h"
#include "Scenes/Live/QVLiveStreamController.h"
#include "Scenes/Live/QVOrderController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

// The fields run from year to second with fixed widths, so two texts in this format compare as
// strings in time order; loadSectionItems depends on that.
constexpr const char* kLiveOrderTimeFormat = "yyyy-MM-dd HH:mm:ss";

// The cast is unchecked, so pass only a weak pointer made from this controller. Once the
// controller is gone the result is null, and the callbacks then do nothing.
std::shared_ptr<QVLiveOrderViewController> liveOrderSelf(const std::weak_ptr<UIViewController>& weak) {
    return std::static_pointer_cast<QVLiveOrderViewController>(weak.lock());
}

// Indexed by table section, so the order has to match the group numbers in loadSectionItems and
// the cases in didSelectRowAtIndexPath.
const QVLiveItemState kLiveOrderGroupStates[] = {QVLiveItemState::Playing, QVLiveItemState::Reservation,
                                                 QVLiveItemState::Finished};

}  // namespace

QVLiveOrderViewController::QVLiveOrderViewController() : statusImages(liveStatusImages()) {}

QVLiveOrderViewController::~QVLiveOrderViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The clock is read once, so one moment decides for all rows. Groups are not revised as time
// passes: a programme that begins later stays under upcoming until the next load.
void QVLiveOrderViewController::loadSectionItems() {
    auto items = QVOrderController::shared()->allOrderItems();
    auto now = DateFormatter(kLiveOrderTimeFormat).stringFromDate(QVOrderController::now());
    sectionItems.assign(3, {});
    for (const auto& item : items) {
        auto row = std::make_shared<QVManagedLiveItem>();
        row->item = item;
        // The start is inclusive and the end exclusive. For a programme from 20:00:00 to 21:00:00,
        // a clock of 19:59:59 gives group 1, 20:00:00 gives 0 and 21:00:00 gives 2. beginTime and
        // endTime must be in the same format as now, or the string comparison means nothing.
        std::size_t group = now < item->beginTime ? 1 : now < item->endTime ? 0 : 2;
        sectionItems[group].push_back(row);
    }
}

bool QVLiveOrderViewController::isEmpty() const {
    for (const auto& group : sectionItems) {
        if (!group.empty()) {
            return false;
        }
    }
    return true;
}

void QVLiveOrderViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    loadSectionItems();
    // With nothing reserved, the table, the buttons and the swipe observer are not made, which is
    // why tableView and editBtn can be null in methods that may run on the empty page.
    if (isEmpty()) {
        showEmptyView();
        return;
    }
    edgesForExtendedLayout = UIRectEdgeNone;
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    NotificationCenter::defaultCenter().addObserver(this, "QVSwipeCellEditingEnded", nullptr,
                                                    [weakSelf](const Notification&) {
                                                        if (auto self = liveOrderSelf(weakSelf)) {
                                                            self->handleEditCancel();
                                                        }
                                                    });
    deleteBtn = UIButton::buttonWithType(UIButtonType::Custom);
    deleteBtn->setFrame({0, 100, 75, 83});
    deleteBtn->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("444444"), {1, 1}),
                                  UIControlStateNormal);
    deleteBtn->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("c5242b"), {1, 1}),
                                  UIControlStateHighlighted);
    deleteBtn->setImage(imageWithName("15-6 下载列表单独删除icon"), UIControlStateNormal);
    deleteBtn->setImage(imageWithName("15-6 下载列表单独删除点击icon"), UIControlStateHighlighted);
    deleteBtn->setTitle("删除", UIControlStateNormal);
    deleteBtn->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    deleteBtn->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    // The picture above the title.
    NSTextAttributes titleFont;
    titleFont.font = UIFont::systemFontOfSize(12);
    double titleWidth = std::ceil(sizeWithAttributes("删除", titleFont).width);
    // Opposite insets of equal size move the content without resizing it: the picture goes up 11
    // and right by half the title's width, and the title goes down 20 and left 15.5. A measured
    // title width of 24 would move the picture 12 to the right.
    deleteBtn->setImageEdgeInsets({-11, titleWidth / 2, 11, -titleWidth / 2});
    deleteBtn->setTitleEdgeInsets({20, -15.5, -20, 15.5});
    deleteBtn->addTarget(
        weakSelf,
        [weakSelf](UIControl&) {
            if (auto self = liveOrderSelf(weakSelf)) {
                self->deleteAction();
            }
        },
        UIControlEventTouchUpInside, "deleteAction:");

    editBtn = UIButton::buttonWithType(UIButtonType::Custom);
    editBtn->setFrame({0, 0, 50, 30});
    editBtn->setTitle("编辑", UIControlStateNormal);
    editBtn->setTitleColor(UIColor::colorWithHexString("666666"), UIControlStateNormal);
    editBtn->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    if (auto image = imageWithName("1-5 频道标题栏编辑按钮")) {
        editBtn->setBackgroundImage(image->resizableImageWithCapInsets({10, 10, 10, 10}),
                                    UIControlStateNormal);
    }
    editBtn->addTarget(
        weakSelf,
        [weakSelf](UIControl&) {
            if (auto self = liveOrderSelf(weakSelf)) {
                self->switchEditing();
            }
        },
        UIControlEventTouchUpInside, "switchEditing");

    tableView = QVTableView::create(CGRectZero);
    tableView->registerClassForHeaderFooterView<QVLiveOrderHeaderView>(
        QVLiveOrderHeaderView::kReuseIdentifier);
    tableView->registerClass<QVLiveOrderCell>(QVLiveOrderCell::kReuseIdentifier);
    tableView->registerClass<QVLiveOrderVSCell>(QVLiveOrderVSCell::kReuseIdentifier);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = shared_from_this();
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    tableView->menuDataSource = std::shared_ptr<QVTableViewMenuDataSource>(self, this);
    tableView->setFrame(view()->bounds());
    view()->addSubview(tableView);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(editBtn));
}

void QVLiveOrderViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVStatManager::defaultStat().pageviewStart(kPageIdLiveOrder, "-", "3");
}

void QVLiveOrderViewController::viewDidLayoutSubviews() {
    // While the menu bar is up, showMenuView has shortened the table to fit below it, and a
    // full-size frame here would put the table back underneath. The superview is tested because
    // menuView is kept after it leaves the screen.
    if (tableView && !(menuView && menuView->superview())) {
        tableView->setFrame(view()->bounds());
    }
}

void QVLiveOrderViewController::showEmptyView() {
    auto frame = view()->frame();
    emptyView = std::make_shared<UIView>(CGRect{0, 0, 240, 200});
    auto image = std::make_shared<UIImageView>(CGRect{70, 0, 100, 100});
    image->tag = 100;
    image->setImage(imageWithName("13-19无预约内容提示无下载内容提示"));
    emptyView->addSubview(image);
    auto first = std::make_shared<UILabel>(CGRect{0, 120, 240, 20});
    first->tag = 101;
    first->setText("您还没有预约的直播");
    emptyView->addSubview(first);
    auto second = std::make_shared<UILabel>(CGRect{0, 150, 240, 20});
    second->tag = 102;
    second->setText("在直播可点击预约按钮进行预约");
    emptyView->addSubview(second);
    // The y value is the midpoint between the parent's top edge and this view's bottom, converted
    // to this view's coordinates. At y 64 and height 603 it is 667 / 2 - 64 = 269.5, above the
    // view's own middle of 301.5.
    emptyView->setCenter(
        {frame.origin.x + frame.size.width / 2, (frame.origin.y + frame.size.height) / 2 - frame.origin.y});
    emptyView->autoresizingMask =
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;
    view()->addSubview(emptyView);
}

void QVLiveOrderViewController::becameEmpty() {
    showEmptyView();
    if (tableView) {
        tableView->removeFromSuperview();
    }
    navigationItem()->setRightBarButtonItem(nullptr);
}

void QVLiveOrderViewController::switchEditing() {
    bool wasEditing = isEditing;
    isEditing = !isEditing;
    editBtn->setTitle(wasEditing ? "编辑" : "取消", UIControlStateNormal);
    // Leaving the mode drops the ticks, so the next edit starts with none.
    if (!isEditing) {
        for (auto& group : sectionItems) {
            for (auto& row : group) {
                row->selected = false;
            }
        }
    }
    // Just the cells on screen need the animated change; the others get the current mode from
    // cellForRowAtIndexPath when they scroll in.
    for (const auto& cell : tableView->visibleCells()) {
        if (auto editable = std::dynamic_pointer_cast<QVLiveOrderCell>(cell)) {
            editable->setEditStatus(isEditing, true);
            if (isEditing) {
                editable->setSelect(false);
            }
        }
    }
    if (isEditing) {
        showMenuView();
    } else {
        // A swipe sets isEditing too without showing a menu, so the button can end the mode before
        // menuView was ever made.
        if (menuView) {
            menuView->removeFromSuperview();
        }
        tableView->setFrame(view()->bounds());
    }
}

// Runs when the swipe notification arrives. menuForRowAtIndexPath turned on the flag and changed
// the button title, so those two are what is put back.
void QVLiveOrderViewController::handleEditCancel() {
    isEditing = false;
    if (editBtn) {
        editBtn->setTitle("编辑", UIControlStateNormal);
    }
}

// The menu is built on first use and then reused, so its targets are added once, while its titles
// and enabled state are reset on every showing.
void QVLiveOrderViewController::showMenuView() {
    if (!menuView) {
        menuView = QVMenuView::fromNib();
        auto frame = menuView->frame();
        frame.size.width = view()->frame().size.width;
        menuView->setFrame(frame);
        std::weak_ptr<UIViewController> weakSelf = shared_from_this();
        if (auto select = menuView->selectButton.lock()) {
            select->addTarget(
                weakSelf,
                [weakSelf](UIControl&) {
                    if (auto self = liveOrderSelf(weakSelf)) {
                        self->switchAllSelectStatus();
                    }
                },
                UIControlEventTouchUpInside, "switchAllSelectStatus:");
        }
        if (auto remove = menuView->deleteButton.lock()) {
            remove->addTarget(
                weakSelf,
                [weakSelf](UIControl&) {
                    if (auto self = liveOrderSelf(weakSelf)) {
                        self->removeSelectItems();
                    }
                },
                UIControlEventTouchUpInside, "removeSelectItems:");
        }
    }
    if (auto select = menuView->selectButton.lock()) {
        select->setTitle("全选", UIControlStateNormal);
    }
    if (auto remove = menuView->deleteButton.lock()) {
        remove->setEnabled(false);
    }
    view()->addSubview(menuView);
    double barHeight = menuView->frame().size.height;
    auto frame = tableView->frame();
    // The bar height is taken off the current frame, so the table must fill the view on entry;
    // switchEditing and removeSelectItems put the full frame back when they end the mode. With a
    // bar of 44, a table at 0 with height 600 moves to 44 with height 556.
    frame.origin.y = barHeight;
    frame.size.height -= barHeight;
    tableView->setFrame(frame);
}

void QVLiveOrderViewController::updateMenuStatus() {
    std::size_t all = 0;
    std::size_t ticked = 0;
    for (const auto& group : sectionItems) {
        for (const auto& row : group) {
            ++all;
            ticked += row->selected ? 1 : 0;
        }
    }
    if (!menuView) {
        return;
    }
    if (auto remove = menuView->deleteButton.lock()) {
        remove->setEnabled(ticked > 0);
    }
    if (auto select = menuView->selectButton.lock()) {
        // With three rows, two ticks leave the title at select all and the third turns it to
        // deselect all. The all > 0 test stops an empty list from counting as fully ticked, since
        // 0 equals 0.
        select->setTitle(all > 0 && ticked == all ? "取消全选" : "全选", UIControlStateNormal);
    }
}

// One unticked row is enough to make the press tick everything; rows are unticked when all were
// ticked before. With one of three ticked, the first press gives three and the next gives none.
void QVLiveOrderViewController::switchAllSelectStatus() {
    bool everyTicked = true;
    for (const auto& group : sectionItems) {
        for (const auto& row : group) {
            everyTicked = everyTicked && row->selected;
        }
    }
    for (auto& group : sectionItems) {
        for (auto& row : group) {
            row->selected = !everyTicked;
        }
    }
    allSelected = !everyTicked;
    updateMenuStatus();
    tableView->reloadData();
}

void QVLiveOrderViewController::removeSelectItems() {
    std::vector<std::shared_ptr<QVLiveItem>> doomed;
    for (auto& group : sectionItems) {
        std::vector<std::shared_ptr<QVManagedLiveItem>> kept;
        for (auto& row : group) {
            if (row->selected) {
                doomed.push_back(row->item);
            } else {
                kept.push_back(row);
            }
        }
        group = std::move(kept);
    }
    QVOrderController::shared()->cancelOrders(doomed);
    // Cleared before reloadData, since the cells read it to go back to the normal layout.
    isEditing = false;
    editBtn->setTitle("编辑", UIControlStateNormal);
    if (menuView) {
        menuView->removeFromSuperview();
    }
    tableView->setFrame(view()->bounds());
    if (isEmpty()) {
        becameEmpty();
        return;
    }
    tableView->reloadData();
}

void QVLiveOrderViewController::deleteAction() {
    if (!deleteIndexPath) {
        return;
    }
    auto path = *deleteIndexPath;
    auto& group = sectionItems.at(static_cast<std::size_t>(path.section()));
    if (path.row() < 0 || path.row() >= static_cast<long>(group.size())) {
        return;
    }
    auto row = group[static_cast<std::size_t>(path.row())];
    QVOrderController::shared()->cancelOrders({row->item});
    // Only the row swiped goes, so that the table and the list stay in step.
    group.erase(group.begin() + path.row());
    isEditing = false;
    editBtn->setTitle("编辑", UIControlStateNormal);
    if (isEmpty()) {
        tableView->reset();
        becameEmpty();
        return;
    }
    // UITableView expects the data source to report the new row count by now, so the row has to be
    // out of sectionItems first. The section itself stays, perhaps with no rows.
    tableView->deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::Automatic);
    tableView->reset();
}

long QVLiveOrderViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(sectionItems.size());
}

long QVLiveOrderViewController::numberOfRowsInSection(UITableView&, long section) {
    return static_cast<long>(sectionItems.at(static_cast<std::size_t>(section)).size());
}

std::optional<double> QVLiveOrderViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<double> QVLiveOrderViewController::heightForHeaderInSection(UITableView&, long section) {
    // An empty group keeps its section, so that section numbers still tell the state, and is
    // hidden by a zero-height header.
    return sectionItems.at(static_cast<std::size_t>(section)).empty() ? 0 : kHeaderHeight;
}

UIViewPtr QVLiveOrderViewController::viewForHeaderInSection(UITableView& table, long section) {
    if (sectionItems.at(static_cast<std::size_t>(section)).empty()) {
        return nullptr;
    }
    auto header = std::dynamic_pointer_cast<QVLiveOrderHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(QVLiveOrderHeaderView::kReuseIdentifier));
    if (header) {
        header->titleLabel->setText(sectionTitles.at(static_cast<std::size_t>(section)));
    }
    return header;
}

UITableViewCellPtr QVLiveOrderViewController::cellForRowAtIndexPath(UITableView& table,
                                                                    const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<QVLiveOrderCell>(
        table.dequeueReusableCellWithIdentifier(QVLiveOrderCell::kReuseIdentifier, indexPath));
    const auto& row = sectionItems.at(static_cast<std::size_t>(indexPath.section()))
                          .at(static_cast<std::size_t>(indexPath.row()));
    const auto& item = *row->item;
    cell->descriptionLabel->setText(item.typeName);
    cell->titleLabel->setText(item.title);
    auto when = liveDateTimeText(item.beginTime);
    cell->dateLabel->setText(when.date);
    cell->timeLabel->setText(when.time);
    // The state comes from the group and not from the clock, so the label agrees with the header
    // above even after a programme's start or end has passed.
    auto state = kLiveOrderGroupStates[indexPath.section()];
    auto style = liveStatusStyle(state, statusImages);
    cell->statusImageView->setImage(style.image);
    cell->statusLabel->setText(style.title);
    cell->statusLabel->setTextColor(style.color);
    cell->titleLabel->setTextColor(
        state == QVLiveItemState::Playing ? style.color : UIColor::colorWithHexString("#444444"));
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    cell->contentView()->setBackgroundColor(UIColor::whiteColor());
    // A reused cell may still have the layout of the other mode, so the mode is applied each time,
    // without animation.
    cell->setEditStatus(isEditing, false);
    if (isEditing) {
        cell->setSelect(row->selected);
    }
    return cell;
}

void QVLiveOrderViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto row = sectionItems.at(static_cast<std::size_t>(indexPath.section()))
                   .at(static_cast<std::size_t>(indexPath.row()));
    QVStatManager::defaultStat().pageviewClick(kPageIdLiveOrder, -1, "-", {{"live_id", row->item->id}});
    if (isEditing) {
        row->selected = !row->selected;
        // There is no cell to update if the row is not on screen; the tick is already stored in
        // the row and is drawn when its cell is next filled.
        if (auto cell = std::dynamic_pointer_cast<QVLiveOrderCell>(table.cellForRowAtIndexPath(indexPath))) {
            cell->setSelect(row->selected);
            cell->setSelected(false, false);
        }
        updateMenuStatus();
        return;
    }
    switch (indexPath.section()) {
        case 0:
            playLiveItem(row->item);
            break;
        case 1: {
            auto begin = DateFormatter(kLiveOrderTimeFormat).dateFromString(row->item->beginTime);
            // Playing is allowed from the last minute before the start: 60 seconds ahead still
            // shows the message, 59 plays. A begin time that does not parse also goes to playing.
            if (begin && *begin - QVOrderController::now() >= 60) {
                showToastMessage("直播尚未开始，请稍后观看", view(), 2);
            } else {
                playLiveItem(row->item);
            }
            break;
        }
        default:
            playReplayItem(row->item);
            break;
    }
}

// Asking for the menu is what starts swipe editing: the path is remembered for deleteAction, and
// isEditing then makes further requests return nothing until the flag is cleared. In tick-box
// editing no row offers a menu.
std::vector<UIViewPtr> QVLiveOrderViewController::menuForRowAtIndexPath(QVTableView&,
                                                                        const NSIndexPath& indexPath) {
    if (isEditing) {
        return {};
    }
    isEditing = true;
    editBtn->setTitle("取消", UIControlStateNormal);
    deleteIndexPath = indexPath;
    return {deleteBtn};
}

void QVLiveOrderViewController::playLiveItem(const std::shared_ptr<QVLiveItem>& item) {
    streamController = QVLiveStreamController::create(item);
    QVLivePageConfig config;
    config.isLive = true;
    config.sizeAdjustable = false;
    config.needMoreFeature = false;
    // The page title starts with level2 when cid is 1 and with level1 otherwise: with cid 1,
    // level2 "A" and title "B" it reads "A B".
    openLivePage(shared_from_this(), item, (item->cid == 1 ? item->level2 : item->level1) + " " + item->title,
                 config, streamController);
}

void QVLiveOrderViewController::playReplayItem(const std::shared_ptr<QVLiveItem>& item) {
    streamController = std::make_shared<QVLiveReplayStreamController>(item);
    QVLivePageConfig config;
    config.isLive = false;
    config.sizeAdjustable = false;
    config.needMoreFeature = false;
    openLivePage(shared_from_this(), item, (item->cid == 1 ? item->level2 : item->level1) + " " + item->title,
                 config, streamController);
}
