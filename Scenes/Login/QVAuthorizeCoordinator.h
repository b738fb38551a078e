#pragma once
// The hand-off point for the callbacks of the WeChat, QQ and Weibo apps: a callback URL reaches a
// platform's SDK only while a login or share of that platform is under way and only when its scheme is
// that platform's, so a link from any other app cannot complete a login it did not start.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// One share handed to the coordinator.
struct QVShareRequest {
    int type = 0;
    std::string text;
    std::string description;
    std::string url;
    std::shared_ptr<UIImage> image;
    std::weak_ptr<UIViewController> rootVC;
    std::weak_ptr<QVShareDelegate> delegate;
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

    enum class Platform { WeChat, Weibo, QQLogin, QQShare };
    // What the SDK does with a callback that reached it.
    using SDKHandler = std::function<void(const std::string& url)>;

    static QVAuthorizeCoordinator& shareInstance();
    // Registers the QQ, Weibo and WeChat SDKs, in that order, with the application's identifiers; their
    // callback schemes follow from them.
    static void registerApp();
    static bool isRegistered();

    // The callback scheme of a platform ("wx<id>", "tencent<id>", "wb<key>").
    static std::string schemeFor(Platform platform);

    void beginOperation(Platform platform);
    void endOperation();
    std::optional<Platform> operationInProgress() const { return current_; }
    void setSDKHandler(Platform platform, SDKHandler handler);

    // Passes the URL to the SDK of the pending target (by authorizeState; nothing for SMS and copy), which
    // takes only its own app's callbacks, else to the handler of the operation under way when the URL
    // belongs to it; true when one took it.
    bool handleOpenURL(const std::string& url);

    // Shares through WeChat (1 chat, 5 Moments: the description as title), Weibo (2), QQ (3), QQ zone (4)
    // (each only with a picture; their managers tell the delegate the outcome), SMS (6: the message
    // composer over rootVC, its outcome shown as a toast) or the pasteboard (7, the link, then the toast
    // kCopiedText on the key window). The last
    // `kKeptShares` shares are kept as received, oldest first.
    static void share(int shareType, const std::string& text, const std::string& description,
                      const std::string& url, const std::shared_ptr<UIImage>& image,
                      const std::shared_ptr<UIViewController>& rootVC,
                      const std::shared_ptr<QVShareDelegate>& delegate);
    static constexpr std::size_t kKeptShares = 50;
    static constexpr const char* kCopiedText = "复制成功";
    static constexpr double kCopiedSeconds = 1.5;
    std::deque<QVShareRequest> shares;

    // The body the SMS composer is given for a shared text and link.
    static std::string smsBody(const std::string& text, const std::string& url);

  private:
    std::optional<Platform> current_;
    std::map<Platform, SDKHandler> handlers_;
};
