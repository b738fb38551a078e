#pragma once
// The hand-off point for the callbacks of the WeChat, QQ and Weibo apps and the share entry of the share
// sheets. A callback URL goes to the SDK of the pending target, which takes only its own app's scheme; the
// manager behind it takes a login answer only for the attempt it started (its own random state, once), so
// a link from any other app cannot complete or take over a login.

#include <memory>
#include <string>

class UIImage;
class UIViewController;

// Told how a share ended; the WeChat types (1 and 5) may also hear that WeChat is missing or too old.
class QVShareDelegate {
  public:
    virtual ~QVShareDelegate() = default;
    virtual void shareCompleteWithResult(bool success) = 0;
    virtual void appNotInstalledForShareType(int shareType) = 0;
    virtual void appNotSupportedForShareType(int shareType) = 0;
};

class QVAuthorizeCoordinator {
  public:
    // The target of the pending login or share; the raw values are what the login sends as its "type".
    enum AuthorizeType {
        authorizeTypeWeChat = 1,
        authorizeTypeQQ = 2,
        authorizeTypeSina = 3,
        authorizeTypeQQZone = 4,
        authorizeTypeWeChatFriend = 5,
        authorizeTypeSms = 6,
        authorizeTypeCopy = 7
    };
    enum HandleOpenUrlType { Login = 1, Share = 2 };
    AuthorizeType authorizeState = authorizeTypeQQ;
    HandleOpenUrlType handleType = Login;
    // Tells the delegate of the latest share how it ended, when that delegate still exists.
    static void reportShareResult(bool success);
    // The delegate of the latest share: every share sets it, also to none.
    static void setShareResultDelegate(const std::shared_ptr<QVShareDelegate>& delegate);
    static std::shared_ptr<QVShareDelegate> shareResultDelegate();

    static QVAuthorizeCoordinator& shareInstance();
    // Registers the QQ, Weibo and WeChat SDKs, in that order, with the application's identifiers; their
    // callback schemes follow from them.
    static void registerApp();
    static bool isRegistered();

    // Passes the URL to the SDK of the pending target (by authorizeState; nothing for SMS and copy), which
    // takes only its own app's callbacks; true when it took it.
    bool handleOpenURL(const std::string& url);

    // Shares through WeChat (1 chat, 5 Moments: the description as title), Weibo (2), QQ (3), QQ zone (4)
    // (each only with a picture; their managers tell the delegate the outcome), SMS (6: the message
    // composer over rootVC, its outcome shown as a toast) or the pasteboard (7, the link, nothing shown).
    static void share(int shareType, const std::string& text, const std::string& description,
                      const std::string& url, const std::shared_ptr<UIImage>& image,
                      const std::shared_ptr<UIViewController>& rootVC,
                      const std::shared_ptr<QVShareDelegate>& delegate);

    // The body the SMS composer is given for a shared text and link.
    static std::string smsBody(const std::string& text, const std::string& url);
};
