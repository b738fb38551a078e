#pragma once
// The panel the search page shows while no search is showing: the history block over the hot-words block,
// rebuilt whenever its hot-list request ends (each new panel asks afresh). A tapped keyword is reported
// with its position and searched; the history block's button empties the history in memory.

#include <memory>
#include <string>
#include <vector>

#include "Scenes/Search/QVHistoryView.h"
#include "Scenes/Search/QVSearchHotModel.h"
#include "Scenes/Search/QVSearchResultView.h"

class QVSearchHistoryView : public UIView,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public QVHistoryViewDelegate {
  public:
    static std::shared_ptr<QVSearchHistoryView> create(const CGRect& frame);
    explicit QVSearchHistoryView(const CGRect& frame);
    std::string className() const override { return "QVSearchHistoryView"; }

    std::shared_ptr<QVNoFloatingHeaderTableView> tableView;
    std::shared_ptr<QVSearchHotListRequest> hotRequest;
    std::vector<std::shared_ptr<QVHistoryView>> cellViewArray;
    std::vector<float> cellHeightArray;

    // Records "FromHistory" as the last search entry and lays a new panel over the view.
    static void showInView(const std::shared_ptr<UIView>& view);
    static void hideForView();

    void refresh();
    void getHotList();
    void clearHistory() override;
    void searchKeyWord(const std::string& keyword, bool isfromHistory) override;
    void statQuery(const std::string& keyword, long index, const std::string& inputType);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;

  private:
    void build();
};
