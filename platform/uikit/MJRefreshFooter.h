#pragma once
// The load-more footer: sits under the scroll view's content (the bottom inset grows by its height while
// it shows). Dragging (or flinging) the content until the footer is in view starts refreshing, as does an
// upward drag when the content is shorter than the scroll view. In the no-more-data state it only shows that
// state's title, with the spinner hidden, and ignores pulls until reset. A hidden footer takes no room and
// ignores pulls. Any downward move of the offset that brings the footer into view counts, whether a finger,
// a deceleration or code made it; the footer follows the content's size.

#include "platform/uikit/MJRefreshComponent.h"

class MJRefreshFooter : public MJRefreshComponent {
  public:
    MJRefreshFooter();
    static std::shared_ptr<MJRefreshFooter> footerWithRefreshingBlock(RefreshingHandler handler);
    std::string className() const override { return "MJRefreshFooter"; }

    void beginRefreshing() override;
    void endRefreshing() override;
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    void setHidden(bool hidden) override;

    static constexpr double kHeight = 44;

  protected:
    void panDidChange(UIPanGestureRecognizer& pan) override;
    void contentOffsetDidChange(UIScrollView& scrollView, const CGPoint& old, const CGPoint& now) override;
    void contentSizeDidChange(UIScrollView& scrollView) override;
    void didAttach(UIScrollView& scrollView) override;
    void willDetach(UIScrollView& scrollView) override;
    void stateDidChange(MJRefreshState previous) override;

  private:
    void takeRoom(UIScrollView& scrollView, bool take);
    void placeUnderContent(UIScrollView& scrollView);
    bool reachedFooter(const UIScrollView& scrollView) const;
    static bool hasShortContent(const UIScrollView& scrollView);

    bool hasRoom_ = false;
};
