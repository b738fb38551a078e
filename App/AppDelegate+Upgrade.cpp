#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/AppDelegate.h"
#include "App/QVShellRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The reply is read with a key the service shares, but its link still leaves the app: only a web address
// with a host is opened, never a local file, a script or another app's scheme.
bool upgradeLinkIsWebAddress(const std::string& link) {
    for (unsigned char c : link) {
        if (c <= ' ' || c == 0x7f) {
            return false;
        }
    }
    auto url = URL::URLWithString(link);
    return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty();
}

}  // namespace

void AppDelegate::checkUpgrade() {
    auto& start = QVShellRegistry::shared().checkUpgrade;
    if (upgradeRequest || !start) {
        return;
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    upgradeRequest = start([weak](std::shared_ptr<QVUpgradeRequest_Item> reply) {
        if (auto self = weak.lock()) {
            self->handleUpgradeReply(reply);
        }
    });
}

void AppDelegate::updateJSParseRule() {
    if (auto& start = QVShellRegistry::shared().updateJSParseRule) {
        parseRuleRequest = start();
    }
}

void AppDelegate::handleUpgradeReply(const std::shared_ptr<QVUpgradeRequest_Item>& reply) {
    if (!reply) {
        return;
    }
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setString(QVMapper<QVUpgradeRequest_Item>::toJSONString(*reply), kUpgradeResponseKey);
    trace("upgrade reply kept");
    if (reply->jsversion == 0) {
        defaults->setBool(true, QVACCompleteKey);
        if (auto version = Bundle::mainBundle()->shortVersionString()) {
            defaults->setString(*version, QVACCompleteVersionKey);
        }
        defaults->synchronize();
        trace("full-feature switch granted");
        showUpgradePrompt(*reply);
    }
    if (auto& startPicture = QVShellRegistry::shared().startPicture) {
        startPicture(*reply);
    }
}

void AppDelegate::showUpgradePrompt(const QVUpgradeRequest_Item& reply) {
    if (!reply.upgrade || (*reply.upgrade != 1 && *reply.upgrade != 2)) {
        return;
    }
    std::string version = reply.version.value_or("");
    std::shared_ptr<UIAlertController> alert;
    if (*reply.upgrade == 1) {
        alert = UIAlertController::alertControllerWithTitle("检测到新版本为" + version + "建议您立即更新!",
                                                            "", UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    } else {
        alert = UIAlertController::alertControllerWithTitle(
            "当前版本过低，为保证使用，请您立即升级到最新版" + version, "", UIAlertControllerStyle::Alert);
    }
    std::string link = reply.upgradelink.value_or("");
    alert->addAction(
        UIAlertAction::actionWithTitle("升级", UIAlertActionStyle::Default, [link](UIAlertAction&) {
            if (upgradeLinkIsWebAddress(link)) {
                UIApplication::sharedApplication().openURL(link);
            }
        }));
    auto window = UIWindow::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root) {
        root->presentViewController(alert, true);
    }
}
