#pragma once
// The row of the profile page: a title, a value with a disclosure arrow, the head picture, or the centred
// logout text. The cell builds every subview once; the page picks the row kind and shows or hides them.

#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class UIButton;
class UIImageView;
class UILabel;

class QVUserinfoCell : public UITableViewCell {
  public:
    enum class CellState { Normal, UserHeader, PhoneNumber, EditAge, Logout };

    QVUserinfoCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVUserinfoCell"; }

    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UILabel> contentLabel;
    std::shared_ptr<UIImageView> nextImageView;
    std::shared_ptr<UIButton> userHeaderButton;
    std::shared_ptr<UILabel> logoutLabel;
    // Only stored: the page shows and hides the subviews itself.
    CellState state = CellState::Normal;
};
