#pragma once
// The section header of the date-grouped editable list: a date in small grey text with a one-point
// separator along the bottom edge. Its layout is built in code.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVDateHeaderView : public UITableViewHeaderFooterView {
  public:
    explicit QVDateHeaderView(std::string reuseIdentifier = {});
    std::string className() const override;

    UILabelPtr dateLabel;
    UIViewPtr seperatorView;

    const std::optional<std::string>& date() const { return date_; }
    // Shows the date; none clears the label.
    void setDate(std::optional<std::string> date);

  private:
    std::optional<std::string> date_;
};

using QVDateHeaderViewPtr = std::shared_ptr<QVDateHeaderView>;
