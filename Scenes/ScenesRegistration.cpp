/*
 * Fills the slots of the shell's registry with functions that open screens and reach the feature
 * controllers. registerScenes only stores them: a screen is made when its slot is called, while
 * downloads, history, favourites and statistics are reached through their shared instances.
 * menuPageFor and pageShows work as a pair over the menu's content types, the first building a
 * page and the second telling whether an existing page already stands for an item. Slots that
 * examine a given screen cast it to the class they need, and for another class they do nothing or
 * answer no.
 */
#include "Scenes/ScenesRegistration.h"

#include "App/API/Models/QVRootMenuItem.h"
#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/QVShellRegistry.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "Scenes/Favorite/QVFavoriteController.h"
#include "Scenes/Feed/FallContainViewController.h"
#include "Scenes/Feed/QVFallsViewController.h"
#include "Scenes/History/QVEditableViewController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Live/QVLiveFallsViewController.h"
#include "Scenes/Live/QVLiveOrderViewController.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Login/QVLoginViewController.h"
#include "Scenes/Message/RedDotManager.h"
#include "Scenes/Message/UserMessageViewController.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/RankDetail/QVRankDetailViewController.h"
#include "Scenes/RankDetail/QVRankViewController.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchSiriView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Settings/QVSetingViewController.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "Scenes/Splash/AdViewController.h"
#include "Scenes/Splash/QVUEController.h"
#include "Scenes/Splash/QVUpgradeRequest.h"
#include "Scenes/Stat/QVReportStartRequest.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/TopicDetail/QVSubjectMainViewController.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "Scenes/Tracker/Orlis.h"
#include "Scenes/UserCenter/QVUserinfoViewController.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// Adapts the menu controller to the interface the shell knows. It holds nothing but the shared
// pointer, so the current index and the selection handler live in the controller, and a change
// made on either side is seen by the other. The pointer has to be non-null, since the calls use it
// unchecked.
class SideMenu : public QVShellMenu {
  public:
    explicit SideMenu(std::shared_ptr<QVMenuViewController> menu) : menu_(std::move(menu)) {}

    std::shared_ptr<UIViewController> viewController() override { return menu_; }
    std::shared_ptr<QVRootMenuItem> rootMenuItemAt(long index) const override {
        return menu_->rootMenuItemAt(index);
    }
    long indexForContentType(QVRootMenuItemContentType type) const override {
        return menu_->indexForContentType(type);
    }
    long currentItemIndex() const override { return menu_->currentItemIndex; }
    void setCurrentItemIndex(long index) override { menu_->currentItemIndex = index; }
    // Moves the handler out and leaves the menu with none, so a second take returns an empty
    // function. Until setSelectionHandler installs one again, the menu has no handler to call.
    std::function<void(long)> takeSelectionHandler() override {
        return std::exchange(menu_->selectedDidChangedBlock, nullptr);
    }
    void setSelectionHandler(std::function<void(long)> handler) override {
        menu_->selectedDidChangedBlock = std::move(handler);
    }
    void reloadData() override {
        // A reload asked for while there is no menuView is dropped, not remembered for later.
        if (menu_->menuView) {
            menu_->menuView->reloadData();
        }
    }

  private:
    std::shared_ptr<QVMenuViewController> menu_;
};

// These indexes are declared in both classes, and the shell's values are used against the
// controller's menu. If only one side is changed, the build stops here instead of the wrong entry
// opening.
static_assert(QVShellMenu::settingIndex == QVMenuViewController::settingIndex);
static_assert(QVShellMenu::userCenterIndex == QVMenuViewController::userCenterIndex);

// Makes a new page on each call and returns null for a content type without a page, so the caller
// has to check. A new type needs a case here, and one in pageShows too if its page is to be
// reused.
UIViewControllerPtr menuPageFor(const QVRootMenuItem& item) {
    switch (item.contentType) {
        case QVRootMenuItemContentType::Live:
            return std::make_shared<QVLiveFallsViewController>();
        case QVRootMenuItemContentType::Suggest: {
            auto feed = std::make_shared<QVFallsViewController>();
            // The channel is stored on the page because pageShows later compares it to tell one
            // feed from another.
            feed->channelId = static_cast<long>(item.channelID);
            return feed;
        }
        case QVRootMenuItemContentType::Subject:
            return std::make_shared<QVSubjectMainViewController>();
        case QVRootMenuItemContentType::Rank:
            return std::make_shared<QVRankViewController>();
        case QVRootMenuItemContentType::Download:
            return std::make_shared<QVDownloadManagerViewController>();
        case QVRootMenuItemContentType::Message:
            return std::make_shared<UserMessageViewController>();
        case QVRootMenuItemContentType::Order:
            return std::make_shared<QVLiveOrderViewController>();
        case QVRootMenuItemContentType::Favor:
            // Favourites and history use the same page class and differ only in the data source,
            // so the class alone cannot tell them apart; isHistoryScreen compares the source for
            // that reason.
            return std::make_shared<QVEditableViewController>(QVFavoriteController::shared());
        case QVRootMenuItemContentType::History:
            return std::make_shared<QVEditableViewController>(QVHistoryController1::shared());
        default:
            return nullptr;
    }
}

