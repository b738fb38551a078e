#pragma once
// The bar over the message list in edit mode: "全选"/"取消全选" and "删除". It flips its own select-all
// state on a tap and reports both taps to its owner, who decides what is selected and sets the two flags.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

class UserMsgEditBar : public UIView {
  public:
    // Builds the buttons from the frame's size once; they do not follow later size changes.
    static std::shared_ptr<UserMsgEditBar> make(CGRect frame);
    explicit UserMsgEditBar(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "UserMsgEditBar"; }

    std::shared_ptr<UIButton> selectAllButton;
    std::shared_ptr<UIButton> deleteButton;
    UIViewPtr seperatorView;
    std::function<void()> selectAllHandler;
    std::function<void()> deleteHandler;

    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool value);
    bool allSelected() const { return allSelected_; }
    void setAllSelected(bool value);

    void selectAllAction();
    void deleteAction();

  private:
    void buildSubviews();
    bool canDelete_ = false;
    bool allSelected_ = false;
};
