/*
 * Keeps a stack of child screens and shows the top one beneath a navigation bar. Push, pop and
 * replace first change the stack and then call transition, which updates the bar, swaps the views
 * and sends the parent, appearance and delegate calls, the last of them when the transition ends.
 * Until the view is loaded, transition only updates the bar and the parent links, and loadView
 * later puts in whichever screen is then on top. The edge pan ends in an ordinary animated pop.
 */
#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

// The left-edge pan that pops; it only starts when there is a screen to go back to.
class UINavigationController::PopGesture : public UIScreenEdgePanGestureRecognizer {
  public:
    // The owner is still being constructed here, so the pointer is only stored. A shared pointer
    // would form a cycle, as the owner holds this recognizer.
    explicit PopGesture(UINavigationController* owner) : owner_(owner) { edges = UIRectEdgeLeft; }

  protected:
    bool acceptsFirstTouch(const UITouch& touch) const override {
        // Asked at each first touch, so the gesture follows the stack as it grows and shrinks.
        return owner_->stack_.size() > 1 && UIScreenEdgePanGestureRecognizer::acceptsFirstTouch(touch);
    }

  private:
    UINavigationController* owner_;
};

UINavigationController::UINavigationController()
    : bar_(std::make_shared<UINavigationBar>(
          CGRectMake(0, kStatusBarHeight, UIScreen::mainScreen().bounds().size.width, kBarHeight))),
      popGesture_(std::make_shared<PopGesture>(this)) {
    bar_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
}

std::shared_ptr<UINavigationController> UINavigationController::create(const UIViewControllerPtr& root) {
    // The root is installed in a second step because installRoot calls shared_from_this, which
    // works only once a shared pointer owns the object. The constructor is protected, so
    // make_shared cannot be used.
    std::shared_ptr<UINavigationController> navigation(new UINavigationController());
    navigation->installRoot(root);
    return navigation;
}

void UINavigationController::installRoot(const UIViewControllerPtr& root) {
    if (!root) {
        return;
    }
    adopt(root);
    stack_.push_back(root);
    bar_->topItem = root->navigationItem();
    // Sent at once, since the first screen arrives without a transition.
    root->didMoveToParentViewController(shared_from_this());
}

void UINavigationController::loadView() {
    UIViewController::loadView();
    auto container = view();
    container->addSubview(bar_);
    // The view holds the recognizer and the recognizer holds this action; a strong pointer here
    // would close a cycle and keep the controller alive for good.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    popGesture_->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<UINavigationController>(weak.lock())) {
            self->handlePopGesture(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    container->addGestureRecognizer(popGesture_);
    bar_->setHidden(barHidden_);
    // Screens pushed before the view was loaded got no view from transition. Only the top one is
    // added here; those beneath it get theirs when a pop uncovers them.
    if (auto top = topViewController()) {
        auto topView = top->view();
        topView->setFrame(frameForView(*top));
        container->insertSubviewBelow(topView, bar_);
    }
}

UIViewControllerPtr UINavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) {
        auto presented = top->presentedViewController();
        // Follows the chain to its end: if the top screen presents A and A presents B, the answer
        // is B.
        while (presented->presentedViewController()) {
            presented = presented->presentedViewController();
        }
        return presented;
    }
    return top;
}

std::vector<UIViewControllerPtr> UINavigationController::childrenSharingAppearance(bool ending) const {
    auto top = topViewController();
    // The screen still sliding in ends its appearance with its push, not before.
    if (!top || (ending && arriving_.lock() == top)) {
        return {};
    }
    return {top};
}

CGRect UINavigationController::frameForView(const UIViewController& controller) {
    CGRect frame = view()->bounds();
    if (barHidden_ || (controller.edgesForExtendedLayout & UIRectEdgeTop)) {
        return frame;
    }
    // With the bar at its initial place its bottom is at 20 + 44 = 64, so in a view 568 high the
    // screen starts at 64 and is 504 high. The height stops at 0 when the view is shorter than the
    // bar's bottom.
    double barBottom = CGRectGetMaxY(bar_->frame());
    frame.origin.y += barBottom;
    frame.size.height = std::max(0.0, frame.size.height - barBottom);
    return frame;
}

// Callers send didMoveToParentViewController themselves, because its moment differs: at once for a
// root or a covered screen, at the end of the transition for a new top.
void UINavigationController::adopt(const UIViewControllerPtr& controller) {
    addChildViewController(controller);
}

