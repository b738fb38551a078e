// The outside apps' callback URLs as the WeChat, QQ and Weibo SDK stand-ins read them: any text handed to
// the application as an open URL. Only URLs of a registered app's scheme are taken.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

struct Listener : WXApiDelegate, TencentSessionDelegate, QQApiInterfaceDelegate, WeiboSDKDelegate {
    void onAuthResp(const SendAuthResp&) override {}
    void onMessageResp(const SendMessageToWXResp&) override {}
    void tencentDidLogin() override {}
    void tencentDidNotLogin(bool) override {}
    void tencentDidNotNetWork() override {}
    void getUserInfoResponse(const APIResponse&) override {}
    void onResp(const SendMessageToQQResp&) override {}
    void didReceiveWeiboResponse(const WBBaseResponse&) override {}
};

}  // namespace

PALVUE_FUZZ_TARGET(sdk_callback) {
    static auto listener = std::make_shared<Listener>();
    static auto oauth = [] {
        WXApi::registerApp("fz");
        WeiboSDK::registerApp("fz");
        return TencentOAuth::initWithAppId("fz", listener);
    }();
    fuzz::FuzzInput input(data, size);
    std::string url = input.restText();
    bool wechat = WXApi::handleOpenURL(url, *listener);
    bool weibo = WeiboSDK::handleOpenURL(url, *listener);
    bool qqShare = QQApiInterface::handleOpenURL(url, *listener);
    bool qqLogin = TencentOAuth::HandleOpenURL(url);
    fuzz::require(!wechat || url.rfind("wxfz://", 0) == 0, "WeChat takes only its own scheme");
    fuzz::require(!weibo || url.rfind("wbfz://", 0) == 0, "Weibo takes only its own scheme");
    fuzz::require(!(qqShare || qqLogin) || url.rfind("tencentfz://", 0) == 0, "QQ takes only its own scheme");
    (void)oauth;
    return 0;
}
