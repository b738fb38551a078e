/*
 * Tracks the shown windows and the key window, passes showing and hiding on to the root
 * controller, and turns the interface between orientations. The key window and the list of shown
 * windows are shared by all windows and held weakly, so neither keeps a window alive. Showing a
 * window enters it in the list, and turnInterface works from that list: it asks the topmost
 * controller, announces the new size, resizes the window and at the end updates the screen and
 * status bar.
 */
#include "platform/uikit/UIWindow.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

namespace {
std::weak_ptr<UIWindow>& currentKeyWindow() {
    static std::weak_ptr<UIWindow> window;
    return window;
}

std::vector<std::weak_ptr<UIWindow>>& shownWindows() {
    static std::vector<std::weak_ptr<UIWindow>> windows;
    return windows;
}

// `origin` is the view's top left corner in the picture. A hidden or nearly transparent view takes
// its whole subtree with it. Subviews shift by the parent's bounds origin: with the parent at y 0
// and scrolled by 30, a subview at y 100 is painted at 70.
void paint(CGContext& context, UIView& view, CGPoint origin) {
    if (view.isHidden() || view.alpha() < 0.01) {
        return;
    }
    CGRect frame = CGRectMake(origin.x, origin.y, view.frame().size.width, view.frame().size.height);
    if (auto colour = view.backgroundColor()) {
        context.setFillColor(*colour->colorWithAlphaComponent(colour->alpha() * view.alpha()));
        context.fillRect(frame);
    }
    for (const auto& subview : view.subviews()) {
        paint(context, *subview,
              {origin.x + subview->frame().origin.x - view.bounds().origin.x,
               origin.y + subview->frame().origin.y - view.bounds().origin.y});
    }
}
// What `controller` presented itself, not what one of its parents presented.
std::shared_ptr<UIViewController> presentedBy(const std::shared_ptr<UIViewController>& controller) {
    auto presented = controller->presentedViewController();
    return presented && presented->presentingViewController() == controller ? presented : nullptr;
}
// The screen that answers for rotation: the last one presented, whichever screen of the tree presented it.
std::shared_ptr<UIViewController> presentedOnTop(const std::shared_ptr<UIViewController>& controller) {
    if (auto presented = presentedBy(controller)) {
        return presentedOnTop(presented);
    }
    // A child that comes back as itself has nothing presented in its subtree, so the search goes
    // on to the next one; the first child with a presentation wins.
    for (const auto& child : controller->childViewControllers()) {
        auto top = presentedOnTop(child);
        if (top != child) {
            return top;
        }
    }
    return controller;
}
// Tells a screen, its children and what it presents that the interface takes `size`.
void transitionToSize(const std::shared_ptr<UIViewController>& controller, const CGSize& size) {
    if (!controller) {
        return;
    }
    controller->viewWillTransitionToSize(size);
    controller->applyTraitsForSize(size);
    for (const auto& child : controller->childViewControllers()) {
        transitionToSize(child, size);
    }
    // Goes through presentedBy so that a child does not pass the size on again to a screen its
    // parent presented.
    transitionToSize(presentedBy(controller), size);
}
}  // namespace

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    // The base call bypasses the override below, which would announce the window as having become
    // hidden before it was ever shown.
    UIView::setHidden(true);
}

UIWindow::~UIWindow() = default;

void UIWindow::makeKeyWindow() {
    // The old key window is cleared first, so calling this on the window that is already key still
    // leaves key_ true.
    if (auto previous = currentKeyWindow().lock()) {
        previous->key_ = false;
    }
    key_ = true;
    currentKeyWindow() = std::static_pointer_cast<UIWindow>(shared_from_this());
}

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

std::shared_ptr<UIWindow> UIWindow::keyWindow() {
    return currentKeyWindow().lock();
}

std::vector<std::shared_ptr<UIWindow>> UIWindow::windows() {
    std::vector<std::shared_ptr<UIWindow>> alive;
    auto& all = shownWindows();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& weak) { return weak.expired(); }),
              all.end());
    for (const auto& weak : all) {
        alive.push_back(weak.lock());
    }
    return alive;
}

