/*
 * Attaches a strip to whichever scroll view becomes its superview and keeps its label and spinner
 * in step with its state. Joining the scroll view registers for its pan, offset and size changes,
 * which are passed to the subclass hooks; leaving it undoes this. Subclasses decide when to call
 * setState and callHandler.
 */
#include "platform/uikit/MJRefreshComponent.h"

MJRefreshComponent::MJRefreshComponent(double height)
    : UIView(CGRectMake(0, 0, 320, height)),
      stateLabel_(std::make_shared<UILabel>()),
      loadingView_(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray)) {
    autoresizingMask = UIViewAutoresizingFlexibleWidth;
    stateLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    stateLabel_->textAlignment = NSTextAlignment::Center;
    stateLabel_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
}

void MJRefreshComponent::attachToScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
    if (scrollView) {
        scrollView->addSubview(shared_from_this());
    }
}

void MJRefreshComponent::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    if (auto old = scrollView_.lock()) {
        // Being added again to the same scroll view must not register everything twice.
        if (old == newSuperview) {
            return;
        }
        old->panGestureRecognizer()->removeTarget(static_cast<const UIView*>(this));
        old->removeObserver(static_cast<const UIView*>(this));
        // The subclass takes back its insets while scrollView() still returns the old view.
        willDetach(*old);
        scrollView_.reset();
    }
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(newSuperview);
    if (!scrollView) {
        return;
    }
    scrollView_ = scrollView;
    // The label and spinner are added at the first attachment and stay for later ones.
    if (!stateLabel_->superview()) {
        stateLabel_->setFrame(bounds());
        addSubview(stateLabel_);
        addSubview(loadingView_);
    }
    // The scroll view owns this strip as a subview, so its callbacks hold both weakly to avoid a
    // cycle.
    std::weak_ptr<UIView> weak = weak_from_this();
    scrollView->panGestureRecognizer()->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<MJRefreshComponent>(weak.lock())) {
            self->panDidChange(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    std::weak_ptr<UIScrollView> weakScrollView = scrollView;
    scrollView->addObserver(
        weak, "contentOffset", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
        [weak, weakScrollView](const KeyValueChange& change) {
            auto self = std::static_pointer_cast<MJRefreshComponent>(weak.lock());
            auto scrollView = weakScrollView.lock();
            if (self && scrollView) {
                // Both casts need a CGPoint in the change, which is why the old and the new value
                // are requested above.
                self->contentOffsetDidChange(*scrollView, std::any_cast<CGPoint>(change.oldValue),
                                             std::any_cast<CGPoint>(change.newValue));
            }
        });
    scrollView->addObserver(weak, "contentSize", 0, [weak, weakScrollView](const KeyValueChange&) {
        auto self = std::static_pointer_cast<MJRefreshComponent>(weak.lock());
        auto scrollView = weakScrollView.lock();
        if (self && scrollView) {
            self->contentSizeDidChange(*scrollView);
        }
    });
    // Takes the scroll view's width but keeps its own y and height, before didAttach so that the
    // subclass sees the final width.
    setFrame(CGRectMake(0, frame().origin.y, scrollView->bounds().size.width, frame().size.height));
    didAttach(*scrollView);
}

void MJRefreshComponent::setTitle(const std::string& title, MJRefreshState state) {
    titles_[state] = title;
    if (state == state_) {
        stateLabel_->setText(title);
    }
}

void MJRefreshComponent::setState(MJRefreshState state) {
    // Setting the current state again does not reach stateDidChange.
    if (state == state_) {
        return;
    }
    MJRefreshState previous = state_;
    state_ = state;
    auto title = titles_.find(state);
    // A state without a title clears the label, so the previous state's text does not linger.
    stateLabel_->setText(title == titles_.end() ? std::string() : title->second);
    if (state == MJRefreshState::Refreshing) {
        loadingView_->startAnimating();
    } else {
        loadingView_->stopAnimating();
    }
    stateDidChange(previous);
}

void MJRefreshComponent::callHandler() {
    if (refreshingHandler) {
        // The handler may remove the strip from its scroll view; this reference keeps it alive
        // until the handler returns.
        auto keepAlive = shared_from_this();
        refreshingHandler(*this);
    }
}

void MJRefreshComponent::layoutSubviews() {
    stateLabel_->setFrame(bounds());
    CGSize spinner = loadingView_->intrinsicContentSize();
    // The spinner's right edge sits 100 points left of the centre: in a width of 320 a spinner 20
    // wide starts at 40 and ends at 60.
    loadingView_->setFrame(CGRectMake(bounds().size.width / 2 - 100 - spinner.width,
                                      (bounds().size.height - spinner.height) / 2, spinner.width,
                                      spinner.height));
}
