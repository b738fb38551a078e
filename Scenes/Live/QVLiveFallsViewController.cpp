/*
 * Shows the live hall as one table, reloaded at each appearance. viewWillAppear starts a feed
 * command, whose notification is passed to the main run loop and ends in fetchComplete, which
 * either refills items or puts up an error view. The table methods all read items by row, with the
 * row just past the last item standing for the footer. A tap leads to the order controller or to
 * play, depending on the entry's channel id and state.
 */
#include "Scenes/Live/QVLiveFallsViewController.h"

#include <cstdlib>

#include "App/API/Models/QVLiveFeedResponse.h"
#include "App/Error+QV.h"
#include "App/UIViewController+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Live/QVLiveFeedCommand.h"
#include "Scenes/Live/QVLiveItemCell.h"
#include "Scenes/Live/QVLiveListViewController.h"
#include "Scenes/Live/QVLivePage.h"
#include "Scenes/Live/QVLiveStat.h"
#include "Scenes/Live/QVLiveStreamController.h"
#include "Scenes/Live/QVOrderController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "platform/vendor/UMeng.h"

QVLiveFallsViewController::QVLiveFallsViewController() : statusImages(liveStatusImages()) {}

QVLiveFallsViewController::~QVLiveFallsViewController() {
    // startRequest registers this object as a raw pointer, so the registration has to go before
    // the object does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Returns a reference so that cellForRowAtIndexPath can fill the empty slot on first use. The cell
// is shared by all instances of this controller.
UITableViewCellPtr& QVLiveFallsViewController::lastCell() {
    static UITableViewCellPtr cell;
    return cell;
}

bool QVLiveFallsViewController::isMatch(const QVLiveItem& item) {
    // atoll gives 0 for text that does not start with a number, so "0" and "abc" are no match
    // while "1" is.
    return !item.isVS.empty() && std::atoll(item.isVS.c_str()) != 0;
}

void QVLiveFallsViewController::viewDidLoad() {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame({0, 0, 50, 30});
    button->setTitle("选台", UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString("666666"), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    if (auto image = imageWithName("1-5 频道标题栏编辑按钮")) {
        button->setBackgroundImage(image->resizableImageWithCapInsets({10, 10, 10, 10}),
                                   UIControlStateNormal);
    }
    // The controller holds the button through its navigation item, so the handler keeps just a
    // weak reference to avoid a cycle.
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    button->addTarget(
        weakSelf,
        [weakSelf](UIControl&) {
            if (auto self = std::static_pointer_cast<QVLiveFallsViewController>(weakSelf.lock())) {
                self->handleChooseChannel();
            }
        },
        UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(button));

    tableView = std::make_shared<UITableView>(view()->bounds());
    tableView->registerClass<QVLiveItemCell>(QVLiveItemCell::kReuseIdentifier);
    tableView->registerClass<QVLiveItemVSCell>(QVLiveItemVSCell::kReuseIdentifier);
    auto self = shared_from_this();
    // These pointers share ownership with the controller but point at its data source and delegate
    // bases, so no second owner is created for the same object.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    view()->addSubview(tableView);
}

void QVLiveFallsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // A swipe from the screen's left edge opens the side menu rather than scrolling the channels.
    for (const auto& recognizer : view()->gestureRecognizers()) {
        if (std::dynamic_pointer_cast<UIScreenEdgePanGestureRecognizer>(recognizer)) {
            tableView->panGestureRecognizer()->requireGestureRecognizerToFail(recognizer);
        }
    }
    // Worked out again at each appearance, so that "今天" still fits after midnight, and before the
    // request, since the cells are filled with these words.
    dateAlias = makeDateAliases(QVOrderController::now(), "yyyy-MM-dd");
    MBProgressHUD::showHUDAddedTo(view(), true);
    startRequest();
    QVStatManager::defaultStat().pageviewStart(kPageId, "-", "3");
}

void QVLiveFallsViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    MobClick::endLogPageView("Mob_live");
}

