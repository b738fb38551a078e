/*
 * Turns a drag on the scroll view into a refresh by moving between Idle, Pulling and Refreshing.
 * While a finger drags, offset changes choose between Idle and Pulling; the release shows up
 * either as the pan's end or as an offset change without a drag, and whichever comes first calls
 * beginRefreshing. The top inset grows when a refresh begins on an attached scroll view, and
 * endRefreshing and willDetach shrink it by the same amount.
 */
#include "platform/uikit/MJRefreshHeader.h"

MJRefreshHeader::MJRefreshHeader() : MJRefreshComponent(kHeight), arrowView_(std::make_shared<UIView>()) {}

std::shared_ptr<MJRefreshHeader> MJRefreshHeader::headerWithRefreshingBlock(RefreshingHandler handler) {
    auto header = std::make_shared<MJRefreshHeader>();
    header->refreshingHandler = std::move(handler);
    return header;
}

void MJRefreshHeader::didAttach(UIScrollView& scrollView) {
    (void)scrollView;
    // The negative y puts the header just above the content's origin, so it scrolls with the
    // content without taking room in it.
    setFrame(CGRectMake(0, -kHeight, frame().size.width, kHeight));
    if (!arrowView_->superview()) {
        arrowView_->setFrame(CGRectMake(0, (kHeight - 40) / 2, 15, 40));
        addSubview(arrowView_);
    }
}

void MJRefreshHeader::willDetach(UIScrollView& scrollView) {
    // Without this the scroll view would keep 54 extra points at its top after the header has
    // gone.
    if (isRefreshing()) {
        UIEdgeInsets inset = scrollView.contentInset();
        inset.top -= kHeight;
        scrollView.setContentInset(inset);
        setState(MJRefreshState::Idle);
    }
}

bool MJRefreshHeader::pulledFar(const UIScrollView& scrollView) const {
    // At rest the offset is minus the top inset. With an inset of 64, the pull counts once the
    // offset is at -64 - 54 = -118 or less.
    return scrollView.contentOffset().y <= -scrollView.contentInset().top - kHeight;
}

void MJRefreshHeader::contentOffsetDidChange(UIScrollView& scrollView, const CGPoint& old,
                                             const CGPoint& now) {
    (void)old;
    (void)now;
    if (isHidden() || isRefreshing()) {
        return;
    }
    if (scrollView.isDragging()) {
        setState(pulledFar(scrollView) ? MJRefreshState::Pulling : MJRefreshState::Idle);
    } else if (state() == MJRefreshState::Pulling) {
        // Let go past the header: the content starts back.
        beginRefreshing();
    }
}

void MJRefreshHeader::panDidChange(UIPanGestureRecognizer& pan) {
    if (isHidden() || isRefreshing()) {
        return;
    }
    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
        case UIGestureRecognizerState::Changed:
            break;
        case UIGestureRecognizerState::Ended:
            if (state() == MJRefreshState::Pulling) {
                beginRefreshing();
            }
            break;
        default:
            // A pan that is cancelled, for one, drops the pull instead of refreshing.
            setState(MJRefreshState::Idle);
            break;
    }
}

void MJRefreshHeader::beginRefreshing() {
    auto scrollView = this->scrollView();
    if (isRefreshing()) {
        return;
    }
    // The state changes first because the inset and offset changes below may report a new offset;
    // still in Pulling, that would begin a second refresh and add the inset twice.
    setState(MJRefreshState::Refreshing);
    if (scrollView) {
        UIEdgeInsets inset = scrollView->contentInset();
        inset.top += kHeight;
        scrollView->setContentInset(inset);
        scrollView->setContentOffset({scrollView->contentOffset().x, -inset.top}, true);
    }
    callHandler();
}

void MJRefreshHeader::endRefreshing() {
    if (!isRefreshing()) {
        return;
    }
    setState(MJRefreshState::Idle);
    if (auto scrollView = this->scrollView()) {
        UIEdgeInsets inset = scrollView->contentInset();
        inset.top -= kHeight;
        scrollView->setContentInset(inset);
        // Only an offset still above the new resting place is scrolled back. When the inset goes
        // from 118 to 64, an offset of -118 moves to -64, while a reader already at 300 is not
        // disturbed.
        if (scrollView->contentOffset().y < -inset.top) {
            scrollView->setContentOffset({scrollView->contentOffset().x, -inset.top}, true);
        }
    }
}

void MJRefreshHeader::stateDidChange(MJRefreshState previous) {
    (void)previous;
    arrowView_->setHidden(isRefreshing());
}
