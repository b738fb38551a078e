#pragma once
// The base of the pull-to-refresh header and the load-more footer: a strip attached to a scroll view (as
// its subview) that follows the user's drags through the scroll view's pan recognizer and every move of
// its content offset (by a finger, a deceleration or code) and size by observing them, goes through its
// states and calls its refreshing handler when a pull passes the threshold. A status label shows the
// title set for the current state; a spinner turns while refreshing.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"

enum class MJRefreshState { Idle, Pulling, Refreshing, NoMoreData };

class MJRefreshComponent : public UIView {
  public:
    // Called with the component when it starts refreshing.
    using RefreshingHandler = std::function<void(MJRefreshComponent& component)>;

    explicit MJRefreshComponent(double height);
    std::string className() const override { return "MJRefreshComponent"; }
    std::string debugText() const override { return stateLabel_->text(); }

    RefreshingHandler refreshingHandler;

    // Adds the component to `scrollView` (as adding it as a subview does); it follows the width.
    void attachToScrollView(const std::shared_ptr<UIScrollView>& scrollView);
    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }

    MJRefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == MJRefreshState::Refreshing; }
    // Starts refreshing as if pulled: shows the component and calls the handler.
    virtual void beginRefreshing() = 0;
    virtual void endRefreshing() = 0;

    void setTitle(const std::string& title, MJRefreshState state);
    const UILabelPtr& stateLabel() const { return stateLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& loadingView() const { return loadingView_; }

    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;
    void layoutSubviews() override;

  protected:
    void setState(MJRefreshState state);
    void callHandler();
    // Hears the scroll view's pan at every step (after the scroll view moved its content).
    virtual void panDidChange(UIPanGestureRecognizer& pan) = 0;
    // Hears every setting of the scroll view's content offset and content size.
    virtual void contentOffsetDidChange(UIScrollView& scrollView, const CGPoint& old, const CGPoint& now) {
        (void)scrollView;
        (void)old;
        (void)now;
    }
    virtual void contentSizeDidChange(UIScrollView& scrollView) { (void)scrollView; }
    // Attached to (or taken from) a scroll view: add (remove) the insets the component needs.
    virtual void didAttach(UIScrollView& scrollView) { (void)scrollView; }
    virtual void willDetach(UIScrollView& scrollView) { (void)scrollView; }
    // Called on every state change, after the label and spinner were updated.
    virtual void stateDidChange(MJRefreshState previous) { (void)previous; }

  private:
    std::weak_ptr<UIScrollView> scrollView_;
    MJRefreshState state_ = MJRefreshState::Idle;
    std::map<MJRefreshState, std::string> titles_;
    UILabelPtr stateLabel_;
    std::shared_ptr<UIActivityIndicatorView> loadingView_;
};
