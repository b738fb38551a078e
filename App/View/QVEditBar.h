#pragma once
// The edit bar of the personal lists (history, favourites, messages): "全选"/"取消全选" and "删除" at the
// right end. It flips its own select-all state on a tap and reports both taps to its owner, who decides what
// is selected and sets the two flags.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

class QVEditBar : public UIView {
  public:
    // The bar laid out for the frame's size once; it is not laid out again when resized.
    static std::shared_ptr<QVEditBar> create(CGRect frame);
    using UIView::UIView;
    std::string className() const override { return "QVEditBar"; }

    UIButtonPtr selectAllButton;
    UIButtonPtr deleteButton;
    UIViewPtr seperatorView;
    std::function<void()> selectAllHandler;
    std::function<void()> deleteHandler;

    bool canDelete() const { return canDelete_; }
    // Enables the delete button exactly when set.
    void setCanDelete(bool canDelete);
    bool allSelected() const { return allSelected_; }
    // Shows "取消全选" when set, "全选" otherwise; no handler is called.
    void setAllSelected(bool allSelected);

    // The select-all button's action: flips it, enables delete exactly when it became selected, then
    // calls selectAllHandler.
    void selectAllAction();
    void deleteAction();

  private:
    void build();
    bool canDelete_ = false;
    bool allSelected_ = false;
};