void UIWindow::setHidden(bool hidden) {
    bool wasHidden = isHidden();
    UIView::setHidden(hidden);
    // Setting the same value again sends no second round of appearance calls and no notification.
    if (wasHidden == hidden) {
        return;
    }
    if (!hidden) {
        // Showing needs a window owned by a shared_ptr; shared_from_this throws otherwise.
        auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
        auto& all = shownWindows();
        // A window shown again keeps its first place in the list.
        bool known =
            std::any_of(all.begin(), all.end(), [&](const auto& weak) { return weak.lock() == self; });
        if (!known) {
            all.push_back(self);
        }
    }
    // Runs after the hidden flag has changed, so the root controller's appearance callbacks see
    // the window's new state.
    if (root_) {
        root_->beginAppearanceTransition(!hidden, false);
        root_->endAppearanceTransition();
    }
    if (hidden) {
        NotificationCenter::defaultCenter().postNotificationName(UIWindowDidBecomeHiddenNotification,
                                                                 weak_from_this().lock());
    }
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (controller == root_) {
        return;
    }
    auto old = root_;
    bool visible = !isHidden();
    if (old) {
        if (visible) {
            // The view is removed between the begin and end calls, so the old controller
            // disappears around the removal. In a hidden window neither call is made, as the
            // controller had not appeared there.
            old->beginAppearanceTransition(false, false);
        }
        // Asking for view() could load a view just to remove it.
        if (old->isViewLoaded()) {
            old->view()->removeFromSuperview();
        }
        if (visible) {
            old->endAppearanceTransition();
        }
    }
    // Set before view() is called, so code run while the view loads already finds the new root in
    // this window.
    root_ = controller;
    if (controller) {
        auto rootView = controller->view();
        rootView->setFrame(bounds());
        rootView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
        // Index 0 keeps the root view beneath whatever else was added to the window directly.
        insertSubview(rootView, 0);
        if (visible) {
            controller->beginAppearanceTransition(true, false);
            controller->endAppearanceTransition();
        }
    }
}

std::shared_ptr<UIImage> UIWindow::snapshot() {
    // Pending layout is settled first, as paint reads the frames as they stand.
    layoutIfNeeded();
    double scale = UIScreen::mainScreen().scale();
    CGContext context(bounds().size, false, scale);
    paint(context, *this, {0, 0});
    return context.makeImage();
}

void UIWindow::rotateToDeviceOrientation(UIDeviceOrientation deviceOrientation) {
    UIInterfaceOrientation interface;
    switch (deviceOrientation) {
        case UIDeviceOrientation::Portrait:
            interface = UIInterfaceOrientation::Portrait;
            break;
        case UIDeviceOrientation::PortraitUpsideDown:
            interface = UIInterfaceOrientation::PortraitUpsideDown;
            break;
        // The interface turns the other way round from the device.
        case UIDeviceOrientation::LandscapeLeft:
            interface = UIInterfaceOrientation::LandscapeRight;
            break;
        case UIDeviceOrientation::LandscapeRight:
            interface = UIInterfaceOrientation::LandscapeLeft;
            break;
        // Any other device orientation names no interface orientation, so the interface stays as
        // it is.
        default:
            return;
    }
    turnInterface(interface, true);
}

void UIWindow::attemptRotationToDeviceOrientation() {
    rotateToDeviceOrientation(UIDevice::currentDevice().orientation());
}

void UIWindow::rotateInterfaceToOrientation(UIInterfaceOrientation orientation) {
    turnInterface(orientation, false);
}

void UIWindow::restoreInterfaceOrientation(UIInterfaceOrientation orientation) {
    turnInterface(orientation, false, true);
}

void UIWindow::turnInterface(UIInterfaceOrientation interface, bool followingDevice, bool restoring) {
    // The masks are one bit per orientation, at the orientation's number.
    unsigned mask = 1u << static_cast<unsigned>(interface);
    bool landscape = interface == UIInterfaceOrientation::LandscapeLeft ||
                     interface == UIInterfaceOrientation::LandscapeRight;
    // Sorting the sides makes the result independent of how the screen is turned now: from 375 by
    // 667 or 667 by 375, portrait gives 375 by 667 and landscape 667 by 375.
    CGSize screen = UIScreen::mainScreen().bounds().size;
    double shortSide = std::min(screen.width, screen.height);
    double longSide = std::max(screen.width, screen.height);
    CGSize size = landscape ? CGSizeMake(longSide, shortSide) : CGSizeMake(shortSide, longSide);
    bool rotated = false;
    // windows() returns a copy with owning pointers, so controller callbacks may show or release
    // windows during the loop.
    for (const auto& window : windows()) {
        auto root = window->rootViewController();
        if (window->isHidden() || !root) {
            continue;
        }
        auto top = presentedOnTop(root);
        // Following the device needs both shouldAutorotate and a supported orientation, a
        // requested turn just the supported one, and restoring neither.
        if (!restoring && ((followingDevice && !top->shouldAutorotate()) ||
                           !(top->supportedInterfaceOrientations() & mask))) {
            continue;
        }
        // Set before the size check, because a turn from one landscape to the other keeps the size
        // yet must still reach the status bar.
        rotated = true;
        if (window->bounds().size == size) {
            continue;
        }
        // The controllers hear the size while the window still has its old frame, so they can
        // compare the two.
        transitionToSize(root, size);
        window->setFrame(CGRectMake(0, 0, size.width, size.height));
    }
    // One window that agrees is enough to turn the screen; if none does, its bounds and the status
    // bar stay unchanged.
    if (rotated) {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, size.width, size.height));
        UIApplication::sharedApplication().statusBarOrientation = interface;
    }
}
