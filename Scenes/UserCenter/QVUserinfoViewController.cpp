#include "Scenes/UserCenter/QVUserinfoViewController.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "App/API/UtilUser.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

namespace {

constexpr double kRowHeight = 44;

}  // namespace

void QVUserinfoViewController::viewDidLoad() {
    setTitle("用户信息");
    rows_ = std::make_shared<UIView>(CGRect{0, 74, view()->bounds().size.width, kRowHeight * 4});
    view()->addSubview(rows_);
    auto logout = UIButton::buttonWithType(UIButtonType::Custom);
    logout->setTitle("退出登录", UIControlStateNormal);
    logout->accessibilityLabel = "退出登录";
    logout->setFrame({0, 74 + kRowHeight * 4 + 20, view()->bounds().size.width, kRowHeight});
    std::weak_ptr<QVUserinfoViewController> weak =
        std::static_pointer_cast<QVUserinfoViewController>(shared_from_this());
    logout->addTarget(
        weak,
        [weak](UIControl&) {
            // On the next turn, as a table row's selection would.
            DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) {
                    self->requestForLogout();
                }
            });
        },
        UIControlEventTouchUpInside);
    view()->addSubview(logout);
}

void QVUserinfoViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    initUserInfo();
}

void QVUserinfoViewController::initUserInfo() {
    auto user = QVUserSession::storedUser();
    if (!user || !rows_) {
        return;
    }
    for (const auto& row : rows_->subviews()) {
        row->removeFromSuperview();
    }
    const std::pair<std::string, std::string> rows[] = {
        {"昵称", user->userName.value_or("")},
        {"性别", user->gender.value_or("")},
        {"年龄", UtilUser::getAgeDesc(user->age)},
        {"手机号", user->phoneNumber ? *user->phoneNumber : " "}};
    double y = 0;
    double width = rows_->bounds().size.width;
    for (const auto& [title, text] : rows) {
        auto titleLabel = std::make_shared<UILabel>(CGRect{15, y, 80, kRowHeight});
        titleLabel->setText(title);
        auto contentLabel = std::make_shared<UILabel>(CGRect{width - 250, y, 215, kRowHeight});
        contentLabel->setText(text);
        contentLabel->textAlignment = NSTextAlignment::Right;
        rows_->addSubview(titleLabel);
        rows_->addSubview(contentLabel);
        y += kRowHeight;
    }
}

void QVUserinfoViewController::requestForLogout() {
    if (logoutRequest) {
        logoutRequest->cancelRequest();
    }
    auto& center = NotificationCenter::defaultCenter();
    // While the record, and with it the token, still exists: the shell uploads the local history.
    center.postNotificationName(QVWillLogoutNotification);
    // The server is told with the token still in the common parameters; its answer changes nothing here,
    // so an unreachable server cannot keep the user logged in on this device.
    logoutRequest = std::make_shared<QVLogoutRequest>();
    logoutRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
    std::weak_ptr<UIViewController> weak = shared_from_this();
    DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (auto navigation = self ? self->navigationController() : nullptr) {
            navigation->popViewControllerAnimated(true);
        }
    });
    QVUserSession::clear();
    center.postNotificationName(QVUserPostNotiName::Logout);
    center.postNotificationName(QVLogoutNotification);
}
