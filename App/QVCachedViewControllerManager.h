#pragma once
// Holds the screens the application delegate keeps for reuse while the user switches between side-menu
// entries; the delegate searches, appends to and shortens the list itself.

#include <vector>

#include "platform/uikit/UIViewController.h"

class QVCachedViewControllerManager {
  public:
    std::vector<UIViewControllerPtr> viewControllers;
};
