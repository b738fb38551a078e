#pragma once
// The views the history and the favourites show while they hold nothing (the history's with a login button
// while nobody is logged in). Their edit bar is QVEditBar.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

// A picture 270 x 377 centred in the view, with a title and a subtitle on it.
class QVListEmptyView : public UIView {
  public:
    using UIView::UIView;
    UIImageViewPtr imageView;
    UILabelPtr titleLabel;
    UILabelPtr subtitleLabel;

  protected:
    void build(const char* picture, const char* title, const char* subtitle);
};

class QVFavorEmptyView : public QVListEmptyView {
  public:
    static std::shared_ptr<QVFavorEmptyView> create(CGRect frame);
    using QVListEmptyView::QVListEmptyView;
    std::string className() const override { return "QVFavorEmptyView"; }
};

class QVHistoryEmptyView : public QVListEmptyView {
  public:
    static constexpr const char* kLoggedInText = "我们在推荐页给您推荐了很多好看的视频";
    static constexpr const char* kLoggedOutText = "登录之后，即可获取所有播放记录";

    // Styled for the stored user: the login button only while nobody with a token is logged in.
    static std::shared_ptr<QVHistoryEmptyView> create(CGRect frame);
    using QVListEmptyView::QVListEmptyView;
    std::string className() const override { return "QVHistoryEmptyView"; }

    UIButtonPtr loginButton;

    void setStyle(bool loggedIn);
    // Presents the login screen from the key window's root.
    void loginAction();
};
