/*
 * Runs the code step of the phone login: on load it builds the page, starts the countdown and
 * requests the SMS, and the login button then sends number and code to the service. A repeating
 * timer and the return to the foreground both lead to one step that recomputes the seconds left
 * from the wall clock, so neither keeps a count of its own. An accepted login is stored first,
 * then announced by notification, and last the page is dismissed and its handler called. The
 * timer, observer and request closures hold the page weakly, so it can go away while they are
 * pending.
 */
#include "Scenes/Login/QVCodeLoginViewController.h"

#include <chrono>
#include <cmath>

#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserRequests.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/UserCenter/QVChangeHeadIconView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr const char* kCountdownText = "秒后可\n重新获取";
constexpr std::size_t kMaxCodeLength = 7;

}  // namespace

// The default clock gives seconds as a double, so that the fraction survives for the rounding in
// the countdown.
QVCodeLoginViewController::QVCodeLoginViewController()
    : wallClock([] {
          return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      }) {}

// The main run loop would go on firing a repeating timer after the page is gone, so it is stopped
// here, and the observer is taken out of the process-wide centre.
QVCodeLoginViewController::~QVCodeLoginViewController() {
    if (timer) {
        timer->invalidate();
    }
    if (foregroundToken_) {
        NotificationCenter::defaultCenter().removeObserver(foregroundToken_);
    }
}

void QVCodeLoginViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The views must exist before the countdown starts, because its steps write to repeatButton.
    setupUI();
    // Timers stand still while the application is in the background; the count is brought up to the wall
    // clock as soon as it comes back.
    std::weak_ptr<QVCodeLoginViewController> weak =
        std::static_pointer_cast<QVCodeLoginViewController>(shared_from_this());
    foregroundToken_ = NotificationCenter::defaultCenter().addObserverForName(
        UIApplicationWillEnterForegroundNotification, {}, [weak](const Notification&) {
            // countingBool keeps a return to the foreground from running a step after the
            // countdown has ended or the page was left.
            if (auto self = weak.lock(); self && self->countingBool) {
                self->setSettingButtonsEnabled();
            }
        });
    startCountdown();
    getSmsCodeAction();
}

void QVCodeLoginViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::whiteColor());
}