// Shows no progress itself: both callers put up the HUD first, and fetchComplete takes it down.
void QVLiveFallsViewController::startRequest() {
    auto command = std::make_shared<QVLiveFeedCommand>();
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    // Listening starts before the command is queued, so that a quick completion is not missed. The
    // handler moves to the main run loop before touching views, with its own copy of the
    // notification, and does nothing if the screen has gone by then.
    command->listenForMyCompletion(this, [weakSelf](const Notification& notification) {
        RunLoop::main().post([weakSelf, notification] {
            if (auto self = std::static_pointer_cast<QVLiveFallsViewController>(weakSelf.lock())) {
                self->fetchComplete(notification);
            }
        });
    });
    command->enqueueOperation();
}

// Status 1 refills the table and -1 leads to an error view; other values change nothing beyond
// hiding the HUD. A failed reload leaves the rows already listed in place.
void QVLiveFallsViewController::fetchComplete(const Notification& notification) {
    MBProgressHUD::hideHUDForView(view(), true);
    auto command = notification.objectAs<BaseCommand>();
    if (!command) {
        return;
    }
    if (command->status == 1) {
        items.clear();
        if (auto reply = std::any_cast<std::shared_ptr<QVLiveFeedResponse>>(&command->results);
            reply && *reply && (*reply)->rows) {
            for (const auto& item : *(*reply)->rows) {
                // Null rows are dropped here because the table methods dereference items[row]
                // without a check. A successful reply without rows leaves the list empty.
                if (item) {
                    items.push_back(item);
                }
            }
        }
        tableView->reloadData();
        return;
    }
    if (command->status != -1) {
        return;
    }
    // A failure the transfer did not cause still gets an error view while nothing is listed, so that an
    // empty hall never looks like one that is still loading.
    auto error = command->error;
    if (!error && items.empty()) {
        error = initWithMsg(command->reason.value_or("fetch live hall failured"));
    }
    auto fresh = createErrorView(*this, error);
    // Without a new view, an error view already on screen stays as it is.
    if (!fresh) {
        return;
    }
    // One error view at a time: a later failure replaces the one on screen instead of stacking on it.
    if (errorView) {
        errorView->removeFromSuperview();
    }
    errorView = fresh;
    std::weak_ptr<UIViewController> weakSelf = shared_from_this();
    // The error view stores this handler, so capturing the view strongly would keep it alive
    // through itself.
    std::weak_ptr<QVNetworkErrorView> weakError = fresh;
    fresh->setRefreshHandler([weakSelf, weakError] {
        auto self = std::static_pointer_cast<QVLiveFallsViewController>(weakSelf.lock());
        if (!self) {
            return;
        }
        if (auto shown = weakError.lock()) {
            shown->removeFromSuperview();
            // The member may already point to a newer error view, which must not be cleared by a
            // retry from an older one.
            if (self->errorView == shown) {
                self->errorView = nullptr;
            }
        }
        MBProgressHUD::showHUDAddedTo(self->view(), true);
        self->startRequest();
    });
    view()->addSubview(fresh);
}

void QVLiveFallsViewController::handleChooseChannel() {
    if (auto navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<QVLiveListViewController>(), true);
    }
}

long QVLiveFallsViewController::numberOfRowsInSection(UITableView&, long) {
    // Three items give 4 rows, with the footer at row 3. An empty list has no footer either.
    return items.empty() ? 0 : static_cast<long>(items.size()) + 1;
}

