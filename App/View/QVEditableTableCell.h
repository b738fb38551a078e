#pragma once
// The row of the date-grouped history and favourites list: poster, title, category badge, three short
// texts, a watched-progress bar and a check box that slides in when the list enters edit mode. Its views
// come from the interface file "QVEditableTableCell" (built in code), which connects the outlets below.

#include <memory>

#include "App/View/QVEditableItemType.h"
#include "App/View/QVFavorCategoryView.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UITableViewCell.h"

class QVEditableTableCell : public UITableViewCell {
  public:
    static constexpr const char* kNibName = "QVEditableTableCell";
    static constexpr double kNormalImageX = 10;
    static constexpr double kEditingImageX = 33;
    static constexpr double kSwitchDuration = 0.3;
    static constexpr const char* kPlaceholderImageName = "default_small";

    using UITableViewCell::UITableViewCell;
    std::string className() const override;

    // A cell from the interface file, outlets connected.
    static std::shared_ptr<QVEditableTableCell> fromNib(UINibOwner* owner = nullptr);

    // Outlets; one the file did not connect is skipped by the operations that would use it.
    std::weak_ptr<NSLayoutConstraint> imageXConstraint;
    std::weak_ptr<NSLayoutConstraint> titleHeightConstraint;
    std::weak_ptr<UIImageView> posterImageView;
    std::weak_ptr<QVFavorCategoryView> categoryView;
    std::weak_ptr<UILabel> titleLabel;
    std::weak_ptr<UILabel> leftTextLabel;
    std::weak_ptr<UILabel> descriptionLabel;
    std::weak_ptr<UILabel> rightTextLabel;
    std::weak_ptr<UIProgressView> progressView;
    std::weak_ptr<UIButton> selectButton;

    // Edit mode makes room for the check box; leaving it clears the check mark.
    void switchEditing(bool editing, bool animated);
    void showItem(const QVEditableItemType& item);
    void prepareForReuse() override;
};

using QVEditableTableCellPtr = std::shared_ptr<QVEditableTableCell>;