// The stack must already be in its new order when this is called: the back item is read from it
// here, and the closing step compares against it. `incoming` is null when the stack was emptied,
// and equals `outgoing` when a replaced stack keeps its top; then no view is inserted and no
// appearance calls are sent.
void UINavigationController::transition(const UIViewControllerPtr& outgoing,
                                        const UIViewControllerPtr& incoming, bool animated,
                                        std::vector<UIViewControllerPtr> removed, bool incomingIsNew) {
    bar_->topItem = incoming ? incoming->navigationItem() : nullptr;
    // For a stack of A, B, C this is B's item; a lone root has none.
    bar_->backItem = stack_.size() >= 2 ? stack_[stack_.size() - 2]->navigationItem() : nullptr;
    // With no view there is nothing to animate or show, so the parent calls follow one another at
    // once and the delegate hears nothing.
    if (!isViewLoaded()) {
        for (const auto& controller : removed) {
            controller->willMoveToParentViewController(nullptr);
            controller->removeFromParentViewController();
        }
        if (incoming && incomingIsNew) {
            incoming->didMoveToParentViewController(shared_from_this());
        }
        return;
    }
    // A stack still being presented is on its way to the screen: what is pushed now is what appears.
    bool onScreen = isAppearingOrVisible();
    auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
    if (incoming && incoming != outgoing) {
        auto incomingView = incoming->view();
        incomingView->setFrame(frameForView(*incoming));
        // Placed below the bar, so that a screen extending under it does not cover it.
        view()->insertSubviewBelow(incomingView, bar_);
    }
    if (auto listener = delegate.lock(); listener && incoming) {
        listener->willShowViewController(*this, incoming, animated);
    }
    // Screens leaving the stack hear it before they start to disappear, as on the phone.
    for (const auto& controller : removed) {
        controller->willMoveToParentViewController(nullptr);
    }
    if (onScreen && incoming != outgoing) {
        if (outgoing) {
            outgoing->beginAppearanceTransition(false, animated);
        }
        if (incoming) {
            incoming->beginAppearanceTransition(true, animated);
            // Marks the screen as still sliding in, so that childrenSharingAppearance leaves it
            // out when the stack's own appearance ends first.
            arriving_ = incoming;
        }
    }
    // The closing step holds the controller weakly but the screens strongly, so a popped screen
    // lives until it has heard its last calls, even if the caller drops it.
    std::weak_ptr<UINavigationController> weakSelf = self;
    runTransition(animated, [weakSelf, outgoing, incoming, animated, onScreen, removed, incomingIsNew] {
        auto navigation = weakSelf.lock();
        if (!navigation) {
            return;
        }
        // A later pop may have brought the outgoing screen back on top before this transition ended.
        if (outgoing && outgoing != incoming && outgoing->isViewLoaded() &&
            outgoing != navigation->topViewController() &&
            std::find(navigation->stack_.begin(), navigation->stack_.end(), outgoing) !=
                navigation->stack_.end()) {
            // This is the covered screen after a push: it stays on the stack but its view leaves
            // the hierarchy. Screens that left the stack are handled by the loop below.
            outgoing->view()->removeFromSuperview();
        }
        for (const auto& controller : removed) {
            if (controller->isViewLoaded() && controller != incoming) {
                controller->view()->removeFromSuperview();
            }
        }
        if (onScreen && incoming != outgoing) {
            // A later transition may have set its own arriving screen by now; that mark must stay.
            if (navigation->arriving_.lock() == incoming) {
                navigation->arriving_.reset();
            }
            if (outgoing) {
                outgoing->endAppearanceTransition();
            }
            // While the stack itself is still appearing (or disappearing), its top screen ends with it.
            if (incoming && !navigation->isInAppearanceTransition()) {
                incoming->endAppearanceTransition();
            }
        }
        for (const auto& controller : removed) {
            // Comes after the appearance calls, so a removed screen is still a child while it
            // hears that it has disappeared.
            controller->removeFromParentViewController();
        }
        if (incoming && incomingIsNew) {
            incoming->didMoveToParentViewController(navigation);
        }
        if (auto listener = navigation->delegate.lock(); listener && incoming) {
            listener->didShowViewController(*navigation, incoming, animated);
        }
    });
}

void UINavigationController::pushViewController(const UIViewControllerPtr& controller, bool animated) {
    // Ignores null, a screen already on the stack, and another navigation controller.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end() ||
        std::dynamic_pointer_cast<UINavigationController>(controller)) {
        return;
    }
    // Read before the push, as afterwards the top is the new screen.
    auto outgoing = topViewController();
    adopt(controller);
    stack_.push_back(controller);
    transition(outgoing, controller, animated, {}, true);
}