UITableViewCellPtr QVLiveFallsViewController::cellForRowAtIndexPath(UITableView& table,
                                                                    const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= items.size()) {
        auto& cell = lastCell();
        // Built on first use and not dequeued, so its width stays that of the screen at that
        // moment.
        if (!cell) {
            cell = std::make_shared<UITableViewCell>();
            double width = UIScreen::mainScreen().bounds().size.width;
            auto footer = std::make_shared<UILabel>(CGRect{0, 0, width, 50});
            footer->setText("更多直播，敬请期待");
            footer->textAlignment = NSTextAlignment::Center;
            footer->setTextColor(UIColor::colorWithHexString("#999999"));
            cell->setFrame({cell->frame().origin.x, cell->frame().origin.y, width, 50});
            footer->setFrame(cell->bounds());
            cell->contentView()->addSubview(footer);
        }
        return cell;
    }
    const auto& item = *items[row];
    // heightForRowAtIndexPath makes the same test, and the two must agree or a cell gets the other
    // kind's height. The test also picks the identifier, which is what makes the static cast
    // valid.
    if (isMatch(item)) {
        auto cell = std::static_pointer_cast<QVLiveItemVSCell>(
            table.dequeueReusableCellWithIdentifier(QVLiveItemVSCell::kReuseIdentifier, indexPath));
        cell->fill(item, dateAlias, statusImages);
        return cell;
    }
    auto cell = std::static_pointer_cast<QVLiveItemCell>(
        table.dequeueReusableCellWithIdentifier(QVLiveItemCell::kReuseIdentifier, indexPath));
    cell->fill(item, dateAlias, statusImages);
    return cell;
}

std::optional<double> QVLiveFallsViewController::heightForRowAtIndexPath(UITableView& table,
                                                                         const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= items.size()) {
        // Takes the height from the footer cell itself, which is 50, building the cell if it does
        // not exist yet.
        return cellForRowAtIndexPath(table, indexPath)->frame().size.height;
    }
    if (isMatch(*items[row])) {
        return kMatchRowHeight;
    }
    // Scales with the screen's width from 259 points at 320; a width of 375 gives about 303.5.
    return UIScreen::mainScreen().bounds().size.width / 320 * 259;
}

void QVLiveFallsViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= items.size()) {
        if (auto& cell = lastCell()) {
            cell->setSelected(false, false);
        }
        return;
    }
    // Copies the pointer, so the entry stays alive even if a reload clears items.
    auto item = items[row];
    // The click id joins the group with the channel for cid 4 and with the entry's own id
    // otherwise: cid 4 with channelId 12 gives "4_12", cid 1 with id "345" gives "1_345".
    std::string clickId =
        std::to_string(item->cid) + "_" + (item->cid == 4 ? std::to_string(item->channelId) : item->id);
    liveStatLiveId() = clickId;
    QVStatManager::defaultStat().pageviewClick(kPageId, indexPath.row(), "-", {{"live_id", clickId}});
    // A channelId of -1 marks a programme, whose state decides the tap: reserved is cancelled, not
    // started is reserved, and an unknown status does nothing. The remaining states go on to play,
    // as do entries with a real channel id, whose status is not looked at.
    if (item->channelId == -1) {
        auto state = liveItemState(item->status);
        if (state == QVLiveItemState::Reservation) {
            QVOrderController::shared()->cancelOrders({item});
            // Has the visible cells filled again after the order changes.
            table.reloadData();
            return;
        }
        if (state == QVLiveItemState::Unstart) {
            QVOrderController::shared()->reserve(item);
            table.reloadData();
            return;
        }
        if (!state) {
            return;
        }
    }
    play(item);
}

void QVLiveFallsViewController::play(const std::shared_ptr<QVLiveItem>& item) {
    // Kept in a member as well as handed to the page; the next play replaces it.
    streamController = QVLiveStreamController::create(item);
    QVLivePageConfig config;
    config.isLive = true;
    config.sizeAdjustable = false;
    config.needMoreFeature = false;
    std::string title;
    if (item->channelId == -1) {
        // Programmes put a level name before the title, level2 for cid 1 and level1 for the
        // others. Channels use their name, followed by the first listed programme's title if there
        // is one.
        title = (item->cid == 1 ? item->level2 : item->level1) + " " + item->title;
    } else {
        title = item->channelName;
        // The checks run from the list to its first entry, since front() on an empty list is
        // undefined and the entry itself may be null.
        if (item->programs && !item->programs->empty() && item->programs->front()) {
            title += " " + item->programs->front()->title;
        }
    }
    openLivePage(shared_from_this(), item, title, config, streamController);
}
