/*
 * Offers login by phone number or by an outside account. The phone number is kept as bare digits,
 * and an accepted edit rewrites the field from those digits and a mask; the next page then asks
 * for the SMS code. For an outside account the chosen manager delivers a profile, which is
 * checked, signed and sent to the service, and the accepted user is stored before the page closes.
 * The completions queued by callers run only when the page is destroyed, each told whether
 * somebody is logged in by then.
 */
#include "Scenes/Login/QVInitialLoginViewController.h"

#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Login/QVCodeLoginViewController.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/Login/QVQQAuthorizeManager.h"
#include "Scenes/Login/QVSinaAuthorizeManager.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

namespace {

// The user-defaults flag of the full-feature switch: without it no outside-account login is offered.
constexpr const char* kFullFeatureKey = "QVACCompleteKey";
constexpr std::size_t kDigits = 11;

std::shared_ptr<UIView> line(const CGRect& frame) {
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(UIColor::colorWithHexString("#999999"));
    return view;
}

}  // namespace

QVInitialLoginViewController::~QVInitialLoginViewController() {
    // The closures learn the outcome only now that every login page is gone.
    for (auto& completion : pendingCompletions_) {
        // Each closure is moved into its task, which touches nothing of the dying page. The login
        // state is read when the task runs, so a login finished in between still counts.
        DispatchQueue::main().async(
            [completion = std::move(completion)] { completion(QVUserSession::isLoggedIn()); });
    }
}

void QVInitialLoginViewController::setPhoneNumberString(const std::string& digits) {
    phoneNumberString_ = digits;
    if (nextButton) {
        nextButton->setEnabled(login_support::characters(digits).size() >= kDigits);
    }
}

void QVInitialLoginViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto offer = [this](const char* icon, const char* title, ThirdPlatformType platform) {
        QVShareCellModel item;
        item.imgPath = icon;
        item.title = title;
        item.platformType = platform;
        shareItems.push_back(item);
    };
    // The list must be filled before setupUI, which lays out one button per entry; with none of
    // the three apps installed the whole section is left out.
    if (WXApi::isWXAppInstalled()) {
        offer("10 分享微信好友", "微信", ThirdPlatformType::PlatformTypeWeChat);
    }
    if (WeiboSDK::isWeiboAppInstalled()) {
        offer("10 分享微博", "微博", ThirdPlatformType::PlatformTypeWeiBo);
    }
    if (QQApi::isQQInstalled()) {
        offer("10 分享qq", "QQ", ThirdPlatformType::PlatformTypeQQ);
    }
    setupUI();
}

void QVInitialLoginViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::whiteColor());
    // Opened over the play page, which turned the status bar light for its black player.
    auto& application = UIApplication::sharedApplication();
    application.statusBarHidden = false;
    application.statusBarStyle = UIStatusBarStyle::Default;
    MobClick::beginLogPageView("Mob_login");
}

void QVInitialLoginViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    MobClick::endLogPageView("Mob_login");
}

