#pragma once
// The in-app banner, one per process: a strip with one line of white text across the top of a screen that
// goes away by itself 3 seconds after each showing. The default style is the feed's yellow prompt, the
// navigation style the live reminder (blue, an icon left and an arrow right) that may carry a tap action.
// A call while the strip is up reuses it unchanged, keeping its text and style.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UILabel.h"

class UIViewController;

enum class QVMessageHUDStyle : long { Default = 0, Navigation = 1 };

class QVMessageHUD {
  public:
    static constexpr double kHeight = 30;
    static constexpr double kNavigationHeight = 44;
    static constexpr double kShowSeconds = 3;

    static QVMessageHUD& shared();

    QVMessageHUDStyle style = QVMessageHUDStyle::Default;
    // The last message asked for.
    std::optional<std::string> message;
    std::function<void()> tapHandler;

    void showMessage(const std::string& text, QVMessageHUDStyle style, UIViewController& controller);
    // Stores the action and adds a one-tap recogniser to the strip on screen (there must be one).
    void addTapHandler(std::function<void()> handler);
    void handleTap();
    // Removes the strip at once and forgets it and the tap action.
    void hideMessage();

    // The strip while it is on screen, else none.
    UIViewPtr strip() const { return strip_; }
    UILabelPtr label() const { return label_; }

  private:
    void setupMessageView(const std::string& text);

    UIViewPtr strip_;
    UILabelPtr label_;
};
