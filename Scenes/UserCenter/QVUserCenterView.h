#pragma once
// A user header for the top of a side menu: the head picture in a round frame with the name beside it,
// a settings button, and a row of "缓存", "收藏" and "动态" (with a red dot) buttons. It opens nothing
// itself: each tap goes to its delegate. On "logout" it falls back to the logged-out picture and "未登录".

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIView.h"

class QVBadgeButton;
class QVUserCenterView;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;

class QVUserCenterViewDelegate {
  public:
    virtual ~QVUserCenterViewDelegate() = default;
    virtual void userCenterViewDidTouchDownload(QVUserCenterView& view) = 0;
    virtual void userCenterViewDidTouchFavor(QVUserCenterView& view) = 0;
    virtual void userCenterViewDidTouchDynamic(QVUserCenterView& view) = 0;
    virtual void userCenterViewDidTouchSetting(QVUserCenterView& view) = 0;
};

class QVUserCenterView : public UIView {
  public:
    // Builds the header and starts observing "logout".
    static std::shared_ptr<QVUserCenterView> create(CGRect frame);
    explicit QVUserCenterView(CGRect frame) : UIView(frame) {}
    ~QVUserCenterView() override;
    std::string className() const override { return "QVUserCenterView"; }

    std::weak_ptr<QVUserCenterViewDelegate> delegate;
    const std::shared_ptr<UIImage>& userHeadImage() const { return userHeadImage_; }
    void setUserHeadImage(const std::shared_ptr<UIImage>& image);
    const std::optional<std::string>& userName() const { return userName_; }
    void setUserName(const std::optional<std::string>& name);

    std::shared_ptr<UIImageView> userHeadImageView;
    std::shared_ptr<UILabel> userNameField;
    std::shared_ptr<UIButton> settingButton;
    std::shared_ptr<QVBadgeButton> downloadButton;
    std::shared_ptr<QVBadgeButton> favorButton;
    std::shared_ptr<QVBadgeButton> dynamicButton;
    std::shared_ptr<UIButton> userHeadButton;

    void logout();
    void buttonTouched(UIView& sender);

  private:
    void build();

    std::shared_ptr<UIImage> userHeadImage_;
    std::optional<std::string> userName_;
    NotificationCenter::Token logoutToken_ = 0;
};
