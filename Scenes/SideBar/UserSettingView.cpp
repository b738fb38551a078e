/*
 * Builds the side menu's header in code under the nib name "UserSettingView" and hands it out
 * through fromNib. The builder tags the subviews and awakeFromNib finds them again by tag, so the
 * numbers in both places must agree.
 */
#include "Scenes/SideBar/UserSettingView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UINib.h"

namespace {

std::vector<UIViewPtr> buildUserSettingView(UINibOwner*) {
    auto header = std::make_shared<UserSettingView>(CGRect{0, 0, 255, 81});
    auto avatar = std::make_shared<UIImageView>(CGRect{20, 15, 50, 50});
    avatar->tag = 100;
    auto name = std::make_shared<UILabel>(CGRect{82, 31, 120, 19});
    name->tag = 101;
    auto settings = UIButton::buttonWithType(UIButtonType::Custom);
    settings->setFrame({205, 25, 30, 30});
    settings->tag = 102;
    // The file's own picture of the button; the menu adds the pressed one.
    settings->setImage(imageWithName("5-1 菜单头像区设置icon"), UIControlStateNormal);
    settings->accessibilityLabel = "设置";
    header->addSubview(avatar);
    header->addSubview(name);
    header->addSubview(settings);
    // Has to follow the addSubview calls: the tag lookup searches the header's subviews, and would
    // leave the weak pointers empty if it ran earlier.
    header->awakeFromNib();
    return {header};
}

UINibRegistration userSettingViewNib("UserSettingView", buildUserSettingView);

}  // namespace

void UserSettingView::awakeFromNib() {
    UICollectionReusableView::awakeFromNib();
    // These pointers do not own the views; the header's subview list does.
    userImageView = std::dynamic_pointer_cast<UIImageView>(viewWithTag(100));
    userNameLabel = std::dynamic_pointer_cast<UILabel>(viewWithTag(101));
    settingButton = std::dynamic_pointer_cast<UIButton>(viewWithTag(102));
}

std::shared_ptr<UserSettingView> UserSettingView::fromNib() {
    auto views = loadNibNamed("UserSettingView");
    return views.empty() ? nullptr : std::dynamic_pointer_cast<UserSettingView>(views.front());
}