// Only the channel pages are kept for reuse; the personal pages open anew each time.
bool pageShows(const UIViewControllerPtr& page, const QVRootMenuItem& item) {
    // A null page gives false for every type, because casting a null pointer yields null.
    switch (item.contentType) {
        case QVRootMenuItemContentType::Live:
            return std::dynamic_pointer_cast<QVLiveFallsViewController>(page) != nullptr;
        case QVRootMenuItemContentType::Subject:
            return std::dynamic_pointer_cast<QVSubjectMainViewController>(page) != nullptr;
        case QVRootMenuItemContentType::Rank:
            return std::dynamic_pointer_cast<QVRankViewController>(page) != nullptr;
        case QVRootMenuItemContentType::Suggest:
            // All suggest channels share one class, so the channel must match as well: a feed
            // opened for channel 5 does not stand for an item of channel 7.
            if (auto feed = std::dynamic_pointer_cast<QVFallsViewController>(page)) {
                return feed->channelId == item.channelID;
            }
            return false;
        default:
            return false;
    }
}

// Picks the screen from the link's type, which is compared as text. Types "1" and "2" open the
// player, "4" a topic and "5" a rank page; whatever else comes in, "3" and an empty type included,
// gives null and the caller has no screen to show.
UIViewControllerPtr deepLinkPage(const QVDeepLink& link) {
    if (link.type == "1" || link.type == "2") {
        auto player = std::make_shared<QVPlayerViewController>();
        QVDetailsParameterData data;
        data.cid = link.cid;
        // The type decides both the content type and which field receives the id. A link with type
        // "1" and id "88" sets type 1 and gaid "88" and leaves gvid alone; type "2" sets type 2
        // and gvid instead.
        data.type = static_cast<QVFeedItemContentType>(link.type == "1" ? 1 : 2);
        (link.type == "1" ? data.gaid : data.gvid) = link.id;
        player->parameterData = data;
        return player;
    }
    if (link.type == "4") {
        auto topic = std::make_shared<QVSubjectViewController1>();
        topic->tid = link.id;
        return topic;
    }
    if (link.type == "5") {
        auto rank = std::make_shared<QVRankDetailViewController>();
        rank->singleRankModel.rid = link.id;
        return rank;
    }
    return nullptr;
}

}  // namespace

