#pragma once
// The in-app banner, one per process: a yellow strip with one line of white text across the top of a
// screen that goes away by itself after 3 seconds. A call while the strip is up keeps the text shown.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"

class UIViewController;

enum class QVMessageHUDStyle : long { Default = 0 };

class QVMessageHUD {
  public:
    static constexpr double kHeight = 30;
    static constexpr double kShowSeconds = 3;

    static QVMessageHUD& shared();

    void showMessage(const std::string& text, QVMessageHUDStyle style, UIViewController& controller);

    // The strip while it is on screen, else none.
    UIViewPtr strip() const { return strip_; }
    UILabelPtr label() const { return label_; }

  private:
    UIViewPtr strip_;
    UILabelPtr label_;
};
