#pragma once
// The search result list under the search bar: one keyword's results page by page behind a load-more
// footer, recommendations under a "nothing found" header when the first page is empty, and the network
// error view with a retry when the first page fails. Every search of the page starts at showInView.
// The rows and the page number are process-wide; only the list's latest request ever reaches them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Search/QVSearchResultRequest.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class Error;
class QVFeedRequest;

// A table whose section headers scroll away with the rows.
class QVNoFloatingHeaderTableView : public UITableView {
  public:
    using UITableView::UITableView;
    std::string className() const override { return "QVNoFloatingHeaderTableView"; }
    bool allowsHeaderViewsToFloat() const override { return false; }
};

// The list's process-wide state: the rows shown, the next page to ask for, whether the rows are search
// results (not recommendations) and the requests in flight.
struct QVSearchResultState {
    std::shared_ptr<QVSearchResultModel> searchResultModel = std::make_shared<QVSearchResultModel>();
    std::int64_t searchPageNumber = 1;
    bool searchHasResult = true;
    std::shared_ptr<QVSearchResultRequest> currentSearchRequest;
    std::shared_ptr<QVFeedRequest> currentRecommendRequest;

    static QVSearchResultState& shared();
};

class QVSearchResultView : public UIView,
                           public UITableViewDataSource,
                           public UITableViewDelegate,
                           public UIGestureRecognizerDelegate {
  public:
    static constexpr const char* kPageSize = "10";
    static constexpr std::size_t kPageItems = 10;
    static constexpr const char* kHasResultNotification = "has_result";
    static constexpr const char* kPageIdResult = "00S002007";
    static constexpr const char* kPageIdNoResult = "00S002007_1";

    static std::shared_ptr<QVSearchResultView> create(const CGRect& frame);
    explicit QVSearchResultView(const CGRect& frame);
    ~QVSearchResultView() override;
    std::string className() const override { return "QVSearchResultView"; }

    std::shared_ptr<QVNoFloatingHeaderTableView> tableView;
    std::shared_ptr<MJRefreshFooter> footerView;
    QVNetworkErrorViewPtr netErrorView;
    std::optional<double> lastOffsetY = 0;
    bool isExpanded = false;
    std::shared_ptr<UIPanGestureRecognizer> panGesture;

    // Starts a new search for the keyword from page 1; the list appears in the container when it answers.
    static void showInView(const std::shared_ptr<UIView>& container, const std::string& keyword);
    static void hideForView();
    // The list currentSearchResultView refers to, if it is one.
    static std::shared_ptr<QVSearchResultView> current();

    void refresh();
    void loadMorePage();
    void getRecommendVideos();
    void dealWithNetError(const std::shared_ptr<UIView>& container, const std::string& keyword,
                          const std::shared_ptr<Error>& error);
    void removeNetErrorView();
    void addFooterIfNeeded();
    // Asks the search service again for the bar's keyword at the page number now due, and puts that page
    // in place of the rows; with no rows left the list turns to recommendations.
    void refreshNetwork();
    void handlePan(UIPanGestureRecognizer& pan);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                        UIGestureRecognizer& other) override;

  private:
    void build();
    static void firstPageReply(const std::shared_ptr<UIView>& container, const std::string& keyword,
                               const std::any& model, const std::shared_ptr<Error>& error);
    void loadMoreReply(const std::any& model, const std::shared_ptr<Error>& error);
    void refreshNetworkReply(const std::any& model, const std::shared_ptr<Error>& error);
    void layoutBars(bool expanded);
};
