#pragma once
// A row of the pop-up menu with an arrow: an optional icon, a title and a separator line at the bottom,
// laid out by the interface file "QVMenuItemCell" (the title follows the icon, so an icon width of 0 moves
// the title to the left edge). The pop-up menu fills the rows.

#include <memory>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITableViewCell.h"

class QVMenuItemCell : public UITableViewCell, public UINibOwner {
  public:
    using UITableViewCell::UITableViewCell;
    std::string className() const override { return "QVMenuItemCell"; }

    std::weak_ptr<UIView> lineView;
    std::weak_ptr<UIImageView> iconImageView;
    std::weak_ptr<NSLayoutConstraint> iconWidthConstraint;
    std::weak_ptr<UILabel> itemTitleLabel;

    // Width of the icon and colour of the title as the interface file lays them out.
    static constexpr double kIconWidth = 20;
    static UIColorPtr ownTitleColor();

    void setOutlet(const std::string& name, const UIViewPtr& view) override;
    // A reused row starts again as the interface file made it, so nothing of its last row shows through
    // (a hidden line, a removed icon, a highlighted title).
    void prepareForReuse() override;
    // A row made from the interface file, with all four outlets connected.
    static std::shared_ptr<QVMenuItemCell> fromNib();
};