void QVInitialLoginViewController::setupUI() {
    std::weak_ptr<QVInitialLoginViewController> weak =
        std::static_pointer_cast<QVInitialLoginViewController>(shared_from_this());
    auto act = [weak](void (QVInitialLoginViewController::*method)()) {
        return [weak, method](UIControl&) {
            if (auto self = weak.lock()) {
                ((*self).*method)();
            }
        };
    };
    navigationItem()->leftBarButtonItems =
        login_support::backItems(weak, act(&QVInitialLoginViewController::leftAction));
    login_support::setPageTitle(*this, "登录");

    double width = view()->bounds().size.width;
    CGRect underline{(width - 220) / 2, 139 + 22.5 + 15, 220, 0.5};
    view()->addSubview(line(underline));
    CGRect icon{underline.origin.x + 6, 139, 15.5, 22.5};
    phoneNumberTextField->clearButtonMode = UITextFieldViewMode::WhileEditing;
    phoneNumberTextField->keyboardType = UIKeyboardType::NumberPad;
    phoneNumberTextField->placeholder = "请输入手机号登录";
    phoneNumberTextField->textColor = UIColor::colorWithHexString("#999999");
    phoneNumberTextField->font = UIFont::systemFontOfSize(22);
    phoneNumberTextField->accessibilityLabel = "手机号";
    phoneNumberTextField->delegate = weak;
    // The field starts 10 points after the icon and ends with the underline: at width 320 the
    // underline runs from 50 to 270, the icon from 56 to 71.5, and the field from 81.5 to 270.
    double fieldLeft = icon.origin.x + icon.size.width + 10;
    phoneNumberTextField->setFrame(
        {fieldLeft, 139, underline.origin.x + underline.size.width - fieldLeft, 22.5});
    view()->addSubview(phoneNumberTextField);
    auto phoneIcon = std::make_shared<UIImageView>(UIImage::imageNamed("7-2 登录输入框手机icon"));
    phoneIcon->setFrame(icon);
    view()->addSubview(phoneIcon);

    nextButton = login_support::mainButton("下一步");
    nextButton->setFrame({(width - 220) / 2, 199.5, 220, 40});
    nextButton->addTarget(weak, act(&QVInitialLoginViewController::getSmsCodeAction),
                          UIControlEventTouchUpInside);
    view()->addSubview(nextButton);
    login_support::addAgreementLine(shared_from_this(), {(width - 300) / 2, 199.5 + 40 + 25, 300, 35});

    double height = view()->bounds().size.height;
    if (!shareItems.empty()) {
        double labelTop = height - 145;
        auto label = std::make_shared<UILabel>(CGRect{(width - 105.5) / 2, labelTop, 105.5, 18});
        label->setText("第三方登录");
        label->setTextColor(UIColor::colorWithHexString("#444444"));
        label->textAlignment = NSTextAlignment::Center;
        label->setFont(UIFont::systemFontOfSize(15));
        view()->addSubview(label);
        double middle = labelTop + 9;
        view()->addSubview(line({10, middle, (width - 105.5) / 2 - 10, 0.5}));
        view()->addSubview(line({(width + 105.5) / 2, middle, (width - 105.5) / 2 - 10, 0.5}));
        collView = std::make_shared<UIView>(CGRect{0, labelTop + 18, width, 115});
        // A third of the width fits the three possible platforms; fewer fill the row from the
        // left.
        double itemWidth = width / 3;
        for (std::size_t i = 0; i < shareItems.size(); ++i) {
            const auto& item = shareItems[i];
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame({itemWidth * static_cast<double>(i), 0, itemWidth, 115});
            // Laid out as a share cell lays out its item: the 60-point icon 30 points below the item's top,
            // the name 10 points under it in a 44-point line, the item centred in the 115-point cell.
            double itemTop = (115 - (30 + 60 + 10 + 44)) / 2.0;
            auto icon = std::make_shared<UIImageView>(UIImage::imageNamed(item.imgPath));
            // itemTop is (115 - 144) / 2 = -14.5, so the icon sits at 15.5 and the name runs from
            // 85.5 to 129.5, 14.5 points past the button's lower edge.
            icon->setFrame({(itemWidth - 60) / 2, itemTop + 30, 60, 60});
            button->addSubview(icon);
            auto name = std::make_shared<UILabel>(CGRect{0, itemTop + 100, itemWidth, 44});
            name->setText(item.title);
            name->setFont(UIFont::systemFontOfSize(15));
            name->setTextColor(UIColor::colorWithHexString("#444444"));
            name->textAlignment = NSTextAlignment::Center;
            button->addSubview(name);
            // The platform's raw value is the login action: 1 WeChat, 2 Weibo, 3 QQ.
            int action = static_cast<int>(item.platformType);
            button->addTarget(
                weak,
                [weak, action](UIControl&) {
                    if (auto self = weak.lock()) {
                        self->authorizeLoginAction(action);
                    }
                },
                UIControlEventTouchUpInside);
            collView->addSubview(button);
        }
        view()->addSubview(collView);
    }
    // Without the flag a white view added last lies over the bottom 150 points, hiding the section
    // and taking its touches; the buttons beneath still exist.
    if (!UserDefaults::standardUserDefaults()->boolForKey(kFullFeatureKey)) {
        auto cover = std::make_shared<UIView>(CGRect{0, height - 150, width, 150});
        cover->setBackgroundColor(UIColor::whiteColor());
        view()->addSubview(cover);
    }
}

void QVInitialLoginViewController::leftAction() {
    phoneNumberTextField->resignFirstResponder();
    auto navigation = navigationController();
    // Dismissing the navigation controller closes all pages pushed on it; standing alone, the page
    // dismisses itself.
    UIViewControllerPtr presented = navigation ? UIViewControllerPtr(navigation) : shared_from_this();
    presented->dismissViewControllerAnimated(true);
}

