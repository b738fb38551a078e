#include "platform/uikit/UIAlertController.h"

#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/UIKitDiagnostics.h"

UIAlertController::UIAlertController(const std::string& title, std::string message,
                                     UIAlertControllerStyle style)
    : message(std::move(message)), style_(style) {
    setTitle(title);
    modalPresentationStyle = UIModalPresentationStyle::OverFullScreen;
}

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(const std::string& title,
                                                                               const std::string& message,
                                                                               UIAlertControllerStyle style) {
    auto controller = std::make_shared<UIAlertController>(title, message, style);
    AlertRegistry::track(controller, false);
    return controller;
}

void UIAlertController::addAction(const UIAlertActionPtr& action) {
    if (!action) {
        return;
    }
    if (action->style() == UIAlertActionStyle::Cancel) {
        for (const auto& existing : actions_) {
            if (existing->style() == UIAlertActionStyle::Cancel) {
                UIKitDiagnostics::report("an alert controller can have only one cancel action; \"" +
                                         action->title() + "\" is not added");
                return;
            }
        }
    }
    actions_.push_back(action);
}

void UIAlertController::addTextFieldWithConfigurationHandler(
    const std::function<void(UITextField&)>& configure) {
    if (style_ != UIAlertControllerStyle::Alert) {
        UIKitDiagnostics::report("text fields can only be added to an alert, not to an action sheet");
        return;
    }
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 240, 24));
    if (configure) {
        configure(*field);
    }
    textFields_.push_back(field);
}

void UIAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Shown now: listed after the alerts shown before it.
    AlertRegistry::track(std::static_pointer_cast<UIAlertController>(shared_from_this()), false);
}

std::vector<std::string> UIAlertController::alertButtonTitles() const {
    std::vector<std::string> titles;
    for (const auto& action : actions_) {
        titles.push_back(action->title());
    }
    return titles;
}

bool UIAlertController::pressAlertButton(size_t index) {
    if (!isAlertVisible() || index >= actions_.size() || !actions_[index]->enabled) {
        return false;
    }
    auto keepAlive = shared_from_this();
    UIAlertActionPtr action = actions_[index];
    dismissViewControllerAnimated(false, [action] {
        if (action->handler()) {
            action->handler()(*action);
        }
    });
    return true;
}
