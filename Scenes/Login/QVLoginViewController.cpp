#include "Scenes/Login/QVLoginViewController.h"

#include "App/API/BaseCommand.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Login/QVInitialLoginViewController.h"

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
    // The next presentation starts afresh on the login screen with no number typed.
    popToRootViewControllerAnimated(false);
    if (auto root = std::dynamic_pointer_cast<QVInitialLoginViewController>(topViewController())) {
        root->phoneNumberTextField->setText("");
        root->setPhoneNumberString("");
    }
    displayed = false;
}
