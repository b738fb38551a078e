#pragma once
// The decorations of the personal lists: the edit bar with "全选" / "取消全选" and "删除", and the views the
// history and the favourites show while they hold nothing (the history's with a login button while nobody
// is logged in).

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVHistoryMenuView : public UIView {
  public:
    // The bar laid out for the frame's size; it is not laid out again when resized.
    static std::shared_ptr<QVHistoryMenuView> create(CGRect frame);
    using UIView::UIView;
    std::string className() const override { return "QVHistoryMenuView"; }

    UIButtonPtr selectAllButton;
    UIButtonPtr deleteButton;
    UIViewPtr seperatorView;
    std::function<void()> selectAllHandler;
    std::function<void()> deleteHandler;

    bool canDelete() const { return canDelete_; }
    // Enables the delete button exactly when set.
    void setCanDelete(bool canDelete);
    bool allSelected() const { return allSelected_; }
    // Shows "取消全选" when set, "全选" otherwise.
    void setAllSelected(bool allSelected);

    void selectAllAction();
    void deleteAction();

  private:
    void build();
    bool canDelete_ = false;
    bool allSelected_ = false;
};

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
