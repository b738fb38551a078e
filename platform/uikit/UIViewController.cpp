/*
 * Runs a screen's life: loading its view, pairing will- and did-appearance calls, linking it to a
 * parent or a presenter, and fitting scroll insets under a navigation bar. Presenting and
 * dismissing change links, orientation and views, call beginAppearanceTransition, then hand the
 * matching endAppearanceTransition to runTransition, which runs it at once or after the transition
 * duration. Ownership goes downwards: children and presented screens are held strongly, parents
 * and presenters weakly. Several methods call shared_from_this, so a controller must already be
 * held by a shared_ptr when they run.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

namespace {
// An orientation's value is its bit position in the mask. AllButUpsideDown is 2 + 8 + 16 = 26;
// PortraitUpsideDown (2) gives bit 4, and 26 & 4 is 0, so it is not supported. Unknown would test
// bit 0, which stands for no orientation, so it is ruled out first.
bool supports(unsigned mask, UIInterfaceOrientation orientation) {
    return orientation != UIInterfaceOrientation::Unknown &&
           (mask & (1u << static_cast<unsigned>(orientation)));
}

// The orientation a full-screen presentation needs the interface in, or Unknown when it may stay: the
// presented screen's preferred one when it supports it, else the first it supports.
UIInterfaceOrientation orientationForPresentation(const UIViewController& controller) {
    unsigned mask = controller.supportedInterfaceOrientations();
    // An empty mask counts as no demand, so the interface stays as it is.
    if (mask == 0 || supports(mask, UIApplication::sharedApplication().statusBarOrientation)) {
        return UIInterfaceOrientation::Unknown;
    }
    auto preferred = controller.preferredInterfaceOrientationForPresentation();
    if (supports(mask, preferred)) {
        return preferred;
    }
    // Reached when the preferred orientation is itself unsupported. With a Landscape mask (24) and
    // the default Portrait preference, Portrait fails again here and LandscapeLeft is returned, as
    // it comes before LandscapeRight.
    for (auto candidate :
         {UIInterfaceOrientation::Portrait, UIInterfaceOrientation::LandscapeLeft,
          UIInterfaceOrientation::LandscapeRight, UIInterfaceOrientation::PortraitUpsideDown}) {
        if (supports(mask, candidate)) {
            return candidate;
        }
    }
    return UIInterfaceOrientation::Unknown;
}
}  // namespace

namespace {
// A plain int shared by all controllers, so transitions must start and end on one thread.
int& transitionsRunning() {
    static int count = 0;
    return count;
}

// Counts an animated transition from its start until its step has run or was dropped with the run loop.
struct TransitionUnderWay {
    TransitionUnderWay() { ++transitionsRunning(); }
    ~TransitionUnderWay() { --transitionsRunning(); }
    // A copy would lower the count twice for one start. Sharing one instance through a shared_ptr
    // still lets the closure be copied, as std::function requires.
    TransitionUnderWay(const TransitionUnderWay&) = delete;
    TransitionUnderWay& operator=(const TransitionUnderWay&) = delete;
};
}  // namespace

int UIViewController::transitionsUnderWay() {
    return transitionsRunning();
}

// Without animation the step, and any completion inside it, runs before this returns, so callers
// must have their state ready first. Such a step is never counted as under way.
void runTransition(bool animated, std::function<void()> step) {
    if (!animated) {
        step();
        return;
    }
    auto underWay = std::make_shared<TransitionUnderWay>();
    RunLoop::main().performAfter(UIViewController::kTransitionDuration,
                                 [underWay = std::move(underWay), step = std::move(step)]() mutable {
                                     // Moved into a local so the count drops when the step
                                     // finishes, not when the run loop lets go of the closure.
                                     // During the step the transition still counts.
                                     auto ending = std::move(underWay);
                                     step();
                                 });
}

UIViewController::UIViewController() : navigationItem_(std::make_shared<UINavigationItem>()) {}

UIViewController::~UIViewController() = default;

// An override of loadView must not call view(): view_ is still null there, so it would recurse
// without end. viewDidLoad may call it, since view_ is set by then.
UIViewPtr UIViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) {
            view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
        }
        // The default loadView assigns view_ directly, so the owner is linked here, before
        // viewDidLoad. Inside a constructor weak_from_this is still empty, and a view loaded there
        // would get no owner.
        view_->owningController_ = weak_from_this();
        viewDidLoad();
    }
    return view_;
}

// Does not call viewDidLoad. Passing null unloads the view, and the next view() loads a new one
// and calls viewDidLoad again.
void UIViewController::setView(UIViewPtr view) {
    if (view_ && view_ != view) {
        view_->owningController_.reset();
    }
    view_ = std::move(view);
    if (view_) {
        view_->owningController_ = weak_from_this();
    }
}

void UIViewController::loadView() {
    auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view_ = view;
}

void UIViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem_->title = title;
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) {
        return;
    }
    auto self = shared_from_this();
    if (child->parentViewController() == self) {
        return;
    }
    // The old parent goes first, so the child hears didMove(null) before willMove(self), and is
    // never in two child lists. During willMove its parent is still empty.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(self);
    children_.push_back(child);
    child->parent_ = self;
}

void UIViewController::removeFromParentViewController() {
    auto parent = parentViewController();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last strong reference; self keeps this controller alive
    // through the erase and the callback below.
    auto self = shared_from_this();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    auto current = std::const_pointer_cast<UIViewController>(shared_from_this());
    while (current) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(current)) {
            // The search starts at this controller but skips it, so a navigation controller gets
            // an enclosing one, or null, never itself.
            if (navigation.get() != this) {
                return navigation;
            }
        }
        current = current->parentViewController();
    }
    return nullptr;
}

// A repeated begin in the same direction makes no second will-call here, but is still passed to
// the children, which check their own state. A begin in the opposite direction turns a running
// transition round.
void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    transitionAnimated_ = animated;
    if (appearing) {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) {
            appearance_ = Appearance::Appearing;
            // Loads the view first, so viewDidLoad precedes viewWillAppear.
            view();
            viewWillAppear(animated);
            // Runs after viewWillAppear, so changes made there to the bar or the extended edges
            // are taken into account.
            adjustScrollViewInsets();
        }
    } else if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (const auto& child : childrenSharingAppearance(false)) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

// Adds only the difference from what was added before, so the screen's own inset survives repeated
// calls. With an own top inset of 10 and a bar ending at 64 the inset becomes 74; if the bar later
// ends at 44, it becomes 74 + (44 - 64) = 54.
void UIViewController::adjustScrollViewInsets() {
    if (!view_) {
        return;
    }
    // Only a screen a navigation stack holds, laid under its shown translucent bar, is moved below it.
    double top = 0;
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(parentViewController());
    if (automaticallyAdjustsScrollViewInsets && navigation && !navigation->isNavigationBarHidden() &&
        navigation->navigationBar()->translucent && (edgesForExtendedLayout & UIRectEdgeTop)) {
        top = CGRectGetMaxY(navigation->navigationBar()->frame());
    }
    auto scroll = std::dynamic_pointer_cast<UIScrollView>(view_);
    if (!scroll && !view_->subviews().empty()) {
        scroll = std::dynamic_pointer_cast<UIScrollView>(view_->subviews().front());
    }
    auto previous = insetScrollView_.lock();
    if (previous != scroll) {
        // A scroll view no longer at the bottom gives the bar's height back.
        if (previous && insetForBar_ != 0) {
            auto inset = previous->contentInset();
            inset.top -= insetForBar_;
            previous->setContentInset(inset);
        }
        insetScrollView_ = scroll;
        insetForBar_ = 0;
    }
    // Only the part of the bar that covers the scroll view: one laid out below the bar already keeps its
    // inset.
    if (scroll && scroll != view_) {
        // With the bar ending at 64, a scroll view at y 20 needs 44, and one at y 80 needs 0.
        top = std::max(0.0, top - scroll->frame().origin.y);
    }
    if (!scroll || top == insetForBar_) {
        return;
    }
    auto inset = scroll->contentInset();
    inset.top += top - insetForBar_;
    insetForBar_ = top;
    // Content resting at the old top rests at the new one.
    scroll->setContentInset(inset);
}

void UIViewController::endAppearanceTransition() {
    // The state changes before the callback, so isVisible() is already true in viewDidAppear. An
    // end without a begin makes no call on this screen.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(transitionAnimated_);
    }
    for (const auto& child : childrenSharingAppearance(true)) {
        child->endAppearanceTransition();
    }
}

std::vector<UIViewControllerPtr> UIViewController::childrenSharingAppearance(bool ending) const {
    (void)ending;
    std::vector<UIViewControllerPtr> shown;
    for (const auto& child : children_) {
        // Checking isViewLoaded first keeps this query from loading a child's view.
        if (child->isViewLoaded() && view_ && child->view_->isDescendantOfView(view_.get())) {
            shown.push_back(child);
        }
    }
    return shown;
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    if (presented_) {
        return presented_;
    }
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController()) {
        if (parent->presented_) {
            return parent->presented_;
        }
    }
    return nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool animated, std::function<void()> completion) {
    if (!controller || controller.get() == this) {
        return;
    }
    auto self = shared_from_this();
    // Tests the screen's own link, not presentedViewController(), which would also report what a
    // parent presents.
    if (presented_) {
        std::fprintf(stderr, "uikit: %s is already presenting %s; %s is not presented\n", className().c_str(),
                     presented_->className().c_str(), controller->className().c_str());
        return;
    }
    if (controller->presentingViewController()) {
        std::fprintf(stderr, "uikit: %s is already presented\n", controller->className().c_str());
        return;
    }
    // The links are set even when the presenter is in no window. Then no view is added and no
    // appearance calls are made, but the completion still runs.
    presented_ = controller;
    controller->presenting_ = self;
    bool coversPresenter = controller->modalPresentationStyle == UIModalPresentationStyle::FullScreen;
    auto window = view()->window();
    if (window) {
        if (coversPresenter) {
            // The turn comes before window->bounds() is read below, so the presented view takes
            // its frame from the window as it is after the turn.
            auto needed = orientationForPresentation(*controller);
            if (needed != UIInterfaceOrientation::Unknown) {
                controller->orientationBeforePresentation_ =
                    UIApplication::sharedApplication().statusBarOrientation;
                UIWindow::rotateInterfaceToOrientation(needed);
            }
        }
        auto presentedView = controller->view();
        presentedView->setFrame(window->bounds());
        presentedView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
        window->addSubview(presentedView);
        controller->beginAppearanceTransition(true, animated);
        if (coversPresenter) {
            beginAppearanceTransition(false, animated);
        }
    }
    std::weak_ptr<UIViewController> weakSelf = self;
    // The closure keeps the presented screen alive but holds the presenter weakly; if the
    // presenter is gone, its end call is skipped and the completion still runs.
    runTransition(animated, [weakSelf, controller, coversPresenter, window, completion] {
        if (window) {
            controller->endAppearanceTransition();
            if (auto presenter = weakSelf.lock(); presenter && coversPresenter) {
                presenter->endAppearanceTransition();
            }
        }
        if (completion) {
            completion();
        }
    });
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    auto self = shared_from_this();
    // A screen that presents something dismisses that; otherwise it dismisses itself through its
    // presenter. If A presents B and B presents C, A takes down B and C, while B or C takes down
    // just C.
    auto presenter = presented_ ? self : presentingViewController();
    if (!presenter || !presenter->presented_) {
        if (completion) {
            completion();
        }
        return;
    }
    std::vector<UIViewControllerPtr> chain;
    for (auto current = presenter->presented_; current; current = current->presented_) {
        chain.push_back(current);
    }
    bool covered = chain.front()->modalPresentationStyle == UIModalPresentationStyle::FullScreen;
    bool shown = chain.back()->isViewLoaded() && chain.back()->view_->window() != nullptr;
    // The interface turns back, as the dismissal begins, to the orientation it had before the first of these
    // presentations that turned it.
    auto restore = UIInterfaceOrientation::Unknown;
    // Walks from the last presented to the first, so the earliest stored orientation wins. If B
    // turned Portrait to LandscapeLeft and C turned it back, C holds LandscapeLeft, B holds
    // Portrait, and Portrait is restored.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->orientationBeforePresentation_ != UIInterfaceOrientation::Unknown) {
            restore = (*it)->orientationBeforePresentation_;
            (*it)->orientationBeforePresentation_ = UIInterfaceOrientation::Unknown;
        }
    }
    if (restore != UIInterfaceOrientation::Unknown) {
        UIWindow::restoreInterfaceOrientation(restore);
    }
    if (shown) {
        chain.back()->beginAppearanceTransition(false, animated);
        if (covered) {
            presenter->beginAppearanceTransition(true, animated);
        }
    }
    runTransition(animated, [presenter, chain, covered, shown, completion] {
        // A second dismissal of the same chain finds it gone (and must not take down what was presented
        // since): it only reports.
        if (presenter->presented_ != chain.front()) {
            if (completion) {
                completion();
            }
            return;
        }
        // The captured chain keeps these screens alive while their links are cleared, so the end
        // call below still has a live target. Views leave the window before viewDidDisappear is
        // called.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if ((*it)->isViewLoaded()) {
                (*it)->view_->removeFromSuperview();
            }
            (*it)->presented_.reset();
            (*it)->presenting_.reset();
        }
        presenter->presented_.reset();
        if (shown) {
            chain.back()->endAppearanceTransition();
            if (covered) {
                presenter->endAppearanceTransition();
            }
        }
        if (completion) {
            completion();
        }
    });
}

void UIViewController::showViewController(const std::shared_ptr<UIViewController>& controller) {
    if (auto navigation = navigationController()) {
        navigation->pushViewController(controller, true);
    } else {
        presentViewController(controller, true);
    }
}

UITraitCollectionPtr UIViewController::traitCollection() const {
    if (traits_) {
        return traits_;
    }
    // Worked out afresh on each call until a size transition stores traits.
    const auto& screen = UIScreen::mainScreen();
    return UITraitCollection::forPhoneSize(screen.bounds().size, screen.scale());
}

void UIViewController::applyTraitsForSize(const CGSize& size) {
    // Read before traits_ is replaced, so a first transition compares with the main screen's
    // traits and stays silent if they are equal in value. In the callback traitCollection()
    // already gives the new ones.
    auto previous = traitCollection();
    traits_ = UITraitCollection::forPhoneSize(size, UIScreen::mainScreen().scale());
    if (!(*traits_ == *previous)) {
        traitCollectionDidChange(previous);
    }
}
