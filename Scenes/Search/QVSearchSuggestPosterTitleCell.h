#pragma once
// A suggestion row with a poster beside a two-line title, white on a dark clear background. The suggestion
// list does not use it; pressing it lights the title, and a completed tap closes the search page.

#include <memory>
#include <string>

#include "Scenes/Search/QVSearchSuggestRequest.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVSearchSuggestPosterTitleCell : public UITableViewCell {
  public:
    static constexpr double kTitleAlpha = 0.7;

    static std::shared_ptr<QVSearchSuggestPosterTitleCell> create(const std::string& reuseIdentifier);
    explicit QVSearchSuggestPosterTitleCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSearchSuggestPosterTitleCell"; }

    UIButtonPtr bgButton;
    UIImageViewPtr posterImageView;
    UILabelPtr titleLabel;
    UIViewPtr seperatorView;
    std::shared_ptr<QVSearchSuggestItem> dataItem;

    void touchDownAction();
    void touchUpOutsideAction();
    void touchUpInsideAction();

  private:
    void build();
};