void QVCodeLoginViewController::setupUI() {
    std::weak_ptr<QVCodeLoginViewController> weak =
        std::static_pointer_cast<QVCodeLoginViewController>(shared_from_this());
    // Wraps a member function as a control action that does nothing once the page is gone; the
    // controls belong to the page, so a strong capture would form a cycle.
    auto act = [weak](void (QVCodeLoginViewController::*method)()) {
        return [weak, method](UIControl&) {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    };
    login_support::setPageTitle(*this, "登录");
    double width = view()->bounds().size.width;
    CGRect button{(width - 220) / 2, 199.5, 220, 40};
    loginButton = login_support::mainButton("登录");
    loginButton->setFrame(button);
    loginButton->addTarget(weak, act(&QVCodeLoginViewController::loginAction), UIControlEventTouchUpInside);
    view()->addSubview(loginButton);

    auto small = UIFont::systemFontOfSize(11);
    firstLabel = std::make_shared<UILabel>(CGRect{0, 102, width, 15});
    firstLabel->textAlignment = NSTextAlignment::Center;
    auto grey = UIColor::colorWithHexString("#444444");
    NSAttributedString sent("已发送 ", {.font = small, .foregroundColor = grey});
    sent.append(NSAttributedString(
        "短信验证码", {.font = small, .foregroundColor = UIColor::colorWithHexString("#00a9e0")}));
    sent.append(NSAttributedString(" 到 " + phoneNumber, {.font = small, .foregroundColor = grey}));
    firstLabel->setAttributedText(sent);
    view()->addSubview(firstLabel);

    // Occupies y 92 to 122 and is added later, so when shown it covers firstLabel, which lies at
    // 102 to 117.
    smsCodeFailureLabel = std::make_shared<UILabel>(CGRect{button.origin.x, 92, button.size.width, 30});
    smsCodeFailureLabel->setBackgroundColor(UIColor::colorWithHexString("#fff4d6"));
    smsCodeFailureLabel->layer()->cornerRadius = 5;
    smsCodeFailureLabel->layer()->borderWidth = 1;
    smsCodeFailureLabel->layer()->borderColor = UIColor::colorWithHexString("#ffb935");
    smsCodeFailureLabel->setClipsToBounds(true);
    smsCodeFailureLabel->setFont(UIFont::systemFontOfSize(15));
    smsCodeFailureLabel->setTextColor(UIColor::colorWithHexString("#c5242b"));
    smsCodeFailureLabel->textAlignment = NSTextAlignment::Center;
    smsCodeFailureLabel->setText("验证码已失效");
    smsCodeFailureLabel->setHidden(true);
    view()->addSubview(smsCodeFailureLabel);

    auto underline = std::make_shared<UIView>(CGRect{button.origin.x, 176.5, 125, 0.5});
    underline->setBackgroundColor(UIColor::colorWithHexString("#999999"));
    view()->addSubview(underline);

    smsCodeTextField->clearButtonMode = UITextFieldViewMode::WhileEditing;
    smsCodeTextField->keyboardType = UIKeyboardType::NumberPad;
    smsCodeTextField->placeholder = "输入验证码";
    smsCodeTextField->accessibilityLabel = "验证码";
    smsCodeTextField->delegate = weak;
    smsCodeTextField->textColor = UIColor::colorWithHexString("#999999");
    smsCodeTextField->font = UIFont::systemFontOfSize(22);
    smsCodeTextField->setFrame({button.origin.x, 139, 125, 22.5});
    view()->addSubview(smsCodeTextField);

    repeatButton = UIButton::buttonWithType(UIButtonType::Custom);
    repeatButton->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    repeatButton->setTitleColor(grey, UIControlStateNormal);
    repeatButton->setTitleColor(UIColor::colorWithHexString("#999999"), UIControlStateDisabled);
    // The button starts disabled and its disabled title is the countdown, which shows 60 before
    // the first timer step a second later.
    repeatButton->setEnabled(false);
    repeatButton->titleLabel()->setNumberOfLines(0);
    repeatButton->setTitle(std::to_string(kCountdownSeconds) + kCountdownText, UIControlStateDisabled);
    repeatButton->titleLabel()->setFont(small);
    // Field 125, gap 10 and button 85 add up to the 220 points of the login button below.
    repeatButton->setFrame({button.origin.x + 125 + 10, 134, 85, 40});
    repeatButton->addTarget(weak, act(&QVCodeLoginViewController::againGetSmsCodeAction),
                            UIControlEventTouchUpInside);
    view()->addSubview(repeatButton);

    login_support::addAgreementLine(shared_from_this(), {(width - 300) / 2, 199.5 + 40 + 15, 300, 35});
    navigationItem()->leftBarButtonItems =
        login_support::backItems(weak, act(&QVCodeLoginViewController::leftAction));
    // The keyboard opens with the page.
    smsCodeTextField->becomeFirstResponder();
}

void QVCodeLoginViewController::startCountdown() {
    if (timer) {
        timer->invalidate();
    }
    // The one reference point of the countdown; remainingSeconds is derived from it anew at each
    // step.
    countdownStart_ = wallClock();
    remainingSeconds = kCountdownSeconds;
    std::weak_ptr<QVCodeLoginViewController> weak =
        std::static_pointer_cast<QVCodeLoginViewController>(shared_from_this());
    timer = RunLoop::main().scheduleTimer(1.0, true, [weak](Timer&) {
        if (auto self = weak.lock()) {
            self->setSettingButtonsEnabled();
        }
    });
    countingBool = true;
}

void QVCodeLoginViewController::getSmsCodeAction() {
    if (smsCodeRequest) {
        smsCodeRequest->cancelRequest();
    }
    smsCodeRequest = std::make_shared<QVSmsCodeRequest>();
    smsCodeRequest->dynamicParameters = {{"phone_number", phoneNumber}, {"area", "86"}};
    // The reply is ignored: a failed send shows nothing, and the user can ask again after the
    // countdown.
    smsCodeRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
}

void QVCodeLoginViewController::againGetSmsCodeAction() {
    smsCodeFailureLabel->setHidden(true);
    startCountdown();
    // The button still looks enabled until the first step disables it a second later; blocking
    // touches at once keeps a double tap from sending a second SMS. The step that ends the
    // countdown allows them again.
    repeatButton->setUserInteractionEnabled(false);
    getSmsCodeAction();
}

void QVCodeLoginViewController::setSettingButtonsEnabled() {
    // Whole seconds since the start by the wall clock; a clock set back counts as no time passed.
    double elapsed = std::max(0.0, wallClock() - countdownStart_);
    // Rounded to the nearest second so that a tick arriving slightly early still counts: started
    // at 1000.0 and read at 1012.6, 12.6 becomes 13 and 47 remain. The end is reached from 59.5 s
    // on, and a long stay in the background gives a negative value, also treated as the end.
    remainingSeconds = kCountdownSeconds - static_cast<int>(std::lround(elapsed));
    if (remainingSeconds <= 0) {
        repeatButton->setEnabled(true);
        repeatButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        repeatButton->setTitle("重新获取", UIControlStateNormal);
        repeatButton->setUserInteractionEnabled(true);
        if (timer) {
            timer->invalidate();
            timer.reset();
        }
        countingBool = false;
        return;
    }
    repeatButton->setEnabled(false);
    repeatButton->setTitle(std::to_string(remainingSeconds) + kCountdownText, UIControlStateDisabled);
    repeatButton->titleLabel()->setFont(UIFont::systemFontOfSize(11));
}

void QVCodeLoginViewController::loginAction() {
    if (loginRequest) {
        loginRequest->cancelRequest();
    }
    loginRequest = std::make_shared<QVLoginRequest>();
    // Type 0 marks the phone login; the outside accounts send their AuthorizeType, which starts at
    // 1.
    loginRequest->dynamicParameters = {
        {"type", 0}, {"phone_number", phoneNumber}, {"area", "86"}, {"sm_code", smsCodeTextField->text()}};
    std::weak_ptr<QVCodeLoginViewController> weak =
        std::static_pointer_cast<QVCodeLoginViewController>(shared_from_this());
    loginRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        // The pointer form of any_cast gives null for a model of another type instead of throwing;
        // such replies and errors end here without a message.
        auto reply = std::any_cast<std::shared_ptr<QVServerTokenRequest_Item>>(&model);
        if (error || !reply || !*reply) {
            return;
        }
        if (!QVLoginRequest::succeeded(model)) {
            if (auto self = weak.lock()) {
                self->smsCodeFailureLabel->setHidden(false);
                self->smsCodeFailureLabel->setText((*reply)->msgKey.value_or(""));
            }
            return;
        }
        if (!(*reply)->dataKey) {
            return;
        }
        const auto& data = *(*reply)->dataKey;
        // Locked once for the rest: even with the page gone the user is still stored and
        // announced, only without the phone number, which the page holds.
        auto self = weak.lock();
        QVUserinfoModel user;
        user.token = data.tokenKey;
        user.imageUrl = data.imageUrl;
        user.userName = data.userName;
        user.gender = data.gender == 0 ? "男" : data.gender == 1 ? "女" : "保密";
        user.age = data.age.value_or("0");
        user.userId = data.userId.value_or(0);
        if (self) {
            user.phoneNumber = self->phoneNumber;
        }
        login_support::toast("登录成功");
        // Stored before the notification, so that its observers find the new user in place.
        login_support::storeLoggedInUser(user);
        NotificationCenter::defaultCenter().postNotificationName(QVUserPostNotiName::Login);
        if (!self) {
            return;
        }
        // A first login is offered the head picture the service matched, once the login pages are gone.
        auto proposeHeadPicture = [first = data.isFirst] {
            // Looked up when the dismissal has finished, not before: the picture view must sit on
            // the root that remains.
            auto window = UIWindow::keyWindow();
            auto root = window ? window->rootViewController() : nullptr;
            if (!first || !root) {
                return;
            }
            auto proposal = std::make_shared<QVChangeHeadIconView>(root->view()->frame());
            proposal->build();
            root->view()->addSubview(proposal);
        };
        if (auto navigation = self->navigationController()) {
            navigation->dismissViewControllerAnimated(true, proposeHeadPicture);
        } else {
            self->dismissViewControllerAnimated(true, proposeHeadPicture);
        }
        self->smsCodeTextField->resignFirstResponder();
        if (self->loginSuccessfulHandler) {
            self->loginSuccessfulHandler();
        }
    });
}

void QVCodeLoginViewController::leftAction() {
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
    // Clearing countingBool also silences the foreground observer, which stays registered until
    // the page is destroyed.
    countingBool = false;
    smsCodeTextField->resignFirstResponder();
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

bool QVCodeLoginViewController::textFieldShouldChangeCharactersInRange(UITextField& field, NSRange,
                                                                       const std::string& replacement) {
    smsCodeFailureLabel->setHidden(true);
    std::size_t length = login_support::characters(field.text()).size();
    std::size_t added = login_support::characters(replacement).size();
    // The field still holds the old text here. An empty replacement is taken as deleting one
    // character, so 5 before means 4 left, the shortest code that enables the button; typing
    // reaches the same 4 by length + added, for example 3 + 1.
    if (added == 0) {
        loginButton->setEnabled(length >= 5);
    } else {
        loginButton->setEnabled(length + added >= 4);
    }
    // An edit to more than 7 is refused: 7 + 1 fails, while a deletion at 7 passes as 7 + 0.
    return length + added <= kMaxCodeLength;
}

bool QVCodeLoginViewController::textFieldShouldClear(UITextField&) {
    smsCodeFailureLabel->setHidden(true);
    return true;
}
