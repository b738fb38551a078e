/*
 * Builds a tabbed pager from the sub-categories that FliterMenuHelper holds for channelId, and
 * replaces it when that shared helper reports again. At load the page shows either the helper's
 * stored error or the tabs, then listens for the helper's two notifications. A finish tears the
 * old pager down and builds another from the current list; an error puts the error view over what
 * is there. Both building paths go through addCategoryView, which appends to controllerArray, so
 * that array has to be empty beforehand.
 */
#include "Scenes/Feed/FallContainViewController.h"

#include <charconv>

#include "App/API/Models/subCategoryItem.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Feed/FallPageMenu.h"
#include "Scenes/Feed/FliterMenuHelper.h"
#include "Scenes/Feed/QVFallsViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/Unicode.h"

namespace {

// A sub-category field that is not a decimal integer reads as this.
std::int64_t tabNumber(const std::string& text, std::int64_t fallback) {
    std::int64_t value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to parse: "12" gives 12, while "", "12a", " 12" and a number beyond 64
    // bits give the fallback. The end check is what rejects "12a", because from_chars alone
    // succeeds on its leading digits.
    return status == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

FallContainViewController::~FallContainViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void FallContainViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    auto helper = FliterMenuHelper::sharedInstance();
    // The helper is shared and may have failed before this page began to observe it, so its stored
    // error is checked as well as the notification.
    if (helper->networkErr) {
        dealWithNetError(helper->networkErr);
    } else {
        addCategoryView();
    }
    // The blocks capture a weak pointer because a strong one would keep the page alive through the
    // notification center, and the destructor that removes the observers would not run.
    std::weak_ptr<FallContainViewController> weak =
        std::static_pointer_cast<FallContainViewController>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, FliterMenuHelper::kFinishNotification, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock()) {
            self->refreshCategoryMenu();
        }
    });
    center.addObserver(this, FliterMenuHelper::kErrorNotification, nullptr, [weak](const Notification& note) {
        if (auto self = weak.lock()) {
            // The cast is unchecked: the notification's object has to be an Error or null, and
            // requestFailed drops a null.
            self->requestFailed(std::static_pointer_cast<Error>(note.object()));
        }
    });
}

void FallContainViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->translucent = false;
    }
}

void FallContainViewController::addCategoryView() {
    // When the helper has no list for the channel, subCategoryItems keeps what it held, which is
    // nothing on a first build.
    if (auto items = FliterMenuHelper::sharedInstance()->subCategoryItemsForChannel(channelId)) {
        subCategoryItems = *items;
    }
    for (const auto& item : subCategoryItems) {
        // A null entry gets no tab, so a tab's index can be lower than its entry's index in
        // subCategoryItems.
        if (!item) {
            continue;
        }
        auto page = std::make_shared<QVFallsViewController>();
        // FallPageMenu reads the title when it creates and measures the tab, so it is set before
        // the menu's view loads.
        page->setTitle(item->title);
        page->channelId = channelId;
        page->subCategoryType = tabNumber(item->type, 1);
        page->subCategoryId = tabNumber(item->id, 1);
        page->isInContainorVC = true;
        controllerArray.push_back(page);
        auto length = static_cast<std::int64_t>(unicode::decode(item->title).size());
        maxStringLength = std::max(maxStringLength, length);
    }
    // From seven tabs on the spacing tightens. The first tab of a row too wide to be centred
    // starts at 14 points either way: 24 - 10 or 31 - 17.
    bool many = controllerArray.size() > 6;
    FallPageMenuOptions options;
    options.scrollMenuBackgroundColor = UIColor::whiteColor();
    options.viewBackgroundColor = UIColor::whiteColor();
    options.selectionIndicatorColor = UIColor::colorWithHexString("DF3031");
    options.selectionIndicatorHeight = 1.0;
    options.bottomMenuHairlineColor = UIColor::colorWithHexString("D9D9D9");
    options.selectedMenuItemLabelColor = UIColor::colorWithHexString("DF3031");
    options.unselectedMenuItemLabelColor = UIColor::colorWithHexString("444444");
    options.menuItemFont = UIFont::systemFontOfSize(16);
    options.menuHeight = 39.0;
    options.menuItemWidth = 16.0 * static_cast<double>(maxStringLength);
    options.menuItemWidthBasedOnTitleTextWidth = true;
    options.menuMargin = many ? 24.0 : 31.0;
    options.menuItemShift = many ? -10.0 : -17.0;
    options.centerMenuItems = true;
    options.scrollMenuBounces = false;
    auto size = view()->frame().size;
    pageMenu =
        std::make_shared<FallPageMenu>(controllerArray, CGRect{0, 0, size.width, size.height}, options);
    // With no tabs the menu object exists but is not attached, and its view is not loaded.
    if (controllerArray.empty()) {
        return;
    }
    addChildViewController(pageMenu);
    view()->addSubview(pageMenu->view());
}

void FallContainViewController::refreshCategoryMenu() {
    if (netErrorView) {
        netErrorView->removeFromSuperview();
    }
    if (pageMenu) {
        pageMenu->removeFromParentViewController();
        // Asking for view() would load it, so a menu that was never shown is skipped rather than
        // built just to be removed.
        if (pageMenu->isViewLoaded()) {
            pageMenu->view()->removeFromSuperview();
        }
    }
    // The old menu holds its own copy of the controllers. Without this clear, a rebuild of five
    // tabs would show ten.
    controllerArray.clear();
    addCategoryView();
}

void FallContainViewController::requestFailed(const std::shared_ptr<Error>& error) {
    if (error) {
        dealWithNetError(error);
    }
}

void FallContainViewController::dealWithNetError(const std::shared_ptr<Error>& error) {
    // The retry block captures nothing of this page, so the error view does not keep the page
    // alive through it.
    QVNetworkErrorView::showOver(
        *view(), netErrorView, [] { FliterMenuHelper::sharedInstance()->startReq(); }, error);
}
