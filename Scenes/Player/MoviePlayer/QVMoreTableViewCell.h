#pragma once
// A row of the movie player's more menu: an icon at the left and a title beside it.

#include "platform/uikit/UITableViewCell.h"

class UIImageView;
class UILabel;

class QVMoreTableViewCell : public UITableViewCell {
  public:
    explicit QVMoreTableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 const std::string& reuseIdentifier = {});
    std::string className() const override { return "QVMoreTableViewCell"; }

    double iconSize() const { return 44; }
    const UIImagePtr& icon() const { return icon_; }
    // Shows the image at once; none removes the icon's view.
    void setIcon(const UIImagePtr& icon);
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    std::shared_ptr<UILabel> titleLabel;

    void awakeFromNib() override;

  private:
    void setupCell();

    UIImagePtr icon_;
    std::shared_ptr<UIImageView> iconView_;
};
