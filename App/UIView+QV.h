#pragma once
// Finds the screen a view belongs to: the view controller whose own view is the nearest enclosing view.

#include <memory>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

// For each view from `view`'s superview upwards, the first that is a view controller's own view gives that
// controller; when none is, `view`'s own controller if it is one; else null. Controllers are those shown in
// a window: roots, their children and what they present.
UIViewControllerPtr viewController(const UIView& view);
