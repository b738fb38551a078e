#include "Scenes/Login/QVLoginViewController.h"

#include "App/API/BaseCommand.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Login/QVInitialLoginViewController.h"

void QVLoginViewController::viewDidDisappear(bool animated) {
    InterstitialNavigationController::viewDidDisappear(animated);
    bool loggedIn = QVUserSession::isLoggedIn();
    // The commands are taken out and the list emptied under one hold of its lock, before any is answered:
    // a command refused meanwhile (on a queue thread, or by an observer of these very answers) stays for
    // the presentation its refusal asks for.
    std::vector<std::shared_ptr<BaseCommand>> waiting;
    performSelectorAndClear([&waiting](BaseCommand& command) {
        waiting.push_back(std::static_pointer_cast<BaseCommand>(command.shared_from_this()));
    });
    for (const auto& command : waiting) {
        if (loggedIn) {
            command->enqueueOperation();
        } else {
            command->sendCompletionFailureNotification();
        }
    }
    // The next presentation starts afresh on the login screen with no number typed.
    popToRootViewControllerAnimated(false);
    if (auto root = std::dynamic_pointer_cast<QVInitialLoginViewController>(topViewController())) {
        root->phoneNumberTextField->setText("");
        root->setPhoneNumberString("");
    }
    displayed = false;
}
