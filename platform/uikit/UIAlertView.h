#pragma once
// The old-style alert: title, message and buttons (the cancel button first), a delegate told which button
// was pressed, and show. A shown alert stays alive and listed among the visible alerts until a button is
// pressed or it is dismissed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/VisibleAlert.h"

class UIAlertView : public UIView, public VisibleAlert {
  public:
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                const std::vector<std::string>& otherButtonTitles);
    std::string className() const override { return "UIAlertView"; }
    std::string debugText() const override { return title; }

    std::string title;
    std::string message;
    std::weak_ptr<UIAlertViewDelegate> delegate;

    // Returns the new button's index.
    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    // -1 when there is no cancel button.
    long cancelButtonIndex() const { return cancelButtonIndex_; }
    long firstOtherButtonIndex() const;

    void show();
    bool isVisible() const { return visible_; }
    // Takes the alert away as if `index` was pressed, without telling the delegate of a press.
    void dismissWithClickedButtonIndex(long index, bool animated);
    // The system takes the alert away (the app leaves the foreground, say): the delegate's alertViewCancel.
    void cancel();

    std::string alertTitle() const override { return title; }
    std::string alertMessage() const override { return message; }
    std::vector<std::string> alertButtonTitles() const override { return buttons_; }
    bool isAlertVisible() const override { return visible_; }
    bool pressAlertButton(size_t index) override;

  private:
    std::vector<std::string> buttons_;
    long cancelButtonIndex_ = -1;
    bool visible_ = false;
};

using UIAlertViewPtr = std::shared_ptr<UIAlertView>;
