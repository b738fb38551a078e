/*
 * Starts loading more from two sources of input: offset changes when the content overflows the
 * view, and the end of a pan when it does not. hasShortContent sends each case to just one of
 * them, and both end in beginRefreshing, which runs the handler only from Idle. The room under the
 * content is tracked separately in hasRoom_, which attaching, detaching and hiding all go through.
 */
#include "platform/uikit/MJRefreshFooter.h"

MJRefreshFooter::MJRefreshFooter() : MJRefreshComponent(kHeight) {}

std::shared_ptr<MJRefreshFooter> MJRefreshFooter::footerWithRefreshingBlock(RefreshingHandler handler) {
    auto footer = std::make_shared<MJRefreshFooter>();
    footer->refreshingHandler = std::move(handler);
    return footer;
}

// The inset is changed by a difference, not set, so hasRoom_ has to swallow repeated calls or the
// height would be added or removed twice. A bottom inset of 10 becomes 54 and later 10 again, and
// changes others make to it in between are kept.
void MJRefreshFooter::takeRoom(UIScrollView& scrollView, bool take) {
    if (take == hasRoom_) {
        return;
    }
    hasRoom_ = take;
    UIEdgeInsets inset = scrollView.contentInset();
    inset.bottom += take ? kHeight : -kHeight;
    scrollView.setContentInset(inset);
}

void MJRefreshFooter::placeUnderContent(UIScrollView& scrollView) {
    setFrame(CGRectMake(0, scrollView.contentSize().height, frame().size.width, kHeight));
}

void MJRefreshFooter::didAttach(UIScrollView& scrollView) {
    placeUnderContent(scrollView);
    takeRoom(scrollView, !isHidden());
}

void MJRefreshFooter::willDetach(UIScrollView& scrollView) {
    takeRoom(scrollView, false);
}

void MJRefreshFooter::setHidden(bool hidden) {
    MJRefreshComponent::setHidden(hidden);
    if (auto scrollView = this->scrollView()) {
        takeRoom(*scrollView, !hidden);
    }
}

// The bottom inset is left out, so the footer's own room cannot make short content count as long.
// With a top inset of 64 and a view 600 high, content of 536 is still short and 537 is not.
bool MJRefreshFooter::hasShortContent(const UIScrollView& scrollView) {
    return scrollView.contentInset().top + scrollView.contentSize().height <= scrollView.bounds().size.height;
}

void MJRefreshFooter::panDidChange(UIPanGestureRecognizer& pan) {
    auto scrollView = this->scrollView();
    if (!scrollView || isHidden() || state() != MJRefreshState::Idle || !hasShortContent(*scrollView)) {
        return;
    }
    // Nothing to scroll to: an upward drag asks for more.
    if (pan.state() == UIGestureRecognizerState::Ended && pan.translationInView(scrollView.get()).y < 0) {
        beginRefreshing();
    }
}

void MJRefreshFooter::contentOffsetDidChange(UIScrollView& scrollView, const CGPoint& old,
                                             const CGPoint& now) {
    if (isHidden() || state() != MJRefreshState::Idle || hasShortContent(scrollView) || now.y <= old.y) {
        return;
    }
    if (reachedFooter(scrollView)) {
        beginRefreshing();
    }
}

void MJRefreshFooter::contentSizeDidChange(UIScrollView& scrollView) {
    placeUnderContent(scrollView);
}

// The whole footer has come into view.
bool MJRefreshFooter::reachedFooter(const UIScrollView& scrollView) const {
    // With content 1000 high, a bottom inset of 44 and a view of 600, the offset must reach 1000 +
    // 44 - 600 = 444.
    double viewHeight = scrollView.bounds().size.height;
    return scrollView.contentOffset().y >=
           scrollView.contentSize().height + scrollView.contentInset().bottom - viewHeight;
}

void MJRefreshFooter::beginRefreshing() {
    if (state() != MJRefreshState::Idle || isHidden()) {
        return;
    }
    // The state changes before the handler runs, so a handler that calls endRefreshing at once
    // finds Refreshing and returns the footer to Idle.
    setState(MJRefreshState::Refreshing);
    callHandler();
}

void MJRefreshFooter::endRefreshing() {
    // NoMoreData is left as it is here; resetNoMoreData is what leads from it back to Idle.
    if (isRefreshing()) {
        setState(MJRefreshState::Idle);
    }
    if (auto scrollView = this->scrollView()) {
        placeUnderContent(*scrollView);
    }
}

void MJRefreshFooter::endRefreshingWithNoMoreData() {
    setState(MJRefreshState::NoMoreData);
}

void MJRefreshFooter::resetNoMoreData() {
    if (state() == MJRefreshState::NoMoreData) {
        setState(MJRefreshState::Idle);
    }
}

void MJRefreshFooter::stateDidChange(MJRefreshState previous) {
    (void)previous;
    loadingView()->setHidden(!isRefreshing());
}
