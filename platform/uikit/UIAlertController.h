#pragma once
// The alert or action sheet screen: title, message, actions (at most one of cancel style) and, for
// alerts, text fields. It shows by being presented; while presented it is listed among the visible alerts,
// and pressing an action dismisses it and then runs the action's handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/VisibleAlert.h"

enum class UIAlertControllerStyle { ActionSheet, Alert };

class UIAlertController : public UIViewController, public VisibleAlert {
  public:
    // Use the factory: it lists the controller for tests from the start.
    UIAlertController(const std::string& title, std::string message, UIAlertControllerStyle style);
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(const std::string& title,
                                                                       const std::string& message,
                                                                       UIAlertControllerStyle style);
    std::string className() const override { return "UIAlertController"; }

    std::string message;
    UIAlertControllerStyle preferredStyle() const { return style_; }

    // A second cancel action is reported and not added.
    void addAction(const UIAlertActionPtr& action);
    const std::vector<UIAlertActionPtr>& actions() const { return actions_; }
    // Alerts only; an action sheet reports it and adds nothing.
    void addTextFieldWithConfigurationHandler(const std::function<void(UITextField&)>& configure = {});
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return textFields_; }

    void viewWillAppear(bool animated) override;

    std::string alertTitle() const override { return title(); }
    std::string alertMessage() const override { return message; }
    std::vector<std::string> alertButtonTitles() const override;
    bool isAlertVisible() const override { return presentingViewController() != nullptr; }
    bool pressAlertButton(size_t index) override;

  private:
    UIAlertControllerStyle style_;
    std::vector<UIAlertActionPtr> actions_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
};

using UIAlertControllerPtr = std::shared_ptr<UIAlertController>;
