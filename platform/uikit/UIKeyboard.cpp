#include "platform/uikit/UIKeyboard.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"

namespace {
nlohmann::json rectJSON(const CGRect& rect) {
    return {
        {"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width}, {"height", rect.size.height}};
}
}  // namespace

UIKeyboard& UIKeyboard::shared() {
    static UIKeyboard keyboard;
    return keyboard;
}

CGRect UIKeyboard::frame() const {
    CGRect screen = UIScreen::mainScreen().bounds();
    double top = visible_ ? CGRectGetMaxY(screen) - height : CGRectGetMaxY(screen);
    return CGRectMake(CGRectGetMinX(screen), top, screen.size.width, height);
}

void UIKeyboard::show() {
    if (!visible_) {
        move(true);
    }
}

void UIKeyboard::hide() {
    if (visible_ && !handingOver_) {
        move(false);
    }
}

void UIKeyboard::move(bool visible) {
    if (didTimer_) {
        didTimer_->invalidate();
        didTimer_.reset();
    }
    CGRect begin = frame();
    visible_ = visible;
    nlohmann::json userInfo = {{UIKeyboardFrameBeginUserInfoKey, rectJSON(begin)},
                               {UIKeyboardFrameEndUserInfoKey, rectJSON(frame())},
                               {UIKeyboardAnimationDurationUserInfoKey, animationDuration},
                               {UIKeyboardAnimationCurveUserInfoKey, animationCurve}};
    auto& center = NotificationCenter::defaultCenter();
    center.postNotificationName(UIKeyboardWillChangeFrameNotification, {}, userInfo);
    center.postNotificationName(visible ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, {},
                                userInfo);
    const std::string& did = visible ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification;
    didTimer_ = RunLoop::main().performAfter(animationDuration, [did, userInfo] {
        NotificationCenter::defaultCenter().postNotificationName(did, {}, userInfo);
    });
}

void UIKeyboard::reset() {
    if (didTimer_) {
        didTimer_->invalidate();
        didTimer_.reset();
    }
    visible_ = false;
    handingOver_ = false;
}

std::optional<CGRect> UIKeyboard::rectFromUserInfo(const nlohmann::json& userInfo, const std::string& key) {
    if (!userInfo.is_object() || !userInfo.contains(key)) {
        return std::nullopt;
    }
    const auto& rect = userInfo.at(key);
    for (const char* field : {"x", "y", "width", "height"}) {
        if (!rect.is_object() || !rect.contains(field) || !rect.at(field).is_number()) {
            return std::nullopt;
        }
    }
    return CGRectMake(rect.at("x").get<double>(), rect.at("y").get<double>(), rect.at("width").get<double>(),
                      rect.at("height").get<double>());
}
