/*
 * Puts the SDKs of three outside apps into a known state for share tests and reads back the last
 * message an app was handed. The `OutsideApps` constructor just writes settings, so a test still
 * calls `fresh()` to have the apps registered and installed before it shares. Settings and SDK
 * state belong to the whole process, so two such objects must not overlap: the first to go clears
 * both for the other.
 */
#include "tests/Scenes/Share/ShareAppsTestSupport.h"

#include "App/API/QVSettings.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/uikit/MFMessageComposeViewController.h"

namespace share_apps_test {

namespace {

// The constructor fills these by index, so the order WeChat, QQ, Weibo must stay.
constexpr const char* kAppSettings[] = {"PALVUE_WECHAT_APPID", "PALVUE_QQ_APPID", "PALVUE_WEIBO_APPKEY"};

}  // namespace

OutsideApps::OutsideApps(const std::string& wechatAppId, const std::string& qqAppId,
                         const std::string& weiboAppKey) {
    QVSettings::set(kAppSettings[0], wechatAppId);
    QVSettings::set(kAppSettings[1], qqAppId);
    QVSettings::set(kAppSettings[2], weiboAppKey);
}

OutsideApps::~OutsideApps() {
    WXApi::reset();
    QQApi::reset();
    WeiboSDK::reset();
    for (const char* setting : kAppSettings) {
        QVSettings::set(setting, std::nullopt);
    }
}

void OutsideApps::fresh() {
    // The resets come first, so they cannot undo the registration and the flags that follow.
    WXApi::reset();
    QQApi::reset();
    WeiboSDK::reset();
    QVAuthorizeCoordinator::registerApp();
    WXApi::setInstalled(true);
    QQApi::setInstalled(true);
    WeiboSDK::setInstalled(true);
}

Received receivedByApp(int type, bool withThumbImage) {
    if (type == 1 || type == 5) {
        auto requests = WXApi::messageRequests();
        // Type 1 needs scene 0 and type 5 scene 1, so a last message for the other scene counts as
        // none. The empty check must stay ahead of `back()`.
        if (requests.empty() || requests.back().scene != (type == 1 ? 0 : 1) ||
            (withThumbImage && !requests.back().thumbImage)) {
            return std::nullopt;
        }
        return std::array<std::string, 3>{requests.back().title, requests.back().description,
                                          requests.back().url};
    }
    if (type == 2) {
        auto requests = WeiboSDK::messageRequests();
        if (requests.empty() || !requests.back().message.mediaObject) {
            return std::nullopt;
        }
        // For Weibo the description is the message's own text; title and link come from the media
        // object.
        const auto& message = requests.back().message;
        return std::array<std::string, 3>{message.mediaObject->title, message.text,
                                          message.mediaObject->webpageUrl};
    }
    if (type == 3 || type == 4) {
        auto requests = QQApiInterface::messageRequests();
        // Type 3 wants `toQZone` false and type 4 wants it true.
        if (requests.empty() || requests.back().toQZone != (type == 4)) {
            return std::nullopt;
        }
        const auto& news = requests.back().message;
        return std::array<std::string, 3>{news.title, news.description, news.url};
    }
    return std::nullopt;
}

std::optional<std::string> smsBodyShownBy(const UIViewController& screen) {
    // The cast gives null when nothing is presented or the presented screen is of another kind. A
    // composer with an empty body still yields a value.
    auto composer =
        std::dynamic_pointer_cast<MFMessageComposeViewController>(screen.presentedViewController());
    return composer ? std::optional<std::string>(composer->body) : std::nullopt;
}

}  // namespace share_apps_test