void QVInitialLoginViewController::getSmsCodeAction() {
    // No SMS is asked for here: the pushed page does that when it loads, so the number must be set
    // before the push. The success handler is copied over, since that page finishes the login.
    auto page = std::make_shared<QVCodeLoginViewController>();
    page->phoneNumber = phoneNumberString_;
    page->loginSuccessfulHandler = loginSuccessfulHandler;
    if (auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}

void QVInitialLoginViewController::authorizeLoginAction(int actionType) {
    auto& coordinator = QVAuthorizeCoordinator::shareInstance();
    std::weak_ptr<QVInitialLoginViewController> weak =
        std::static_pointer_cast<QVInitialLoginViewController>(shared_from_this());
    coordinator.handleType = QVAuthorizeCoordinator::Login;
    // The completion holds the screen until the profile check clears it.
    auto self = std::static_pointer_cast<QVInitialLoginViewController>(shared_from_this());
    auto completion = [self](const std::shared_ptr<QVUserinfoModel>& profile) {
        self->getUserInfoContent(profile);
    };
    switch (actionType) {
        case 1:
            // Checked again at the tap, as the app may have been removed since viewDidLoad filled
            // the list.
            if (!WXApi::isWXAppInstalled()) {
                login_support::toast("抱歉，您未安装微信客户端");
                return;
            }
            // Only the WeChat manager is given the success handler; getUserInfoContent takes it
            // back.
            QVWeChatAuthorizeManager::shareInstance()->loginSuccessfulHandler = loginSuccessfulHandler;
            QVWeChatAuthorizeManager::shareInstance()->authorize(completion);
            return;
        case 2:
            if (!WeiboSDK::isWeiboAppInstalled()) {
                login_support::toast("抱歉，您未安装微博客户端");
                return;
            }
            QVSinaAuthorizeManager::shareInstance()->authorize(completion);
            return;
        case 3:
            if (!QQApi::isQQInstalled()) {
                login_support::toast("抱歉，您未安装QQ客户端");
                return;
            }
            QVQQAuthorizeManager::shareInstance()->authorize(completion);
            return;
        default:
            return;
    }
}

void QVInitialLoginViewController::getUserInfoContent(const std::shared_ptr<QVUserinfoModel>& profile) {
    auto wechat = QVWeChatAuthorizeManager::shareInstance();
    wechat->loginSuccessfulHandler = nullptr;
    // Cleared on the next turn: this very call may be running inside one of the closures being cleared.
    DispatchQueue::main().async([wechat] {
        // All three are cleared whichever answered, since a stored closure holds the page; left in
        // place it would keep the page alive, and with it the completions waiting for its
        // destructor.
        wechat->myUserinfo = nullptr;
        QVSinaAuthorizeManager::shareInstance()->myUserinfo = nullptr;
        QVQQAuthorizeManager::shareInstance()->myUserinfo = nullptr;
    });
    // All four are dereferenced by loginRequestWith without a further test, so this check is its
    // precondition. A null profile or a missing field ends in the toast and the page stays open.
    if (profile && profile->userName && profile->gender && profile->imageUrl && profile->openId) {
        loginRequestWith(*profile);
        return;
    }
    login_support::toast("登录失败");
}

void QVInitialLoginViewController::loginRequestWith(const QVUserinfoModel& profile) {
    if (loginRequest) {
        loginRequest->cancelRequest();
    }
    auto signature = QVLoginRequest::signature(*profile.openId);
    if (!signature) {
        login_support::toast("登录失败");
        return;
    }
    const auto& gender = *profile.gender;
    int sex = gender == "男" ? 0 : gender == "女" ? 1 : 2;
    loginRequest = std::make_shared<QVLoginRequest>();
    // The type is the coordinator's authorizeState, not the page's action number, because they
    // differ: QQ is action 3 but type 2, Weibo action 2 but type 3.
    loginRequest->dynamicParameters = {
        {"type", static_cast<int>(QVAuthorizeCoordinator::shareInstance().authorizeState)},
        {"openid", *profile.openId},
        {"user_name", *profile.userName},
        {"signature", *signature},
        {"img_url", *profile.imageUrl},
        {"sex", sex}};
    std::weak_ptr<QVInitialLoginViewController> weak =
        std::static_pointer_cast<QVInitialLoginViewController>(shared_from_this());
    loginRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        if (error || !QVLoginRequest::succeeded(model)) {
            return;
        }
        auto reply = std::any_cast<std::shared_ptr<QVServerTokenRequest_Item>>(model);
        if (!reply->dataKey) {
            return;
        }
        const auto& data = *reply->dataKey;
        QVUserinfoModel user;
        user.userName = data.userName.value_or("");
        user.imageUrl = data.imageUrl.value_or("");
        user.token = data.tokenKey.value_or("");
        user.userId = data.userId.value_or(0);
        user.age = data.age.value_or("0");
        user.gender = data.gender == 0 ? "男" : data.gender == 1 ? "女" : "保密";
        user.phoneNumber = "";
        login_support::toast("登录成功");
        // Outside the weak check, so the login is kept even if the user has closed the page
        // meanwhile.
        login_support::storeLoggedInUser(user);
        if (auto self = weak.lock()) {
            self->leftAction();
            if (self->loginSuccessfulHandler) {
                self->loginSuccessfulHandler();
            }
        }
        // Sent last, after the page has begun to close and its handler has run; the code page
        // posts the same notification before both.
        NotificationCenter::defaultCenter().postNotificationName(QVUserPostNotiName::Login);
    });
}

