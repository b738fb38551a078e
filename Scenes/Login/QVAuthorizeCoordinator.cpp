#include "Scenes/Login/QVAuthorizeCoordinator.h"

#include "App/API/QVSettings.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/WXApi.h"

namespace {

bool& authorizeRegistered() {
    static bool registered = false;
    return registered;
}

std::string lowered(std::string text) {
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

QVAuthorizeCoordinator& QVAuthorizeCoordinator::shareInstance() {
    static QVAuthorizeCoordinator coordinator;
    return coordinator;
}

void QVAuthorizeCoordinator::registerApp() {
    authorizeRegistered() = true;
    QVWeChatAuthorizeManager::shareInstance()->registerApp();
}

bool QVAuthorizeCoordinator::isRegistered() {
    return authorizeRegistered();
}

std::string QVAuthorizeCoordinator::schemeFor(Platform platform) {
    switch (platform) {
        case Platform::WeChat:
            return "wx" + QVSettings::value("PALVUE_WECHAT_APPID").value_or("palvue");
        case Platform::Weibo:
            return "wb" + QVSettings::value("PALVUE_WEIBO_APPKEY").value_or("palvue");
        case Platform::QQLogin:
        case Platform::QQShare:
            return "tencent" + QVSettings::value("PALVUE_QQ_APPID").value_or("palvue");
    }
    return {};
}

void QVAuthorizeCoordinator::beginOperation(Platform platform) {
    current_ = platform;
}

void QVAuthorizeCoordinator::endOperation() {
    current_.reset();
}

void QVAuthorizeCoordinator::setSDKHandler(Platform platform, SDKHandler handler) {
    handlers_[platform] = std::move(handler);
}

bool QVAuthorizeCoordinator::handleOpenURL(const std::string& url) {
    if (authorizeRegistered() &&
        (authorizeState == authorizeTypeWeChat || authorizeState == authorizeTypeWeChatFriend) &&
        WXApi::handleOpenURL(url, *QVWeChatAuthorizeManager::shareInstance())) {
        return true;
    }
    if (!current_ || !authorizeRegistered()) {
        return false;
    }
    auto parsed = URL::URLWithString(url);
    if (!parsed || lowered(parsed->scheme()) != lowered(schemeFor(*current_))) {
        return false;
    }
    auto handler = handlers_.find(*current_);
    if (handler == handlers_.end() || !handler->second) {
        return false;
    }
    handler->second(url);
    return true;
}

void QVAuthorizeCoordinator::share(int shareType, const std::string& text, const std::string& description,
                                   const std::string& url, const std::shared_ptr<UIImage>& image,
                                   const std::shared_ptr<UIViewController>& rootVC,
                                   const std::shared_ptr<QVShareDelegate>& delegate) {
    auto& shares = shareInstance().shares;
    shares.push_back({shareType, text, description, url, image, rootVC, delegate});
    if (shares.size() > kKeptShares) {
        shares.pop_front();
    }
}

void QVAuthorizeCoordinator::reportShareResult(bool success) {
    auto& shares = shareInstance().shares;
    if (shares.empty()) {
        return;
    }
    if (auto delegate = shares.back().delegate.lock()) {
        delegate->shareCompleteWithResult(success);
    }
}
