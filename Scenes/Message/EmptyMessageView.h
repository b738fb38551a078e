#pragma once
// What the message centre shows with nothing to list: a picture, "您暂时没有新消息" and, for a user who is
// not logged in, a detail tip with a login button whose tap goes to `loginHandler`.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class EmptyMessageView : public UIView {
  public:
    // Builds the view; the login part starts hidden whatever `showLogin` says, until `setShowLoginView`.
    static std::shared_ptr<EmptyMessageView> make(CGRect frame, bool showLogin);
    explicit EmptyMessageView(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "EmptyMessageView"; }

    const std::string sumTip = "您暂时没有新消息";
    const std::string detailTip = "登录后，可获取评论回复，点赞消息";
    UILabelPtr detailTipLabel = std::make_shared<UILabel>(CGRectZero);
    std::shared_ptr<UIButton> loginBtn;
    std::function<void()> loginHandler;

    bool showLoginView() const { return showLoginView_; }
    void setShowLoginView(bool show);
    void loginBtnAction();

  private:
    void build(bool showLogin);
    bool showLoginView_ = false;
};
