#pragma once
// The side menu's header: the user's avatar (tag 100), name (tag 101) and the settings button (tag 102),
// laid out by the interface file "UserSettingView" and filled by the menu.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionReusableView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class UserSettingView : public UICollectionReusableView {
  public:
    using UICollectionReusableView::UICollectionReusableView;
    std::string className() const override { return "UserSettingView"; }

    std::weak_ptr<UIImageView> userImageView;
    std::weak_ptr<UILabel> userNameLabel;
    std::weak_ptr<UIButton> settingButton;

    void awakeFromNib() override;
    static std::shared_ptr<UserSettingView> fromNib();
};
