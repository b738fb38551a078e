#pragma once
// A section header for suggestion lists on a dark background: clear, with a faint white line along its
// bottom. The suggestion list of the search page has no sections headed by it.

#include <memory>
#include <string>

#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVSearchSuggestHeaderView : public UITableViewHeaderFooterView {
  public:
    static std::shared_ptr<QVSearchSuggestHeaderView> create(const std::string& reuseIdentifier);
    explicit QVSearchSuggestHeaderView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchSuggestHeaderView"; }

    UIViewPtr seperatorView;

    // Adds the faint line along the foot of `content`, as every suggestion row and header has it.
    static UIViewPtr addSeparator(const UIViewPtr& content);

  private:
    void build();
};
