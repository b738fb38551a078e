#pragma once
// The login navigation shown when a command needs a logged-in user. When it goes away the commands that
// led to it are sent again when a user is now stored, or told that they failed otherwise, and it returns to
// an empty login screen for the next time. A command refused while it goes away waits for the next time.

#include "App/InterstitialNavigationController.h"

class QVLoginViewController : public InterstitialNavigationController {
  public:
    std::string className() const override { return "QVLoginViewController"; }
    void viewDidDisappear(bool animated) override;
};
