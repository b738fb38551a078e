/*
 * Keeps a single timer armed for the earliest stored reservation that has not been reminded. When
 * it fires, the programme's rows are marked, a banner is put over the topmost screen, and the next
 * reservation is armed. Reserving and cancelling also choose the next one from the store again, so
 * changes must be in the store before scheduleRemind runs. A tap on the banner opens the
 * programme, with its stream source held here until a movie page exits.
 */
#include "Scenes/Live/QVOrderController.h"

#include <algorithm>

#include "App/API/Models/OrderItem.h"
#include "App/API/QVMapper.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Feed/QVMessageHUD.h"
#include "Scenes/Live/QVLivePage.h"
#include "Scenes/Live/QVLiveStreamController.h"
#include "Scenes/Live/QVOrderItem.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/Predicate.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::shared_ptr<QVOrderController>& liveOrderInstance() {
    static std::shared_ptr<QVOrderController> instance;
    return instance;
}

std::function<double()>& liveOrderClock() {
    static std::function<double()> clock;
    return clock;
}

// The stored rows as programmes, by beginTime text; rows whose JSON is no object are left out.
std::vector<std::shared_ptr<QVLiveItem>> liveSortedOrderItems(const std::optional<Predicate>& predicate) {
    std::vector<std::shared_ptr<QVLiveItem>> items;
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return items;
    }
    for (const auto& row : context->findAll<OrderItem>(predicate)) {
        if (auto item = row->liveItem()) {
            items.push_back(std::move(item));
        }
    }
    // Comparing text gives time order because the format has fixed width with the largest unit
    // first: "2024-05-01 09:30:00" sorts before "2024-05-01 10:00:00". An empty beginTime comes
    // first, and equal times keep the order of the fetch.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->beginTime < b->beginTime; });
    return items;
}

}  // namespace

std::shared_ptr<QVOrderController> QVOrderController::shared() {
    auto& instance = liveOrderInstance();
    if (!instance) {
        // start() needs shared_from_this(), which works only once a shared_ptr owns the object, so
        // it cannot be part of the constructor.
        instance.reset(new QVOrderController());
        instance->start();
    }
    return instance;
}

// Lets a caller ask without the side effect of shared(), which would create the controller and arm
// its timer.
bool QVOrderController::isCreated() {
    return liveOrderInstance() != nullptr;
}

void QVOrderController::resetShared() {
    auto& instance = liveOrderInstance();
    if (instance && instance->remindTimer) {
        instance->remindTimer->invalidate();
    }
    instance.reset();
}

void QVOrderController::setClock(std::function<double()> clock) {
    liveOrderClock() = std::move(clock);
}

double QVOrderController::now() {
    // A set clock changes only how the delay is worked out; the timer itself still runs on the
    // main run loop.
    const auto& clock = liveOrderClock();
    return clock ? clock() : DateFormatter::now();
}

QVOrderController::~QVOrderController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QVOrderController::start() {
    scheduleRemind(nextRemindItem());
    std::weak_ptr<QVOrderController> weakSelf = shared_from_this();
    NotificationCenter::defaultCenter().addObserver(this, QVMovieViewControllerExitNotification, nullptr,
                                                    [weakSelf](const Notification&) {
                                                        if (auto self = weakSelf.lock()) {
                                                            self->streamController = nullptr;
                                                        }
                                                    });
}

std::shared_ptr<QVLiveItem> QVOrderController::nextRemindItem() const {
    auto items = liveSortedOrderItems(Predicate::isFalse("reminded"));
    return items.empty() ? nullptr : items.front();
}

std::vector<std::shared_ptr<QVLiveItem>> QVOrderController::allOrderItems() const {
    return liveSortedOrderItems(std::nullopt);
}

void QVOrderController::scheduleRemind(const std::shared_ptr<QVLiveItem>& item) {
    // The old timer goes first, so at most one is armed; a null item therefore just switches
    // reminding off.
    if (remindTimer) {
        remindTimer->invalidate();
        remindTimer = nullptr;
    }
    if (!item) {
        return;
    }
    remindItem = item;
    double delay = kMinimumDelay;
    if (!item->beginTime.empty()) {
        if (auto begin = DateFormatter("yyyy-MM-dd HH:mm:ss").dateFromString(item->beginTime)) {
            // A programme starting in 600 seconds gets 600 minus kLeadSeconds. One that has
            // already begun gives a negative number, which is raised to kMinimumDelay, the delay
            // also used when beginTime is empty or cannot be parsed. Missed reservations are thus
            // reminded one after another.
            delay = std::max(kMinimumDelay, *begin - kLeadSeconds - now());
        }
    }
    std::weak_ptr<QVOrderController> weakSelf = shared_from_this();
    remindTimer = RunLoop::main().scheduleTimer(delay, false, [weakSelf](Timer&) {
        if (auto self = weakSelf.lock()) {
            self->remind();
        }
    });
}

