#include "platform/uikit/UIViewControllerPreviewing.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBlurEffect.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"

// Follows one finger on the source view by its force: begins with the peek, ends with the pop, and is
// cancelled when the finger lifts in between. Beginning takes the touch from the view (a press that peeks
// is no tap) and from the other recognizers (no scroll under a peek).
class UIPreviewForceRecognizer : public UIGestureRecognizer {
  public:
    explicit UIPreviewForceRecognizer(std::weak_ptr<UIViewControllerPreviewing> context)
        : context_(std::move(context)) {}

    void touchesBegan(const UITouchSet& touches) override {
        (void)touches;
        if (state() == UIGestureRecognizerState::Possible && numberOfTouches() > 1) {
            setState(UIGestureRecognizerState::Failed);
        }
    }

    void touchesMoved(const UITouchSet& touches) override {
        auto context = context_.lock();
        double force = touches.empty() ? 0 : touches.front()->force();
        if (!context) {
            return;
        }
        if (state() == UIGestureRecognizerState::Possible) {
            if (force < UIViewControllerPreviewing::kPeekForce) {
                return;
            }
            auto source = context->sourceView.lock();
            auto preview = source ? context->pressAt(locationInView(source.get())) : nullptr;
            if (!preview) {
                setState(UIGestureRecognizerState::Failed);
                return;
            }
            setState(UIGestureRecognizerState::Began);
            if (state() != UIGestureRecognizerState::Began || !context->peek(preview)) {
                return;
            }
        }
        if (isGestureActive(state()) && force >= UIViewControllerPreviewing::kPopForce) {
            setState(UIGestureRecognizerState::Ended);
            context->pop();
        }
    }

    void touchesEnded(const UITouchSet& touches) override { lifted(touches); }
    void touchesCancelled(const UITouchSet& touches) override { lifted(touches); }

  private:
    void lifted(const UITouchSet&) {
        if (state() == UIGestureRecognizerState::Possible) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
        if (!isGestureActive(state())) {
            return;
        }
        setState(UIGestureRecognizerState::Cancelled);
        if (auto context = context_.lock()) {
            context->endPeek();
        }
    }

    std::weak_ptr<UIViewControllerPreviewing> context_;
};

namespace {

constexpr double kPlatterCornerRadius = 13;

// The screen a peek is shown over: the last one presented over the window's root.
std::shared_ptr<UIViewController> topPresenter(const std::shared_ptr<UIWindow>& window) {
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller) {
        auto presented = controller->presentedViewController();
        if (!presented || presented == controller) {
            break;
        }
        controller = presented;
    }
    return controller;
}

}  // namespace

UIViewControllerPreviewing::~UIViewControllerPreviewing() {
    if (recognizer_) {
        if (auto view = recognizer_->view()) {
            view->removeGestureRecognizer(recognizer_);
        }
    }
    takePeekAway(false);
}

std::shared_ptr<UIViewController> UIViewControllerPreviewing::pressAt(const CGPoint& location) {
    auto listener = delegate.lock();
    return listener ? listener->previewingContextViewControllerForLocation(*this, location) : nullptr;
}

void UIViewControllerPreviewing::commit(const std::shared_ptr<UIViewController>& preview) {
    if (auto listener = delegate.lock()) {
        listener->previewingContextCommitViewController(*this, preview);
    }
}

std::shared_ptr<UIViewControllerPreviewing> UIViewControllerPreviewing::registerForPreviewing(
    const std::shared_ptr<UIViewControllerPreviewingDelegate>& delegate,
    const std::shared_ptr<UIView>& source) {
    auto context = std::make_shared<UIViewControllerPreviewing>();
    context->delegate = delegate;
    context->sourceView = source;
    if (source) {
        context->recognizer_ = std::make_shared<UIPreviewForceRecognizer>(context);
        source->addGestureRecognizer(context->recognizer_);
    }
    ++registrations();
    return context;
}

bool UIViewControllerPreviewing::peek(const std::shared_ptr<UIViewController>& preview) {
    auto source = sourceView.lock();
    auto window = source ? source->window() : nullptr;
    auto presenter = topPresenter(window);
    if (!presenter || peek_) {
        return false;
    }
    auto bounds = window->bounds();
    // The screen behind the peek is blurred, the sharp rectangle being the delegate's business.
    backdrop_ =
        std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light), bounds);
    backdrop_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    window->addSubview(backdrop_);
    peek_ = preview;
    preview->modalPresentationStyle = UIModalPresentationStyle::OverFullScreen;
    presenter->presentViewController(preview, true);
    // The preview's size is its own (its view loaded while being presented); without one it takes the
    // screen's width and most of its height, as the phone's platter does.
    CGSize size = preview->preferredContentSize;
    if (size.width <= 0 || size.height <= 0) {
        size = {bounds.size.width - 20, bounds.size.height * 0.7};
    }
    auto view = preview->view();
    view->autoresizingMask = UIViewAutoresizingNone;
    // The peek is a platter with rounded corners.
    view->layer()->cornerRadius = kPlatterCornerRadius;
    view->layer()->masksToBounds = true;
    view->setFrame({{(bounds.size.width - size.width) / 2, (bounds.size.height - size.height) / 2}, size});
    return true;
}

void UIViewControllerPreviewing::takePeekAway(bool animated) {
    if (backdrop_) {
        backdrop_->removeFromSuperview();
        backdrop_.reset();
    }
    if (auto shown = std::move(peek_)) {
        peek_.reset();
        if (shown->presentingViewController()) {
            shown->dismissViewControllerAnimated(animated);
        }
    }
}

void UIViewControllerPreviewing::endPeek() {
    takePeekAway(true);
}

void UIViewControllerPreviewing::pop() {
    auto preview = peek_;
    if (!preview) {
        return;
    }
    // Popping, the preview makes way at once for what it stands for.
    auto self = shared_from_this();
    takePeekAway(false);
    commit(preview);
}