// The closures stored here capture nothing, so the registry keeps no screen alive, and a repeated
// call just assigns the same slots again.
void registerScenes() {
    auto& registry = QVShellRegistry::shared();
    registry.startScreen = [] { return std::make_shared<AdViewController>(); };
    registry.menu = [] { return std::make_shared<SideMenu>(QVMenuViewController::create()); };
    registry.menuPage = menuPageFor;
    registry.pageShowsItem = pageShows;
    registry.pagedFeedPages =
        [](const UIViewControllerPtr& page) -> std::optional<std::vector<UIViewControllerPtr>> {
        // The optional keeps two answers apart: nullopt means the page is not a paged feed at all,
        // while an empty vector means a paged feed that has no pages.
        if (auto channel = std::dynamic_pointer_cast<FallContainViewController>(page)) {
            return channel->controllerArray;
        }
        return std::nullopt;
    };
    registry.playerScreenLocked = [](const UIViewControllerPtr& screen) {
        // The null check has to come before the flag is read, since the cast gives null for
        // another kind of screen; such a screen counts as not locked.
        auto player = std::dynamic_pointer_cast<QVPlayerViewController>(screen);
        return player && player->bLocked;
    };
    registry.settingsScreen = [] { return std::make_shared<QVSetingViewController>(); };
    registry.userInfoScreen = [] { return std::make_shared<QVUserinfoViewController>(); };
    registry.downloadsScreen = [] { return std::make_shared<QVDownloadManagerViewController>(); };
    registry.deepLinkScreen = deepLinkPage;
    registry.loginNavigation =
        [](const UIViewControllerPtr& root) -> std::shared_ptr<InterstitialNavigationController> {
        return UINavigationController::createSubclass<QVLoginViewController>(root);
    };
    registry.initialLoginScreen = [] { return std::make_shared<QVInitialLoginViewController>(); };
    registry.onLoginFinished = [](const UIViewControllerPtr& screen, std::function<void(bool)> handler) {
        // For a screen of another class the handler is dropped without being called, so a caller
        // must not depend on it to go on.
        if (auto login = std::dynamic_pointer_cast<QVInitialLoginViewController>(screen)) {
            login->loginCompletionHandler(std::move(handler));
        }
    };
    registry.loginOpensOver = [](const UIViewControllerPtr& screen) {
        if (auto player = std::dynamic_pointer_cast<QVPlayerViewController>(screen)) {
            player->fromLoginDismiss = true;
        }
    };
    registry.registerSDKs = [] { QVAuthorizeCoordinator::registerApp(); };
    registry.handleSDKURL = [](const std::string& url) {
        QVAuthorizeCoordinator::shareInstance().handleOpenURL(url);
    };
    registry.loadDownloads = [] { QVDownloadController::shared().loadFromDB(); };
    registry.cancelDownloads = [] {
        // The loop walks the controller's own list, so cancelDownload must not add or remove
        // entries of allItems while it runs.
        for (const auto& item : QVDownloadController::shared().allItems) {
            item->cancelDownload();
        }
    };
    registry.stopDownloads = [](bool autoPause) { QVDownloadController::shared().stopAll(autoPause); };
    registry.resumeAutoPausedDownloads = [] { QVDownloadController::shared().resumeAutoPauseItems(); };
    registry.hasAutoPausedDownload = [] {
        for (const auto& item : QVDownloadController::shared().allItems) {
            // Both conditions are needed: a paused item without autoPauseFlag does not count, nor
            // does a flagged item in another status. The search ends at the first match, and an
            // empty list gives false.
            if (item->status == QVDownloadItemStatus::Paused && item->autoPauseFlag) {
                return true;
            }
        }
        return false;
    };
    registry.allowCellularDownloads = [] { DownLoadConfig::defaultConfig().setAllowDownload3G(true); };
    // Reaching the shared instance is the whole effect; the value is not kept.
    registry.startTracker = [] { Orlis::sharedOrlis(); };
    registry.startReport = []() -> std::shared_ptr<QVGetBaseRequest> {
        auto request = std::make_shared<QVReportStartRequest>();
        // The empty handler ignores reply and error alike. The request is returned so that the
        // caller can hold it while it runs.
        request->startRequest([](const std::any&, std::shared_ptr<Error>) {});
        return request;
    };
    registry.updateRedDot = [] { RedDotManager::sharedInstance().update(); };
    registry.searchHistoryKeywords = [] { return QVSearchHistoryManager::shared().items; };
    registry.showSearchPage = showSearchPage;
    registry.showVoiceSearch = showVoiceSearch;
    registry.historyScreen = [] {
        return std::make_shared<QVEditableViewController>(QVHistoryController1::shared());
    };
    registry.isHistoryScreen = [](const UIViewControllerPtr& page) {
        auto list = std::dynamic_pointer_cast<QVEditableViewController>(page);
        // The source is compared by identity with the shared history controller, so a favourites
        // page, though of the same class, gives false.
        return list && list->dataSource == QVHistoryController1::shared();
    };
    registry.uploadHistory = [](const std::vector<std::shared_ptr<QVHistoryItem>>& records) {
        QVHistoryController1::shared()->saveHistoryItemsToRemote(records, nullptr);
    };
    registry.refreshHistory = [] {
        auto history = QVHistoryController1::shared();
        // The flag is set before the load starts so that the load already sees it. The empty
        // handler means the caller learns nothing of the outcome.
        history->refreshFlag = true;
        history->loadHistoryItemsFromRemote([](const std::vector<std::shared_ptr<QVHistoryItem>>&, bool) {},
                                            nullptr);
    };
    // Empties the list held by the shared controller; no remote removal is started here.
    registry.clearFavorites = [] { QVFavoriteController::shared()->items.clear(); };
    registry.statSideBarAppear = [] { return QVStatManager::defaultStat().isSideBarAppear; };
    registry.statPageFromBackground = [] { return QVStatManager::defaultStat().flagFromBg; };
    registry.pageviewStart = [](const std::string& page, const std::string& reid, const std::string& acode) {
        QVStatManager::defaultStat().pageviewStart(page, reid, acode);
    };
    registry.sendStat = [](const std::map<std::string, std::string>& params, int type, bool toTracker) {
        // A map is walked in key order, so "a" is handed over before "b" however the caller filled
        // it.
        QVStatManager::defaultStat().sendStat(QVStatPairs(params.begin(), params.end()), type, toTracker);
    };
    registry.startPicture = [](const QVUpgradeRequest_Item& reply) {
        QVUEController::sharedInstance().downloadUEStartImg(reply);
    };
    registry.checkUpgrade = [](std::function<void(std::shared_ptr<QVUpgradeRequest_Item>)> done) {
        auto fetcher = std::make_shared<QVUpgradeFetcher>();
        fetcher->startFetch([done](const std::any& reply, std::shared_ptr<Error> error) {
            // The type test comes before the cast because any_cast by value throws on a mismatch,
            // and an empty reply fails the test too. In these cases `done` is not called at all,
            // so silence means failure and the caller must not wait for it. A null item of the
            // right type does pass and reaches `done`.
            if (error || reply.type() != typeid(std::shared_ptr<QVUpgradeRequest_Item>)) {
                return;
            }
            done(std::any_cast<std::shared_ptr<QVUpgradeRequest_Item>>(reply));
        });
        // The caller gets the fetcher as an untyped handle: it can keep the fetcher alive without
        // knowing its class, and releasing the last handle still runs the right destructor.
        return std::shared_ptr<void>(fetcher);
    };
}
