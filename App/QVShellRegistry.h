#pragma once
// What the application shell makes or starts but does not own: the feature screens by role, the side menu,
// the downloads, the sharing SDKs, the upgrade check and the extraction-rule update. The layers above the
// shell fill their entries in one registration function each, called by the executables' main and by the
// test fixtures before launch; an entry left empty makes the shell fall back to a plain screen or skip the
// step.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class QVRootMenuItemContentType : std::int64_t;
class UIViewController;
class InterstitialNavigationController;
struct QVRootMenuItem;
struct QVUpgradeRequest_Item;
struct QVHistoryItem;
class QVGetBaseRequest;

// The side menu as the shell drives it.
class QVShellMenu {
  public:
    static constexpr long settingIndex = 100;
    static constexpr long userCenterIndex = 101;

    virtual ~QVShellMenu() = default;
    virtual std::shared_ptr<UIViewController> viewController() = 0;
    virtual std::shared_ptr<QVRootMenuItem> rootMenuItemAt(long index) const = 0;
    virtual long indexForContentType(QVRootMenuItemContentType type) const = 0;
    virtual long currentItemIndex() const = 0;
    virtual void setCurrentItemIndex(long index) = 0;
    // Called with the index the user chose; settingIndex and userCenterIndex stand for the footer buttons.
    virtual std::function<void(long)> takeSelectionHandler() = 0;
    virtual void setSelectionHandler(std::function<void(long)> handler) = 0;
    virtual void reloadData() = 0;
};

// What a link "tovik://...?type=&id=&cid=" asks to open.
struct QVDeepLink {
    std::string type;
    std::string id;
    long long cid = 0;
};

struct QVShellRegistry {
    using ScreenPtr = std::shared_ptr<UIViewController>;

    static QVShellRegistry& shared();

    // Screens by role.
    std::function<ScreenPtr()> startScreen;
    std::function<std::shared_ptr<QVShellMenu>()> menu;
    // A new page for a menu entry; empty for entries that open a plain page.
    std::function<ScreenPtr(const QVRootMenuItem& item)> menuPage;
    // Whether a cached page is the one an entry opens.
    std::function<bool(const ScreenPtr& page, const QVRootMenuItem& item)> pageShowsItem;
    // The feed pages, in display order, of a channel page that pages several feeds; nothing for any other
    // page. The container's left-edge drag goes on the first of them.
    std::function<std::optional<std::vector<ScreenPtr>>(const ScreenPtr& page)> pagedFeedPages;
    // Whether a player screen has its screen lock on (the shell turns with the device only while it is off).
    std::function<bool(const ScreenPtr& player)> playerScreenLocked;
    std::function<ScreenPtr()> settingsScreen;
    std::function<ScreenPtr()> userInfoScreen;
    std::function<ScreenPtr()> downloadsScreen;
    // The page a link opens; empty for a link of no known type.
    std::function<ScreenPtr(const QVDeepLink& link)> deepLinkScreen;
    // Login: the navigation shown for commands that need a user, the first login screen, and how to learn
    // that a login screen finished.
    std::function<std::shared_ptr<InterstitialNavigationController>(const ScreenPtr& root)> loginNavigation;
    std::function<ScreenPtr()> initialLoginScreen;
    std::function<void(const ScreenPtr& screen, std::function<void(bool success)>)> onLoginFinished;
    // Tells the screen a login is about to open over that it should keep its orientation when the login
    // goes away (only the player screen cares).
    std::function<void(const ScreenPtr& screen)> loginOpensOver;

    // Sharing and login SDKs: registration at launch and the callbacks other apps send by URL.
    std::function<void()> registerSDKs;
    std::function<void(const std::string& url)> handleSDKURL;

    // Downloads.
    std::function<void()> loadDownloads;
    std::function<void()> cancelDownloads;
    std::function<void(bool autoPause)> stopDownloads;
    std::function<void()> resumeAutoPausedDownloads;
    std::function<bool()> hasAutoPausedDownload;
    std::function<void()> allowCellularDownloads;

    // The analytics tracker, made early at launch.
    std::function<void()> startTracker;
    // Sends the start-up environment report; the request is held until the next one replaces it.
    std::function<std::shared_ptr<QVGetBaseRequest>()> startReport;
    // The message checker's look for news; it posts "haveNewsNotification" when there is some.
    std::function<void()> updateRedDot;

    // Search: the keeper's keyword list, the search page and voice search on it.
    std::function<std::vector<std::string>()> searchHistoryKeywords;
    std::function<void()> showSearchPage;
    std::function<void()> showVoiceSearch;

    // Play history: the list page and whether a page is it, the upload of the local records not yet on the
    // server, and the reload of the server's list.
    std::function<ScreenPtr()> historyScreen;
    std::function<bool(const ScreenPtr& page)> isHistoryScreen;
    std::function<void(const std::vector<std::shared_ptr<QVHistoryItem>>& records)> uploadHistory;
    std::function<void()> refreshHistory;
    // Empties the favourites list (at logout).
    std::function<void()> clearFavorites;

    // Statistics: whether the side menu shows, the page to report on return from the background, the start
    // of a page view and one statistics item (type, and whether it goes to the tracker).
    std::function<bool()> statSideBarAppear;
    std::function<std::string()> statPageFromBackground;
    std::function<void(const std::string& page, const std::string& reid, const std::string& acode)>
        pageviewStart;
    std::function<void(const std::map<std::string, std::string>& params, int type, bool toTracker)> sendStat;

    // Starts the upgrade check; the returned object keeps it alive. The reply is empty on failure.
    std::function<std::shared_ptr<void>(std::function<void(std::shared_ptr<QVUpgradeRequest_Item>)>)>
        checkUpgrade;
    // The start-picture controller, handed every upgrade reply.
    std::function<void(const QVUpgradeRequest_Item& reply)> startPicture;
    // Fetches and stores the page-extraction rule; the returned request is kept until it answers.
    std::function<std::shared_ptr<void>()> updateJSParseRule;
};
