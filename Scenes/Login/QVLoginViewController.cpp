#include "Scenes/Login/QVLoginViewController.h"

#include "App/API/BaseCommand.h"
#include "platform/foundation/UserDefaults.h"

void QVLoginViewController::viewDidDisappear(bool animated) {
    InterstitialNavigationController::viewDidDisappear(animated);
    bool loggedIn = UserDefaults::standardUserDefaults()->stringForKey("userinfo").has_value();
    for (const auto& command : triggeringCommands()) {
        if (loggedIn) {
            command->enqueueOperation();
        } else {
            command->sendCompletionFailureNotification();
        }
    }
    setTriggeringCommands({});
    displayed = false;
}
