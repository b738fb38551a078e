#pragma once
// One home feed page: the card list of a channel's recommendations (subCategoryType 1, /tovik/rec) or of
// one sub-category (/tovik/filter, page by page). It refreshes on pull-down with a banner counting the new
// cards and a marker row where the previous refresh began, pages on pull-up, prefetches the next page
// near the end of the list and covers itself with the network error view when a first load fails.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerPreviewing.h"

struct QVFeedItem;
struct QVFeedResponse;
class QVFeedRequest;
class QVDislikeRequest;
class FliterResultAPI;
class QVNetworkErrorView;
class MJRefreshHeader;
class MJRefreshFooter;
class Error;
class UIControl;

class QVFallsViewController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public QVShareContainerViewDelegate,
                              public QVShareDelegate,
                              public UIViewControllerPreviewingDelegate {
  public:
    static constexpr const char* kMarkerTitle = "上一次刷新位置";
    static constexpr const char* kRecommendArea = "rec_0703";
    static constexpr const char* kRefPageId = "00S002001";

    QVFallsViewController();
    std::string className() const override { return "QVFallsViewController"; }

    std::int64_t channelId = 0;
    std::int64_t subCategoryType = 1;
    std::int64_t subCategoryId = 1;
    bool isInContainorVC = false;
    std::int64_t pn = 1;
    std::shared_ptr<QVFeedResponse> feedModel;
    std::vector<std::shared_ptr<QVFeedItem>> LoadMoreItems;
    bool isFirstAppear = false;
    bool isDeleCellPreRequest = false;
    // Whether the next appearance reports the exposure list: not the first one after view load.
    bool isRecommendUpload = true;
    std::string areaKey = kRecommendArea;
    std::shared_ptr<QVFeedRequest> feedRequest;
    std::shared_ptr<FliterResultAPI> fliterResRequst;
    std::shared_ptr<QVDislikeRequest> dislikeRequest;
    std::shared_ptr<MJRefreshHeader> header;
    std::shared_ptr<MJRefreshFooter> footer;
    std::shared_ptr<QVNetworkErrorView> netErrorView;
    std::shared_ptr<UITableView> tableView;
    std::optional<NSIndexPath> selectedIndexPath;
    // The card being shared, read when the user picks a platform on the sheet.
    std::shared_ptr<QVFeedItem> shareFeed;
    std::shared_ptr<QVShareContainerView> shareView;
    // Whether the table is registered for pressure previews (once at most).
    bool registedPreview = false;
    std::shared_ptr<UIViewControllerPreviewing> previewingContext;

    void viewWillDisappear(bool animated) override;
    void viewWillAppear(bool animated) override;
    void viewDidLoad() override;

    // Sets the favourite mark of every item from the local store; reload posts a table reload.
    void setupFeedItems(bool reload);
    void startReq(bool more);
    void startRecommendRequest(bool more);
    void requestFliterRes(bool more);
    void finishAction(bool more, const std::shared_ptr<QVFeedResponse>& response,
                      const std::shared_ptr<Error>& error);
    void autoLoadMoreRequest();
    void loadMoreRecomndRequest();
    void loadMoreFilterRequest();
    // Called for every row about to be shown: starts the prefetch at n - 6 and shows it at n - 2.
    void preReload(const NSIndexPath& indexPath);
    void dealWithNetError(const std::shared_ptr<Error>& error);
    void showPromptToast(const std::string& text);
    void resetTableViewRefreshHeader(bool footerFlag);

    // Card buttons, for the card of `selectedIndexPath`. Favour adds the card to the user's favourites or
    // removes it (asking for a login first); share reports the share and opens the share sheet.
    void favorButtonAction(UIControl& button);
    void shareButtonAction(UIControl& button);
    // Share sheet and share outcome.
    void chooseSharePlatform(int shareType) override;
    void shareCompleteWithResult(bool success) override;
    void appNotInstalledForShareType(int shareType) override;
    void appNotSupportedForShareType(int shareType) override;

    // A firm press on an album or video card previews the album; pressing on opens the player with the same
    // play request.
    std::shared_ptr<UIViewController> previewingContextViewControllerForLocation(
        UIViewControllerPreviewing& context, const CGPoint& location) override;
    void previewingContextCommitViewController(UIViewControllerPreviewing& context,
                                               const std::shared_ptr<UIViewController>& controller) override;
    void traitCollectionDidChange(const UITraitCollectionPtr& previousTraitCollection) override;

    // The section of the first card of `albumID`, or -1.
    long findItemIndex(const std::string& albumID);
    // Opens the dislike pop-up at the card's button; confirming it deletes the card.
    void addDislikePopupView(UIControl& button, const std::string& albumID);
    // Removes the card, tells the server and loads more cards when the list runs short.
    void deleteDataButtonAction(const std::string& albumID);
    void dislikeStartRequest(const QVFeedItem& card);

    // The statistics page id of a channel's feed ("-" for a channel without one).
    static std::string pageIdForChannel(std::int64_t channelId);
    // The appearance report: the start-up records once per launch, then (unless the side menu is open) the
    // due exposure list and the page view.
    void statUpload();
    // The exposure record of `items` for this page: page id, and the album ids, category ids and first
    // video ids of the items, each list joined by ","; clears the pull flag. Nothing goes out for no items.
    void uploadRecommendItems(std::vector<std::shared_ptr<QVFeedItem>> items);
    void pageClickUpload(std::int64_t rank, const std::string& bucket, const std::string& cid,
                         const std::string& aid, const std::string& vid);

    // The description cut to `width` points (system font 11), with "..." when it had to be cut.
    static std::string omitWithContent(const std::string& text, double width);
    static bool isMarker(const QVFeedItem& item);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForFooterInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForFooterInSection(UITableView& tableView, long section) override;
    void willDisplayCell(UITableView& tableView, UITableViewCell& cell,
                         const NSIndexPath& indexPath) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
    // Opens the card: the player screen while the native player is switched on, else the first video's web
    // page; the marker row reloads.
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    std::weak_ptr<QVFallsViewController> weakSelf();
    std::vector<std::shared_ptr<QVFeedItem>>& list();
    void handleRecommendReply(bool more, const std::shared_ptr<QVFeedResponse>& reply,
                              const std::shared_ptr<Error>& error);
    void handleRecommendPrefetch(const std::shared_ptr<QVFeedResponse>& reply,
                                 const std::shared_ptr<Error>& error);
    void handleFilterPrefetch(const std::shared_ptr<QVFeedResponse>& reply,
                              const std::shared_ptr<Error>& error);
    void appendLoadMoreItems(bool postInsert);
    void removeMarker();
    void loadFirstPageWithProgress();
    void showProgress();
    void hideProgress();
    void postReload();
    void onCardButton(UIControl& button, int kind, const std::string& albumID);
    // Adds the card to the favourites; the answer sets the button and the local favourite ids.
    void addFavour(const std::shared_ptr<UIControl>& button, const std::shared_ptr<QVFeedItem>& card);
    std::shared_ptr<QVFeedItem> selectedCard();
    // Registers the table for pressure previews when the device senses pressure and it is not yet done.
    void registerPreviewIfSupported();
    // The card's first video as a web page, written to the play history.
    void openWebPage(const QVFeedItem& card);
    // At the end of a scroll the visible recommendation cards not yet reported are reported.
    void uploadVisibleCards();
};
