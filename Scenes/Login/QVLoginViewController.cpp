#include "Scenes/Login/QVLoginViewController.h"

#include "App/API/BaseCommand.h"
#include "App/API/QVUserSession.h"

void QVLoginViewController::viewDidDisappear(bool animated) {
    InterstitialNavigationController::viewDidDisappear(animated);
    bool loggedIn = QVUserSession::isLoggedIn();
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
