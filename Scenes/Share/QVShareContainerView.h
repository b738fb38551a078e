#pragma once
// The share sheet: a row of share platforms slid in over a page. Touching an item tells the item model's
// delegate which platform was chosen (1 WeChat chat, 2 Weibo, 3 QQ, 4 QQ zone, 5 WeChat Moments, 6 SMS,
// 7 copy link).

#include <memory>

#include "platform/uikit/UIView.h"

class QVShareContentModelDelegate {
  public:
    virtual ~QVShareContentModelDelegate() = default;
    virtual void chooseSharePlatform(int shareType) = 0;
};

// The sheet's items; passes the touched one on to its delegate.
class QVShareContentModel {
  public:
    std::weak_ptr<QVShareContentModelDelegate> delegate;
};

class QVShareContainerView : public UIView {
  public:
    using UIView::UIView;
    std::string className() const override { return "QVShareContainerView"; }

    std::weak_ptr<QVShareContentModelDelegate> delegate;
    std::shared_ptr<QVShareContentModel> collDataDelegate = std::make_shared<QVShareContentModel>();

    // Shows the sheet over `view` (the animated flag is not used).
    void shareShow(const UIViewPtr& view, bool animated);
    bool isShown() const { return superview() != nullptr; }
    // A touch on the item of `shareType`: the sheet goes away and the choice goes to the item model's
    // delegate.
    void chooseItem(int shareType);
};
