#pragma once
// The pull-to-refresh header: sits above the scroll view's content; pulling the content down past its
// height and letting go starts refreshing, which keeps the header in view (the top inset grows by its
// height) until endRefreshing. The arrow shows while idle or pulling. While a finger drags, every move of
// the offset (code moving it too) decides between idle and pulling; offsets set in code while nobody drags
// start nothing.

#include "platform/uikit/MJRefreshComponent.h"

class MJRefreshHeader : public MJRefreshComponent {
  public:
    MJRefreshHeader();
    static std::shared_ptr<MJRefreshHeader> headerWithRefreshingBlock(RefreshingHandler handler);
    std::string className() const override { return "MJRefreshHeader"; }

    void beginRefreshing() override;
    void endRefreshing() override;
    const std::shared_ptr<UIView>& arrowView() const { return arrowView_; }

    static constexpr double kHeight = 54;

  protected:
    void panDidChange(UIPanGestureRecognizer& pan) override;
    void contentOffsetDidChange(UIScrollView& scrollView, const CGPoint& old, const CGPoint& now) override;
    void didAttach(UIScrollView& scrollView) override;
    void willDetach(UIScrollView& scrollView) override;
    void stateDidChange(MJRefreshState previous) override;

  private:
    // Pulled past the header: the offset above the resting top is at least the header's height.
    bool pulledFar(const UIScrollView& scrollView) const;

    std::shared_ptr<UIView> arrowView_;
};
