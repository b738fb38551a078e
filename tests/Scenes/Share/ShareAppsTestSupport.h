#pragma once
// The outside apps a share reaches (WeChat, Weibo, QQ stand-ins), as share tests set them up and read
// what each received.

#include <array>
#include <memory>
#include <optional>
#include <string>

class UIViewController;

namespace share_apps_test {

// Title, description and link, as the app of a target received them.
using Received = std::optional<std::array<std::string, 3>>;

// Gives the three apps test identifiers for the life of the object and puts everything back after it.
class OutsideApps {
  public:
    OutsideApps(const std::string& wechatAppId, const std::string& qqAppId, const std::string& weiboAppKey);
    ~OutsideApps();
    OutsideApps(const OutsideApps&) = delete;
    OutsideApps& operator=(const OutsideApps&) = delete;

    // Every app installed and registered afresh, with nothing it was asked before.
    static void fresh();
};

// What the app of share target 1 to 5 received last; none while it got nothing (or, when asked for, a
// WeChat message without its thumbnail).
Received receivedByApp(int type, bool withThumbImage = false);

// The body of the SMS composer `screen` shows; none while it shows none.
std::optional<std::string> smsBodyShownBy(const UIViewController& screen);

}  // namespace share_apps_test
