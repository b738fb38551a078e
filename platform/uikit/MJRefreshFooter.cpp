#include "platform/uikit/MJRefreshFooter.h"

#include "platform/foundation/RunLoop.h"

namespace {
// Past the end of a deceleration, with a few animation frames to spare.
constexpr double kRestCheckDelay = UIScrollView::kDecelerationDuration + 0.1;
}  // namespace

MJRefreshFooter::MJRefreshFooter() : MJRefreshComponent(kHeight) {}

std::shared_ptr<MJRefreshFooter> MJRefreshFooter::footerWithRefreshingBlock(RefreshingHandler handler) {
    auto footer = std::make_shared<MJRefreshFooter>();
    footer->refreshingHandler = std::move(handler);
    return footer;
}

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

void MJRefreshFooter::panDidChange(UIPanGestureRecognizer& pan) {
    auto scrollView = this->scrollView();
    if (!scrollView || isHidden() || state() != MJRefreshState::Idle) {
        return;
    }
    placeUnderContent(*scrollView);
    UIEdgeInsets inset = scrollView->contentInset();
    double viewHeight = scrollView->bounds().size.height;
    double contentHeight = scrollView->contentSize().height;
    bool shortContent = inset.top + contentHeight <= viewHeight;
    if (shortContent) {
        // Nothing to scroll to: an upward drag asks for more.
        if (pan.state() == UIGestureRecognizerState::Ended && pan.translationInView(scrollView.get()).y < 0) {
            beginRefreshing();
        }
        return;
    }
    if (pan.state() != UIGestureRecognizerState::Changed && pan.state() != UIGestureRecognizerState::Ended) {
        return;
    }
    if (reachedFooter(*scrollView)) {
        beginRefreshing();
        return;
    }
    if (pan.state() == UIGestureRecognizerState::Ended) {
        // A fling may carry the content to the footer after the finger left: look again once it rests.
        std::weak_ptr<UIView> weak = weak_from_this();
        RunLoop::main().performAfter(kRestCheckDelay, [weak] {
            auto self = std::static_pointer_cast<MJRefreshFooter>(weak.lock());
            auto scrollView = self ? self->scrollView() : nullptr;
            if (scrollView && !self->isHidden() && self->state() == MJRefreshState::Idle &&
                self->reachedFooter(*scrollView)) {
                self->beginRefreshing();
            }
        });
    }
}

// The whole footer has come into view.
bool MJRefreshFooter::reachedFooter(const UIScrollView& scrollView) const {
    double viewHeight = scrollView.bounds().size.height;
    return scrollView.contentOffset().y >=
           scrollView.contentSize().height + scrollView.contentInset().bottom - viewHeight;
}

void MJRefreshFooter::beginRefreshing() {
    if (state() != MJRefreshState::Idle || isHidden()) {
        return;
    }
    setState(MJRefreshState::Refreshing);
    callHandler();
}

void MJRefreshFooter::endRefreshing() {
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