void UINavigationController::followDeviceAfterPop() {
    // The screen that held the interface against the device is gone: the one now on top may follow it.
    if (isViewLoaded() && view()->window()) {
        // Asking isViewLoaded first keeps a pop from touching the view of a stack that has not
        // loaded one yet.
        UIWindow::attemptRotationToDeviceOrientation();
    }
}

UIViewControllerPtr UINavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped.
    if (stack_.size() <= 1) {
        return nullptr;
    }
    auto popped = stack_.back();
    stack_.pop_back();
    // Must come after the stack has shrunk, because shouldAutorotate and
    // supportedInterfaceOrientations answer for whichever screen is on top.
    followDeviceAfterPop();
    transition(popped, topViewController(), animated, {popped}, false);
    return popped;
}

std::vector<UIViewControllerPtr> UINavigationController::popToViewController(
    const UIViewControllerPtr& controller, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // Nothing to pop when the screen is not on the stack or is already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) {
        return {};
    }
    // Copied before the erase, from bottom to top. Popping A, B, C, D to B gives C, D; only D was
    // showing, so it is the outgoing screen, while both are removed.
    std::vector<UIViewControllerPtr> popped(it + 1, stack_.end());
    auto outgoing = stack_.back();
    stack_.erase(it + 1, stack_.end());
    followDeviceAfterPop();
    transition(outgoing, controller, animated, popped, false);
    return popped;
}

std::vector<UIViewControllerPtr> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) {
        return {};
    }
    // Passes a reference into the stack itself. It survives the erase, which only touches the
    // elements after the target.
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(const std::vector<UIViewControllerPtr>& controllers,
                                                bool animated) {
    auto outgoing = topViewController();
    std::vector<UIViewControllerPtr> removed;
    // Old and new are told apart by comparing the two lists, so the stack is replaced only after
    // both loops. Going from A, B to A, C, D removes B and adopts C and D.
    for (const auto& old : stack_) {
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
            removed.push_back(old);
        }
    }
    bool topIsNew = false;
    for (const auto& controller : controllers) {
        if (std::find(stack_.begin(), stack_.end(), controller) == stack_.end()) {
            adopt(controller);
            // A new screen beneath the top takes no part in the transition, so it hears of its
            // parent now. A new top hears it when the transition ends.
            if (controller != controllers.back()) {
                controller->didMoveToParentViewController(shared_from_this());
            } else {
                topIsNew = true;
            }
        }
    }
    stack_ = controllers;
    transition(outgoing, topViewController(), animated, removed, topIsNew);
}

void UINavigationController::handlePopGesture(UIPanGestureRecognizer& pan) {
    // Nothing moves with the finger; the decision falls when the pan ends. The stack is checked
    // again because it may have shrunk since the pan started.
    if (pan.state() != UIGestureRecognizerState::Ended || stack_.size() <= 1) {
        return;
    }
    auto container = view();
    double across = pan.translationInView(container.get()).x;
    double speed = pan.velocityInView(container.get()).x;
    // In a view 320 wide, a pan of 160 points pops at any speed. One of 30 points pops at 600
    // points per second but not at 200, and a leftward pan does not pop.
    if (across >= container->bounds().size.width * kPopThreshold ||
        (across > 0 && speed >= kPopFlingVelocity)) {
        popViewControllerAnimated(true);
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    (void)animated;
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    // Only a screen that stops at the bar needs a new frame; one extending under it fills the view
    // either way. Views not loaded yet get their frame in loadView or transition.
    if (auto top = topViewController();
        top && top->isViewLoaded() && isViewLoaded() && !(top->edgesForExtendedLayout & UIRectEdgeTop)) {
        top->view()->setFrame(frameForView(*top));
    }
    // Runs for both kinds of screen, and after the frame above has been set.
    if (auto top = topViewController(); top && top->isViewLoaded()) {
        top->adjustScrollViewInsets();
    }
}

bool UINavigationController::shouldAutorotate() const {
    auto top = topViewController();
    // A stack with nothing on it has no page to turn for, and no page that asks for another orientation.
    return top ? top->shouldAutorotate() : false;
}

unsigned UINavigationController::supportedInterfaceOrientations() const {
    auto top = topViewController();
    // An empty stack allows portrait only.
    return top ? top->supportedInterfaceOrientations() : UIInterfaceOrientationMaskPortrait;
}

UIStatusBarStyle UINavigationController::preferredStatusBarStyle() const {
    auto top = topViewController();
    return top ? top->preferredStatusBarStyle() : UIStatusBarStyle::Default;
}
