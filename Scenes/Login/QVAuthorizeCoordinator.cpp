/*
 * Routes shares out to the WeChat, QQ and Weibo managers, the SMS composer or the pasteboard, and
 * routes callback URLs back in. The link between both directions is authorizeState on the single
 * coordinator: a share records its target there and handleOpenURL later picks the manager by it.
 * URLs are refused until registerApp has run. The outcome of a share goes to one weakly held
 * delegate, kept for the whole process, so a newer delegate replaces the older one.
 */
#include "Scenes/Login/QVAuthorizeCoordinator.h"

#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/Login/QVQQAuthorizeManager.h"
#include "Scenes/Login/QVSinaAuthorizeManager.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/UIPasteboard.h"

namespace {

// Held weakly, so a share waiting for its answer does not keep a closed screen alive.
std::weak_ptr<QVShareDelegate>& latestShareDelegate() {
    static std::weak_ptr<QVShareDelegate> delegate;
    return delegate;
}

bool& authorizeRegistered() {
    static bool registered = false;
    return registered;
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

bool QVAuthorizeCoordinator::handleOpenURL(const std::string& url) {
    if (!authorizeRegistered()) {
        return false;
    }
    // Both WeChat targets share one manager, as do both QQ targets; SMS and copy expect no
    // callback, so the URL is left untaken.
    switch (authorizeState) {
        case authorizeTypeWeChat:
        case authorizeTypeWeChatFriend:
            return QVWeChatAuthorizeManager::shareInstance()->handleOpenURL(url);
        case authorizeTypeSina:
            return QVSinaAuthorizeManager::shareInstance()->handleOpenURL(url);
        case authorizeTypeQQ:
        case authorizeTypeQQZone:
            return QVQQAuthorizeManager::shareInstance()->handleOpenURL(url);
        case authorizeTypeSms:
        case authorizeTypeCopy:
            break;
    }
    return false;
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
    // One stateless delegate serves every composer; the static pointer is never deleted, so it
    // stays valid until the process ends.
    static auto* outcome = new std::shared_ptr<SmsOutcome>(std::make_shared<SmsOutcome>());
    return *outcome;
}

}  // namespace

std::string QVAuthorizeCoordinator::smsBody(const std::string& text, const std::string& url) {
    // For text A and link u the body reads A"u"观看.【分享来自@Palvue】.
    return text + "\"" + url + "\"观看.【分享来自@Palvue】";
}

void QVAuthorizeCoordinator::share(int shareType, const std::string& text, const std::string& description,
                                   const std::string& url, const std::shared_ptr<UIImage>& image,
                                   const std::shared_ptr<UIViewController>& rootVC,
                                   const std::shared_ptr<QVShareDelegate>& delegate) {
    // Keeps the index shareType - 1 inside the seven entries of kStates below.
    if (shareType < 1 || shareType > 7) {
        return;
    }
    auto& coordinator = shareInstance();
    // Share numbers and AuthorizeType values disagree for 2 and 3: share 2 takes kStates[1],
    // authorizeTypeSina, whose raw value is 3, while share 3 gives authorizeTypeQQ, raw value 2. A
    // cast instead of the table would send Weibo callbacks to QQ.
    static constexpr AuthorizeType kStates[] = {
        authorizeTypeWeChat,       authorizeTypeSina, authorizeTypeQQ,  authorizeTypeQQZone,
        authorizeTypeWeChatFriend, authorizeTypeSms,  authorizeTypeCopy};
    coordinator.authorizeState = kStates[shareType - 1];
    // Types 1 to 5 need a picture; the return comes after authorizeState was set, and the delegate
    // hears nothing from here.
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
            // With no screen to present from, the composer is dropped and no toast follows.
            if (rootVC) {
                rootVC->presentViewController(composer, true);
            }
            break;
        }
        case 7:
            UIPasteboard::generalPasteboard().setString(url);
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
    // The local strong pointer keeps the delegate alive through the call; with none left the
    // outcome is dropped.
    if (auto delegate = shareResultDelegate()) {
        delegate->shareCompleteWithResult(success);
    }
}
