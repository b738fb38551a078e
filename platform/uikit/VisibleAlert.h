#pragma once
// An alert as a test sees it while it is on screen: its texts and buttons, and a way to press a button as
// the user would. Alert views and alert controllers both answer through this.

#include <string>
#include <vector>

class VisibleAlert {
  public:
    virtual ~VisibleAlert() = default;

    virtual std::string alertTitle() const = 0;
    virtual std::string alertMessage() const = 0;
    // In the order the buttons (actions) were added.
    virtual std::vector<std::string> alertButtonTitles() const = 0;
    virtual bool isAlertVisible() const = 0;
    // Presses the button as the user would: the alert goes away and its handler or delegate hears it.
    // False when there is no such button or it is disabled.
    virtual bool pressAlertButton(size_t index) = 0;
};
