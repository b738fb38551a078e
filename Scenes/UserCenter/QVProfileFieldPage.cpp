#include "Scenes/UserCenter/QVProfileFieldPage.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"

namespace profile_field {

std::shared_ptr<UIButton> addConfirmButton(UIViewController& page, const std::weak_ptr<void>& target,
                                           std::function<void(UIButton&)> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame({0, 0, 54, 30});
    button->setBackgroundColor(UIColor::clearColor());
    button->setTitle("确定", UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    button->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("#c5242b"), {1, 1}),
                               UIControlStateNormal);
    button->layer()->cornerRadius = 4;
    button->setClipsToBounds(true);
    button->addTarget(
        target, [action = std::move(action)](UIControl& sender) { action(static_cast<UIButton&>(sender)); },
        UIControlEventTouchUpInside);
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    space->width = -6;
    page.navigationItem()->rightBarButtonItems = {space, UIBarButtonItem::withCustomView(button)};
    return button;
}

void send(std::shared_ptr<QVUpdataUserinfoRequest>& slot, Change change,
          const std::weak_ptr<UIViewController>& page, const std::shared_ptr<UIButton>& button) {
    if (slot) {
        slot->cancelRequest();
    }
    if (button) {
        button->setUserInteractionEnabled(false);
    }
    auto user = QVUserSession::storedUser();
    slot = std::make_shared<QVUpdataUserinfoRequest>();
    slot->dynamicParameters = change.parameters;
    std::weak_ptr<UIButton> weakButton = button;
    slot->startRequest([user, page, weakButton, change = std::move(change)](const std::any& model,
                                                                            std::shared_ptr<Error> error) {
        if (auto pressed = weakButton.lock()) {
            pressed->setUserInteractionEnabled(true);
        }
        auto reply = std::any_cast<QVUpdataUserinfoModel>(&model);
        if (error || !reply) {
            return;
        }
        if (sessionEnded(user)) {
            return;
        }
        if (reply->code != 0) {
            login_support::toast(reply->msg);
            return;
        }
        if (user) {
            change.write(*user);
            QVUserSession::store(*user);
            QVHistoryController1::shared()->loadHistoryItemsFromRemote(
                [](const std::vector<std::shared_ptr<QVHistoryItem>>&, bool) {}, nullptr);
        } else {
            QVUserSession::removeUser();
        }
        UserDefaults::standardUserDefaults()->synchronize();
        login_support::toast(change.successToast);
        if (change.beforeClose) {
            change.beforeClose();
        }
        auto self = page.lock();
        if (auto navigation = self ? self->navigationController() : nullptr) {
            navigation->popViewControllerAnimated(true);
        }
    });
}

bool sessionEnded(const std::shared_ptr<QVUserinfoModel>& then) {
    if (!then) {
        return false;
    }
    auto current = QVUserSession::storedUser();
    return !current || current->token != then->token || current->userId != then->userId;
}

}  // namespace profile_field
