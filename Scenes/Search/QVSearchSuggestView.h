#pragma once
// The suggestion list over the search page's content area: one row per suggestion of the shared suggestion
// model, its matched characters in red. The list keeps no state of its own; a shown list is only reloaded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Search/QVSearchSuggestRequest.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class QVSearchSuggestView;

std::weak_ptr<QVSearchSuggestView>& currentSuggestView();

class QVSearchSuggestTitleCell : public UITableViewCell {
  public:
    static std::shared_ptr<QVSearchSuggestTitleCell> create(const std::string& reuseIdentifier);
    explicit QVSearchSuggestTitleCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchSuggestTitleCell"; }

    UIButtonPtr bgButton;
    UILabelPtr titleLabel;
    UIViewPtr seperatorView;
    std::optional<NSAttributedString> storedAttString;
    std::shared_ptr<QVSearchSuggestItem> dataItem;

    void reReadTitleLabel();
    // Choosing the suggestion: both its shown title and its keyword go into the history, the title is
    // reported with the row, and the keyword is searched.
    void touchUpInsideAction();
    void statQuery(const std::string& text, std::int64_t index);

  private:
    void build();
};

class QVSearchSuggestView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static std::shared_ptr<QVSearchSuggestView> create(const CGRect& frame = CGRectZero);
    explicit QVSearchSuggestView(const CGRect& frame);
    std::string className() const override { return "QVSearchSuggestView"; }

    std::shared_ptr<UITableView> tableView;

    // Both queue their step on the main queue.
    static void showInView(const std::shared_ptr<UIView>& view);
    static void hideForView();
    // The steps themselves: reload the shown list or lay a new one over the view; take the list away.
    static void showStep(const std::shared_ptr<UIView>& view);
    static void hideStep();

    void refresh();

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;

  private:
    void build();
};