void QVOrderController::cancelOrders(const std::vector<std::shared_ptr<QVLiveItem>>& items) {
    auto context = CoreDataStack::defaultContext();
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        if (context) {
            if (auto row = context->findFirst<OrderItem>(Predicate::equals("id", item->id))) {
                context->deleteObject(row);
            }
        }
        // The caller's object is updated even when there is no store or no matching row.
        item->status = 1;
    }
    if (context) {
        // One save covers the whole batch, and it comes before the next item is chosen so that a
        // cancelled programme is not armed again.
        context->saveAndWait();
    }
    scheduleRemind(nextRemindItem());
}

bool QVOrderController::reserve(const std::shared_ptr<QVLiveItem>& item) {
    if (!item) {
        return false;
    }
    auto context = CoreDataStack::defaultContext();
    bool stored = context && context->findFirst<OrderItem>(Predicate::equals("id", item->id));
    if (!stored) {
        QVOrderItem order;
        order.id = item->id;
        // The JSON is made before status becomes 6, so the stored copy carries the status the item
        // had until now.
        order.json = QVMapper<QVLiveItem>::toJSONString(*item);
        // A failed insert leaves both the item's status and the armed timer as they were.
        if (!order.addToDB()) {
            return false;
        }
    }
    // A programme whose id is already stored shows as reserved without a second row.
    item->status = 6;
    // The new programme may begin before the one now armed, so the choice is made afresh.
    scheduleRemind(nextRemindItem());
    return true;
}

void QVOrderController::remind() {
    remindTimer = nullptr;
    if (auto context = CoreDataStack::defaultContext(); context && remindItem) {
        // Every row of the id: a programme stored twice by an older build must not be reminded again.
        for (const auto& row : context->findAll<OrderItem>(Predicate::equals("id", remindItem->id))) {
            row->setReminded(true);
        }
        // Without the saved mark, nextRemindItem() would return the same programme again and its
        // reminder would repeat.
        context->saveAndWait();
    }
    std::shared_ptr<UIViewController> top;
    auto windows = UIWindow::windows();
    if (!windows.empty()) {
        if (auto reveal =
                std::dynamic_pointer_cast<QVRevealViewController>(windows.front()->rootViewController())) {
            top = reveal->contentViewController;
        }
    }
    // Follows the chain of presented screens to its end, since a banner on a covered screen would
    // be hidden. If the first window's root is not a QVRevealViewController, no banner appears,
    // yet the programme still counts as reminded.
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    if (top) {
        showRemindBanner(top);
    }
    // Must follow the banner, which reads remindItem, because scheduling replaces it with the next
    // programme.
    scheduleRemind(nextRemindItem());
}

void QVOrderController::showRemindBanner(const std::shared_ptr<UIViewController>& controller) {
    if (!remindItem) {
        return;
    }
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
        auto shown = navigation->topViewController();
        // No banner is shown over this player, and since the rows are already marked it is not
        // made up for later.
        if (shown && shown->className() == "QVPlayerViewController") {
            return;
        }
    }
    auto& hud = QVMessageHUD::shared();
    hud.showMessage("直播中: " + remindItem->title, QVMessageHUDStyle::Navigation, *controller);
    std::weak_ptr<QVOrderController> weakSelf = shared_from_this();
    // Copied because remindItem will usually name the next programme by the time the banner is
    // tapped.
    auto item = remindItem;
    hud.addTapHandler([weakSelf, controller, item] {
        if (auto self = weakSelf.lock()) {
            self->playLiveRemindFrom(controller, item);
        }
    });
}

void QVOrderController::playLiveRemindFrom(const std::shared_ptr<UIViewController>& controller,
                                           const std::shared_ptr<QVLiveItem>& item) {
    if (auto page = std::dynamic_pointer_cast<QVLivePageViewController>(controller)) {
        // Fetched before the page exits, as a dismissed page no longer has a presenter; the new
        // page is then opened from that screen, not from the one going away.
        auto presenter = page->presentingViewController();
        if (!presenter) {
            return;
        }
        std::weak_ptr<QVOrderController> weakSelf = shared_from_this();
        page->exitPlayerViewController([weakSelf, presenter, item] {
            if (auto self = weakSelf.lock()) {
                self->openProgramme(presenter, item);
            }
        });
        return;
    }
    openProgramme(controller, item);
}

void QVOrderController::openProgramme(const std::shared_ptr<UIViewController>& controller,
                                      const std::shared_ptr<QVLiveItem>& item) {
    playItem = item;
    if (!item || !controller) {
        return;
    }
    // Kept in a member so that the source outlives this call; the observer set in start() releases
    // it.
    streamController = QVLiveStreamController::create(item);
    QVLivePageConfig config;
    config.isLive = true;
    config.sizeAdjustable = false;
    config.needMoreFeature = true;
    // An item with channelId -1 is a programme and is shown under its own title; a channel is
    // shown under its channelName.
    openLivePage(controller, item, item->channelId == -1 ? item->title : item->channelName, config,
                 streamController);
}
