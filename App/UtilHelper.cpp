#include "App/UtilHelper.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "App/View/UIImage+QV.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<UtilHelper> UtilHelper::shared() {
    static auto instance = std::make_shared<UtilHelper>();
    return instance;
}

std::shared_ptr<UtilHelper> UtilHelper::sharedInstance() {
    static auto instance = std::make_shared<UtilHelper>();
    return instance;
}

std::string UtilHelper::curTime() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return timeText(std::chrono::duration<double, std::milli>(since).count());
}

std::string UtilHelper::timeText(double milliseconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", milliseconds);
    std::string text(buffer);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

void UtilHelper::displayMessage(const std::string& message, double delay, bool userInteraction) {
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window) {
        return;
    }
    auto hud = std::make_shared<MBProgressHUD>(window);
    hud->setMode(MBProgressHUDMode::Text);
    hud->label()->setText(message);
    hud->removeFromSuperViewOnHide = true;
    hud->setUserInteractionEnabled(userInteraction);
    window->addSubview(hud);
    hud->show(true);
    hud->hide(true, delay);
}

std::string UtilHelper::getDocumentPath() {
    return Sandbox::documentsDirectory();
}

std::string UtilHelper::getUEStartImgPath() {
    return getDocumentPath() + "/startImg";
}

std::string UtilHelper::convertToValidFilePath(const std::string& path) {
    std::string result;
    for (char c : path) {
        if (c != '/' && c != '.') {
            result.push_back(c);
        }
    }
    return result;
}

UIImagePtr UtilHelper::imageWithPath(const std::string& address) {
    std::string file = getUEStartImgPath() + "/" + convertToValidFilePath(address);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        return UIImage::imageWithContentsOfFile(file);
    }
    return imageWithName(kDefaultStartImageName);
}

void UtilHelper::beginAnimation(const std::shared_ptr<CALayer>& layer, double from, double to,
                                std::function<void()> block, double duration) {
    if (!layer) {
        return;
    }
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->fromValue = from;
    fade->toValue = to;
    fade->duration = duration;
    fade->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    fade->completion = [block](bool) {
        if (block) {
            block();
        }
    };
    layer->addAnimation(fade, kFadeAnimationKey);
}

bool UtilHelper::isAppFirstStartup() {
    return !UserDefaults::standardUserDefaults()->boolForKey(kStartupFlagKey);
}

void UtilHelper::jumpToAppSetting() {
    std::string address = "prefs:root=" + Bundle::mainBundle()->bundleIdentifier().value_or("");
    if (!URL::URLWithString(address)) {
        return;
    }
    UIApplication::sharedApplication().openURL(address);
}
