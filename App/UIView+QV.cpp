#include "App/UIView+QV.h"

#include "platform/uikit/UIWindow.h"

namespace {

// The controller whose loaded view is `view`, among `controller`, its children and what it presents.
UIViewControllerPtr ownerOf(const UIViewControllerPtr& controller, const UIView* view) {
    if (!controller) {
        return nullptr;
    }
    if (controller->isViewLoaded() && controller->view().get() == view) {
        return controller;
    }
    for (const auto& child : controller->childViewControllers()) {
        if (auto found = ownerOf(child, view)) {
            return found;
        }
    }
    return ownerOf(controller->presentedViewController(), view);
}

UIViewControllerPtr ownerInWindows(const UIView* view) {
    for (const auto& window : UIWindow::windows()) {
        if (auto found = ownerOf(window->rootViewController(), view)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

UIViewControllerPtr viewController(const UIView& view) {
    for (auto next = view.superview(); next; next = next->superview()) {
        if (auto found = ownerInWindows(next.get())) {
            return found;
        }
    }
    return ownerInWindows(&view);
}
