#pragma once
// A navigation stack that remembers the commands that caused it to be shown and later answers them all;
// the login navigation controller derives from it. Make one with
// UINavigationController::createSubclass<InterstitialNavigationController>(root).

#include "App/QVTriggeringCommands.h"
#include "platform/uikit/UINavigationController.h"

class InterstitialNavigationController : public UINavigationController {
  public:
    InterstitialNavigationController() = default;
    std::string className() const override { return "InterstitialNavigationController"; }

    void addTriggeringCommand(const std::shared_ptr<BaseCommand>& command) {
        triggeringCommands_.add(command);
    }
    virtual void performSelectorAndClear(const QVTriggeringCommands::Selector& selector) {
        triggeringCommands_.performSelectorAndClear(selector);
    }
    std::vector<std::shared_ptr<BaseCommand>> triggeringCommands() const {
        return triggeringCommands_.commands();
    }
    void setTriggeringCommands(std::vector<std::shared_ptr<BaseCommand>> commands) {
        triggeringCommands_.setCommands(std::move(commands));
    }
    bool displayed = false;

  private:
    QVTriggeringCommands triggeringCommands_;
};
