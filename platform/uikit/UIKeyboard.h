#pragma once
// The on-screen keyboard: it comes up when a text input becomes the first responder and goes down when
// the last one resigns (passing the first responder from one text input to another leaves it up), posting
// the will-show/will-hide notifications at once and the did-show/did-hide ones when its animation ends on
// the main run loop's clock. The user info holds the begin and end frames (screen coordinates, objects
// with "x", "y", "width" and "height"), the animation duration in seconds and the animation curve.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/uikit/Geometry.h"

class Timer;

// Posted first whenever the keyboard is about to move, coming up or going down.
inline const std::string UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const std::string UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class UIKeyboard {
  public:
    static UIKeyboard& shared();

    bool isVisible() const { return visible_; }
    // Where the keyboard is (visible) or would be (hidden): the bottom of the main screen.
    CGRect frame() const;

    double height = 216;
    double animationDuration = 0.25;
    // The phone's own keyboard curve, outside the four named ones.
    long animationCurve = 7;

    // Called by text inputs as they begin and end editing; nothing happens when already in that state.
    void show();
    void hide();
    // While the first responder passes from one view to another, hiding waits for the new one's say.
    void setHandingOver(bool handingOver) { handingOver_ = handingOver; }

    // Reads a frame written into keyboard user info; empty when it is missing or malformed.
    static std::optional<CGRect> rectFromUserInfo(const nlohmann::json& userInfo, const std::string& key);
    // Down at once, posting nothing (between tests).
    void reset();

  private:
    void move(bool visible);

    bool visible_ = false;
    bool handingOver_ = false;
    std::shared_ptr<Timer> didTimer_;
};
