#pragma once
// A screen that remembers the commands that caused it to be shown (a login screen shown because commands
// needed a login) and later answers them all. It stays in portrait.

#include "App/QVTriggeringCommands.h"
#include "platform/uikit/UIViewController.h"

class InterstitialViewController : public UIViewController {
  public:
    std::string className() const override { return "InterstitialViewController"; }

    void addTriggeringCommand(const std::shared_ptr<BaseCommand>& command) {
        triggeringCommands_.add(command);
    }
    void performSelectorAndClear(const QVTriggeringCommands::Selector& selector) {
        triggeringCommands_.performSelectorAndClear(selector);
    }
    std::vector<std::shared_ptr<BaseCommand>> triggeringCommands() const {
        return triggeringCommands_.commands();
    }
    void setTriggeringCommands(std::vector<std::shared_ptr<BaseCommand>> commands) {
        triggeringCommands_.setCommands(std::move(commands));
    }
    bool displayed = false;

    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }

  private:
    QVTriggeringCommands triggeringCommands_;
};
