#include "Scenes/Login/QVAuthorizeCoordinator.h"

#include "App/API/QVSettings.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/Login/QVQQAuthorizeManager.h"
#include "Scenes/Login/QVSinaAuthorizeManager.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/WXApi.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::weak_ptr<QVShareDelegate>& latestShareDelegate() {
    static std::weak_ptr<QVShareDelegate> delegate;
    return delegate;
}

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
    QVQQAuthorizeManager::shareInstance()->registerApp();
    QVSinaAuthorizeManager::shareInstance()->registerApp();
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
    if (authorizeRegistered()) {
        bool taken = false;
        switch (authorizeState) {
            case authorizeTypeWeChat:
            case authorizeTypeWeChatFriend:
                taken = WXApi::handleOpenURL(url, *QVWeChatAuthorizeManager::shareInstance());
                break;
            case authorizeTypeSina:
                taken = QVSinaAuthorizeManager::shareInstance()->handleOpenURL(url);
                break;
            case authorizeTypeQQ:
            case authorizeTypeQQZone:
                taken = QVQQAuthorizeManager::shareInstance()->handleOpenURL(url);
                break;
            case authorizeTypeSms:
            case authorizeTypeCopy:
                break;
        }
        if (taken) {
            return true;
        }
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

namespace {

// The composer's delegate: it closes the composer and says how the message went.
class SmsOutcome : public MFMessageComposeViewControllerDelegate {
  public:
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                         MessageComposeResult result) override {
        controller.dismissViewControllerAnimated(false);
        switch (result) {
            case MessageComposeResult::Cancelled:
                login_support::toast("发送取消");
                break;
            case MessageComposeResult::Sent:
                login_support::toast("发送成功");
                break;
            case MessageComposeResult::Failed:
                login_support::toast("发送失败");
                break;
            default:
                login_support::toast("缺失");
                break;
        }
    }
};

std::shared_ptr<SmsOutcome> smsOutcome() {
    static auto* outcome = new std::shared_ptr<SmsOutcome>(std::make_shared<SmsOutcome>());
    return *outcome;
}

}  // namespace

std::string QVAuthorizeCoordinator::smsBody(const std::string& text, const std::string& url) {
    return text + "\"" + url + "\"观看.【分享来自@Palvue】";
}

void QVAuthorizeCoordinator::share(int shareType, const std::string& text, const std::string& description,
                                   const std::string& url, const std::shared_ptr<UIImage>& image,
                                   const std::shared_ptr<UIViewController>& rootVC,
                                   const std::shared_ptr<QVShareDelegate>& delegate) {
    if (shareType < 1 || shareType > 7) {
        return;
    }
    auto& coordinator = shareInstance();
    auto& shares = coordinator.shares;
    shares.push_back({shareType, text, description, url, image, rootVC, delegate});
    if (shares.size() > kKeptShares) {
        shares.pop_front();
    }
    static constexpr AuthorizeType kStates[] = {
        authorizeTypeWeChat,       authorizeTypeSina, authorizeTypeQQ,  authorizeTypeQQZone,
        authorizeTypeWeChatFriend, authorizeTypeSms,  authorizeTypeCopy};
    coordinator.authorizeState = kStates[shareType - 1];
    if (shareType <= 5 && !image) {
        return;
    }
    switch (shareType) {
        case 1:
            QVWeChatAuthorizeManager::shareToWeChat(text, description, url, image, delegate);
            break;
        case 2:
            QVSinaAuthorizeManager::shareToSina(text, description, url, image, delegate);
            break;
        case 3:
            QVQQAuthorizeManager::shareToQQ(text, description, url, image, delegate);
            break;
        case 4:
            QVQQAuthorizeManager::shareToQQZone(text, description, url, image, delegate);
            break;
        case 5:
            QVWeChatAuthorizeManager::shareToWeChatFriends(description, "", url, image, delegate);
            break;
        case 6: {
            auto composer = std::make_shared<MFMessageComposeViewController>();
            composer->body = smsBody(text, url);
            composer->messageComposeDelegate = smsOutcome();
            if (rootVC) {
                rootVC->presentViewController(composer, true);
            }
            break;
        }
        case 7:
            UIPasteboard::generalPasteboard().setString(url);
            // Said only once the link is really on the pasteboard.
            showToastMessage(kCopiedText, UIApplication::sharedApplication().keyWindow(), kCopiedSeconds);
            break;
        default:
            break;
    }
}

void QVAuthorizeCoordinator::setShareResultDelegate(const std::shared_ptr<QVShareDelegate>& delegate) {
    latestShareDelegate() = delegate;
}

std::shared_ptr<QVShareDelegate> QVAuthorizeCoordinator::shareResultDelegate() {
    return latestShareDelegate().lock();
}

void QVAuthorizeCoordinator::reportShareResult(bool success) {
    if (auto delegate = shareResultDelegate()) {
        delegate->shareCompleteWithResult(success);
    }
}
