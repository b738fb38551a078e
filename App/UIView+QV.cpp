#include "App/UIView+QV.h"

#include "platform/uikit/UIViewController.h"

UIViewControllerPtr viewController(const UIView& view) {
    for (auto next = view.superview(); next; next = next->superview()) {
        if (auto found = next->owningViewController()) {
            return found;
        }
    }
    return view.owningViewController();
}