bool QVInitialLoginViewController::isStringValidForMask(const std::string& text) const {
    // The number of # slots is the most digits the mask can hold; once all are filled, further
    // typing is refused.
    std::size_t slots = static_cast<std::size_t>(std::count(formatString.begin(), formatString.end(), '#'));
    return login_support::characters(phoneNumberString_).size() < slots &&
           login_support::containsDecimalDigit(text);
}

std::size_t QVInitialLoginViewController::calculateCaretLocation() const {
    // Finds the first slot not yet filled. With a mask such as "### ####" and three digits typed,
    // the slots at 0, 1 and 2 raise ordinal to 3, the space is skipped, and the slot at 4 is
    // returned, so the caret stands behind the space. With all slots filled it is the end of the
    // mask.
    std::size_t typed = login_support::characters(phoneNumberString_).size();
    std::size_t ordinal = 0;
    for (std::size_t i = 0; i < formatString.size(); ++i) {
        if (formatString[i] == '#') {
            if (ordinal == typed) {
                return i;
            }
            ++ordinal;
        }
    }
    return formatString.size();
}

void QVInitialLoginViewController::showMaskedNumber() {
    auto digits = login_support::characters(phoneNumberString_);
    std::string text;
    std::size_t next = 0;
    // Characters between the slots are copied even beyond the last digit, and empty slots give
    // nothing: "13800" in "### ####" becomes "138 00", while "13" becomes "13 " with the trailing
    // space.
    for (char slot : formatString) {
        if (slot != '#') {
            text.push_back(slot);
        } else if (next < digits.size()) {
            text += digits[next++];
        }
    }
    phoneNumberTextField->setText(text);
    // Set after the text, and computed rather than put at the end, because copied mask characters
    // can follow the last digit: for "13 " the caret goes to 2.
    phoneNumberTextField->setSelectedRange({calculateCaretLocation(), 0});
}

bool QVInitialLoginViewController::textFieldShouldChangeCharactersInRange(UITextField&, NSRange,
                                                                          const std::string& replacement) {
    // The field never applies an edit itself: each path returns false, and an accepted edit is
    // shown by rewriting the field from the digits. The range is ignored, so typing and deleting
    // act at the end of the number wherever the caret stands.
    auto characters = login_support::characters(replacement);
    if (characters.empty()) {
        auto digits = login_support::characters(phoneNumberString_);
        if (!digits.empty()) {
            // Cut by the byte length of the last character, as a character may take more than one
            // byte.
            phoneNumberString_.resize(phoneNumberString_.size() - digits.back().size());
        }
    } else if (characters.size() == 1 && isStringValidForMask(replacement)) {
        // One character at a time: pasting several is refused, even when all are digits.
        phoneNumberString_ += replacement;
    } else {
        return false;
    }
    // Passes the member to its own setter; the self-assignment changes nothing, and the call is
    // made for the button's state.
    setPhoneNumberString(phoneNumberString_);
    showMaskedNumber();
    return false;
}

bool QVInitialLoginViewController::textFieldShouldClear(UITextField&) {
    // Here the field empties itself, so only the digits and the button need resetting.
    setPhoneNumberString("");
    return true;
}

void QVInitialLoginViewController::loginCompletionHandler(std::function<void(bool)> handler) {
    // Handlers add up, and each runs once, from the destructor.
    pendingCompletions_.push_back(std::move(handler));
}
