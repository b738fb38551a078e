// The login pages against the devserver's user service: the masked phone field, the SMS-code page with its
// countdown and refusals, a full phone login and a WeChat login ending in a stored session with the login
// notifications in order, and the login navigation going back to an empty first page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/BaseCommand.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Login/QVCodeLoginViewController.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Login/QVLoginViewController.h"
#include "Scenes/Login/QVProtocolViewController.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"
#include "Scenes/UserCenter/QVChangeHeadIconView.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/sdk/WXApi.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/webview/PageWebView.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;
using detail_test::server;

const std::string kPhone = "13800138000";

// A button by its title, by what it reads out when it has none (the agreement line's), or by the name a
// label of its own shows (an outside app's).
std::shared_ptr<UIButton> buttonTitled(const std::shared_ptr<UIView>& view, const std::string& title) {
    // Looks at direct subviews only; a label nested deeper inside the button does not name it.
    auto named = [&](const UIButton& button) {
        for (const auto& child : button.subviews()) {
            if (auto label = std::dynamic_pointer_cast<UILabel>(child); label && label->text() == title) {
                return true;
            }
        }
        return false;
    };
    // The view itself is tried before its children, then each subtree in subview order, so the
    // first match depth-first wins. The view passed in must not be null, since its subviews are
    // read when it is no button.
    if (auto button = std::dynamic_pointer_cast<UIButton>(view);
        button && (button->currentTitle() == title || button->titleForState(UIControlStateNormal) == title ||
                   button->accessibilityLabel == title || named(*button))) {
        return button;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = buttonTitled(child, title)) {
            return found;
        }
    }
    return nullptr;
}

// What the phone would receive: the code the devserver last issued for the number.
std::string issuedCode(const std::string& phone) {
    // Turns the asynchronous request into a plain call by running the main loop until the callback
    // has set done.
    std::optional<std::string> text;
    bool done = false;
    QVHTTPClient::defaultClient().request("GET", server().baseURL() + "/dev/sms/code",
                                          {{"phone_number", phone}}, QVHTTPClient::ParameterEncoding::URL, {},
                                          10, [&](const std::optional<std::string>& body, auto, auto) {
                                              text = body;
                                              done = true;
                                          });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
    // Parsing without exceptions yields a discarded value for malformed text, and a missing body
    // is read as "{}". Both end in an empty string, which callers poll on as "no code issued yet".
    auto reply = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
    return reply.is_object() ? reply.value("code", "") : "";
}

void expireCode(const std::string& phone) {
    // Waits for the reply, so the code has expired on the service before the caller sends it.
    bool done = false;
    QVHTTPClient::defaultClient().request("GET", server().baseURL() + "/dev/sms/expire",
                                          {{"phone_number", phone}}, QVHTTPClient::ParameterEncoding::URL, {},
                                          10, [&](auto, auto, auto) { done = true; });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
}

// Gives each test an empty session and a visible window whose root presents the login pages. The
// observers fill posted while the test runs, so one vector shows both which login notifications
// came and in what order.
class LoginPages : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearOverrides();
        server().clearRequests();
        QVUserSession::clear();
        // With this switch off the outside apps' buttons are covered, so it is on by default here
        // and one test turns it off before building the page.
        UserDefaults::standardUserDefaults()->setBool(true, "QVACCompleteKey");
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        for (const char* name : {QVLoginNotification, QVUserPostNotiName::Login}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, {}, [this, name](const Notification&) {
                    // The suffix is worked out at the moment of posting: "login (stored)" means
                    // the session already held the user when observers were told, and a bare
                    // "login" would mean it was announced too early.
                    posted.push_back(std::string(name) + (QVUserSession::isLoggedIn() ? " (stored)" : ""));
                }));
        }
    }
    void TearDown() override {
        // The observers capture this fixture, which is destroyed after the test, so they must not
        // stay registered with the shared center.
        for (auto token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
        window->setHidden(true);
        QVUserSession::clear();
        UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    }

    // The first login page in a navigation controller presented over the window's root.
    std::shared_ptr<QVInitialLoginViewController> presentLogin() {
        auto screen = std::make_shared<QVInitialLoginViewController>();
        // Replaces the controller of an earlier call, so a test that presents twice has the latest
        // one in navigation.
        navigation = UINavigationController::create(screen);
        root->presentViewController(navigation, false);
        // Asking for the view loads it, and with it the text field and buttons the tests use next.
        screen->view();
        return screen;
    }
    // The phone typed on the first page and "下一步" tapped: the SMS-code page on top.
    std::shared_ptr<QVCodeLoginViewController> openCodePage(
        const std::shared_ptr<QVInitialLoginViewController>& screen, const std::string& phone = kPhone) {
        screen->phoneNumberTextField->becomeFirstResponder();
        screen->phoneNumberTextField->typeText(phone);
        screen->nextButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // Taken from the screen and not from the fixture's navigation, because some tests present
        // a login controller of their own and leave that field empty.
        auto stack = screen->navigationController();
        // The code page need not be on the stack as soon as the button's action returns, so the
        // loop runs until it is on top.
        EXPECT_TRUE(runMainLoopUntil([&] {
            return std::dynamic_pointer_cast<QVCodeLoginViewController>(stack->topViewController()) !=
                   nullptr;
        }));
        auto page = std::dynamic_pointer_cast<QVCodeLoginViewController>(stack->topViewController());
        page->view();
        return page;
    }
    // Returns once the button's action has run, without waiting for the service; callers wait for
    // the effect they expect.
    void logIn(const std::shared_ptr<QVCodeLoginViewController>& page, const std::string& code) {
        page->smsCodeTextField->typeText(code);
        page->loginButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
    std::vector<NotificationCenter::Token> tokens;
    std::vector<std::string> posted;
};

TEST_F(LoginPages, ThePhoneFieldKeepsElevenDigitsBehindItsMask) {
    auto screen = presentLogin();
    auto field = screen->phoneNumberTextField;
    field->becomeFirstResponder();
    // One edit and the state expected after it. The rows build on each other, so their order
    // matters. The caret counts characters and not bytes: in "138 ００ " it stands at 6, after three
    // digits, a space and two full-width zeros, before the trailing space.
    struct Step {
        std::function<void()> edit;
        std::string shown;
        std::string digits;
        bool nextEnabled;
        std::size_t caret;
    };
    // The mask groups digits 3-4-4 and puts the separating spaces in early. A letter and the four
    // characters inserted at once leave the text alone, while full-width zeros count as digits.
    // Typing "138000" after five digits makes eleven, which enables the button; the twelfth is
    // dropped, and deleting one disables it again.
    const Step steps[] = {
        {[&] { field->typeText("138"); }, "138  ", "138", false, 4},
        {[&] { field->typeText("a"); }, "138  ", "138", false, 4},
        {[&] { field->insertText("0013"); }, "138  ", "138", false, 4},
        {[&] { field->typeText("００"); }, "138 ００ ", "138００", false, 6},
        {[&] { field->typeText("138000"); }, "138 ００13 8000", "138００138000", true, 13},
        {[&] { field->typeText("9"); }, "138 ００13 8000", "138００138000", true, 13},
        {[&] { field->deleteBackward(); }, "138 ００13 800", "138００13800", false, 12},
        {[&] { field->pressClearButton(); }, "", "", false, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].edit();
        EXPECT_EQ(field->text(), steps[i].shown) << "step " << i;
        EXPECT_EQ(screen->phoneNumberString(), steps[i].digits) << "step " << i;
        EXPECT_EQ(screen->nextButton->isEnabled(), steps[i].nextEnabled) << "step " << i;
        // The caret is compared only while there is text, so the value in the clearing row is not
        // checked.
        if (!steps[i].shown.empty()) {
            EXPECT_EQ(field->selectedRange(), (NSRange{steps[i].caret, 0})) << "step " << i;
        }
    }
}

TEST_F(LoginPages, APhoneLoginStoresTheUserAndPostsTheLoginInOrder) {
    auto screen = presentLogin();
    std::vector<bool> outcomes;
    screen->loginCompletionHandler([&](bool in) { outcomes.push_back(in); });
    // The second closure records the opposite value, so {true, false} at the end proves that both
    // ran, in the order they were registered, and that both were given true.
    screen->loginCompletionHandler([&](bool in) { outcomes.push_back(!in); });
    int handled = 0;
    screen->loginSuccessfulHandler = [&] { ++handled; };
    auto page = openCodePage(screen);
    ASSERT_TRUE(runMainLoopUntil([&] { return server().requestsFor("/tovik/smcode").size() == 1; }));
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/smcode")[0].query);
    EXPECT_EQ(query["phone_number"], kPhone);
    EXPECT_EQ(query["area"], "86");
    // The countdown shows its full 60 seconds as the page opens; the text belongs to the disabled
    // state because the button cannot be tapped while it counts.
    EXPECT_EQ(page->repeatButton->titleForState(UIControlStateDisabled), "60秒后可\n重新获取");
    EXPECT_TRUE(page->smsCodeTextField->isFirstResponder());

    // The service records the request before it issues the code.
    ASSERT_TRUE(runMainLoopUntil([&] { return !issuedCode(kPhone).empty(); }));
    logIn(page, issuedCode(kPhone));
    ASSERT_TRUE(runMainLoopUntil([&] { return posted.size() == 2; }));
    // Both notifications come after the user was stored, so an observer of either can read the
    // session at once.
    EXPECT_EQ(posted, (std::vector<std::string>{"login (stored)", "QVUserPostNotiName.Login (stored)"}));
    auto user = QVUserSession::storedUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phoneNumber, kPhone);
    EXPECT_TRUE(user->token && !user->token->empty());
    EXPECT_EQ(user->gender, "保密");
    EXPECT_EQ(handled, 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return !root->presentedViewController(); }));

    // The closures registered on the first page run once every login page is gone.
    navigation.reset();
    page.reset();
    screen.reset();
    ASSERT_TRUE(runMainLoopUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
}

// A login reply far longer than the service sends fails as too long: the code page stays as it was, with no
// user stored, nothing announced and the login button ready for another try.
TEST_F(LoginPages, AFiftyMegabyteLoginReplyLeavesTheCodePageAsItWas) {
    auto screen = presentLogin();
    auto page = openCodePage(screen);
    ASSERT_TRUE(runMainLoopUntil([&] { return !issuedCode(kPhone).empty(); }));
    DevServer::Override huge;
    // Read whole it would log in a user of its own.
    huge.body = R"({"code":"0","msg":")" + std::string(50 * 1000 * 1000, 'x') +
                R"(","data":{"token":"far","uid":9,"nick_name":"far","sex":2,"is_first":1}})";
    // Set after the code was read, and for the login path alone, so the SMS step still gets the
    // devserver's own answers. The clearOverrides in SetUp removes it before the fixture's next
    // test.
    server().setOverride("/tovik/login", huge);
    logIn(page, issuedCode(kPhone));
    // The failure leaves nothing to see on the page, so the wait is on the task itself.
    // loginRequest and its task are checked for null because either may not be there yet.
    ASSERT_TRUE(runMainLoopUntil([&] {
        auto task = page->loginRequest ? page->loginRequest->request : nullptr;
        return task && task->state() == URLSessionTask::State::Completed;
    }));
    // A completed task may still have handlers queued on the main queue. They have to run first,
    // or the checks that nothing changed would pass too early.
    detail_test::drainMainQueue();
    ASSERT_TRUE(page->loginRequest->request->error());
    EXPECT_EQ(page->loginRequest->request->error()->code(), URLErrorDataLengthExceedsMaximum);
    EXPECT_FALSE(QVUserSession::isLoggedIn());
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(page->smsCodeFailureLabel->isHidden());
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_TRUE(page->loginButton->isEnabled());
}

TEST_F(LoginPages, OnlyAFirstLoginIsOfferedTheMatchedHeadPicture) {
    // A number the devserver has not seen in this process, however often the test runs: no other test
    // logs in with a number of this range.
    static int round = 0;
    // Four digits complete the eleven of the number: the first run uses 7000, giving 13500247000
    // and the default name "用户7000" checked below.
    const std::string last = std::to_string(7000 + round++);
    const std::string phone = "1350024" + last;
    // Searches the root view afresh on each call, so the answer follows the view being added and
    // removed; null means no proposal is showing.
    auto proposal = [&]() -> std::shared_ptr<QVChangeHeadIconView> {
        for (const auto& view : root->view()->subviews()) {
            if (auto shown = std::dynamic_pointer_cast<QVChangeHeadIconView>(view)) {
                return shown;
            }
        }
        return nullptr;
    };
    // Two logins with the same number: the first creates the account on the service, the second
    // finds it there. Clearing the local session in between does not touch the account.
    for (bool first : {true, false}) {
        QVUserSession::clear();
        auto screen = presentLogin();
        auto page = openCodePage(screen, phone);
        ASSERT_TRUE(runMainLoopUntil([&] { return !issuedCode(phone).empty(); }));
        logIn(page, issuedCode(phone));
        // The proposal is looked for in the root's own view, so the login pages have to be gone
        // before its presence or absence is checked.
        ASSERT_TRUE(runMainLoopUntil([&] { return !root->presentedViewController(); }));
        if (!first) {
            EXPECT_FALSE(proposal());
            break;
        }
        ASSERT_TRUE(proposal()) << "the first login";
        EXPECT_EQ(proposal()->nameLabel->text(), "用户" + last);
        EXPECT_EQ(proposal()->frame(), root->view()->frame());
        // The head picture the login reply matched to the account comes from the service.
        EXPECT_TRUE(runMainLoopUntil([&] { return proposal()->headIcon->image() != nullptr; }));
        // Dismissing the proposal takes it out of the root view, which also leaves the second pass
        // with a clean start for its check.
        proposal()->iknowAction();
        EXPECT_FALSE(proposal());
    }
}

TEST_F(LoginPages, ARefusedCodeShowsTheServicesMessageUntilTheCodeIsEdited) {
    struct Case {
        const char* name;
        // Chooses how the refusal comes about: true sends the right code after it has expired,
        // false sends digits that were never issued.
        bool expire;
        std::string message;
        // A number of its own, so that the code read is the one this page asked for, never an earlier one.
        std::string phone;
    };
    for (const auto& item : {Case{"wrong", false, "验证码错误", "13800138101"},
                             Case{"expired", true, "验证码已失效", "13800138102"}}) {
        auto screen = presentLogin();
        auto page = openCodePage(screen, item.phone);
        ASSERT_TRUE(runMainLoopUntil([&] { return !issuedCode(item.phone).empty(); })) << item.name;
        // Read before any expiry, so the expired case sends the very code that was issued and is
        // refused for its age alone.
        auto code = issuedCode(item.phone);
        if (item.expire) {
            expireCode(item.phone);
        } else {
            // A fixed wrong code could by chance be the issued one. If the service issued
            // "000000", "111111" is sent instead, so the digits differ in either case.
            code = code == "000000" ? "111111" : "000000";
        }
        logIn(page, code);
        ASSERT_TRUE(runMainLoopUntil([&] { return !page->smsCodeFailureLabel->isHidden(); })) << item.name;
        EXPECT_EQ(page->smsCodeFailureLabel->text(), item.message) << item.name;
        EXPECT_FALSE(QVUserSession::isLoggedIn()) << item.name;
        EXPECT_TRUE(posted.empty()) << item.name;
        // Deleting a single character is enough of an edit to take the message away.
        page->smsCodeTextField->deleteBackward();
        EXPECT_TRUE(page->smsCodeFailureLabel->isHidden()) << item.name;
        // The next case presents a new login over the same root, so this one has to be dismissed
        // first.
        root->dismissViewControllerAnimated(false);
    }
}

TEST_F(LoginPages, TheCodeFieldEnablesLoginFromFourCharactersAndHoldsSeven) {
    auto page = openCodePage(presentLogin());
    page->smsCodeTextField->typeText("123");
    EXPECT_FALSE(page->loginButton->isEnabled());
    page->smsCodeTextField->typeText("4");
    EXPECT_TRUE(page->loginButton->isEnabled());
    page->smsCodeTextField->deleteBackward();
    EXPECT_FALSE(page->loginButton->isEnabled());
    // Five characters after the "123" left in the field would make eight; the last one is refused
    // and "1234567" stays.
    page->smsCodeTextField->typeText("45678");
    EXPECT_EQ(page->smsCodeTextField->text(), "1234567");
}

TEST_F(LoginPages, TheCountdownFollowsTheWallClockThroughTheBackground) {
    auto page = std::make_shared<QVCodeLoginViewController>();
    double wall = 1000;
    // Set before the view is loaded, because loading starts the countdown and takes its starting
    // time from this clock. The start is then 1000 and the end 1060, whatever the real time does.
    page->wallClock = [&] { return wall; };
    page->phoneNumber = kPhone;
    page->view();
    wall += 1;
    // Called by hand in place of a timer tick. The remaining time comes from the clock and not
    // from the number of calls: 1060 - 1001 = 59.
    page->setSettingButtonsEnabled();
    EXPECT_EQ(page->repeatButton->titleForState(UIControlStateDisabled), "59秒后可\n重新获取");
    EXPECT_FALSE(page->repeatButton->isEnabled());
    // 45 s in the background, where no timer fires: the page catches up on the way back.
    auto& application = UIApplication::sharedApplication();
    application.enterBackground();
    wall += 45;
    // No tick is called here, so the new value comes from the return to the foreground alone: 1060
    // - 1046 = 14.
    application.enterForeground();
    EXPECT_EQ(page->remainingSeconds, 14);
    EXPECT_EQ(page->repeatButton->titleForState(UIControlStateDisabled), "14秒后可\n重新获取");
    wall += 14;
    page->setSettingButtonsEnabled();
    EXPECT_TRUE(page->repeatButton->isEnabled());
    EXPECT_EQ(page->repeatButton->titleForState(UIControlStateNormal), "重新获取");
    // At zero the countdown lets its timer go as well as enabling the button, so nothing keeps
    // firing on a finished page.
    EXPECT_FALSE(page->countingBool);
    EXPECT_FALSE(page->timer);
}

TEST_F(LoginPages, AWeChatLoginSignsTheProfileAndStoresTheUser) {
    // Points the WeChat requests at the devserver, so both the profile and the login are answered
    // locally.
    QVSettings::set(QVWeChatAuthorizeManager::kApiHostSetting, server().baseURL());
    QVSettings::set("PALVUE_WECHAT_APPID", std::string("wxpalvuetest"));
    QVSettings::set("PALVUE_WECHAT_SECRET", std::string("00112233445566778899aabbccddeeff"));
    QVSettings::set(QVLoginRequest::kLoginSaltSetting, std::string("Pv7Salt"));
    WXApi::reset();
    WXApi::setInstalled(true);
    QVAuthorizeCoordinator::registerApp();
    auto screen = presentLogin();
    int handled = 0;
    screen->loginSuccessfulHandler = [&] {
        ++handled;
        // Recorded in the same vector as the notifications, so the handler's place between them
        // can be checked. It carries no suffix because it is pushed as a bare word.
        posted.push_back("handler");
    };
    auto wechat = buttonTitled(screen->view(), "微信");
    ASSERT_TRUE(wechat);
    wechat->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Plays the outside app's part: the URL it would open in answer to the request the tap has
    // just made, handed to the coordinator on the next lines.
    auto answer = WXApi::authAnswerURL("wx-test-code");
    ASSERT_TRUE(answer);
    QVAuthorizeCoordinator::shareInstance().handleOpenURL(*answer);
    ASSERT_TRUE(runMainLoopUntil([&] { return posted.size() == 3; }));
    // The handler runs between the two notifications, so code in it can count on "login" having
    // been posted but not on QVUserPostNotiName.Login.
    EXPECT_EQ(posted,
              (std::vector<std::string>{"login (stored)", "handler", "QVUserPostNotiName.Login (stored)"}));
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/login").back().query);
    EXPECT_EQ(query["type"], "1");
    EXPECT_EQ(query["openid"], "wx-test-openid");
    auto user = QVUserSession::storedUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phoneNumber, "");
    // The openid goes to the service with the login but is not kept in the stored user, and the
    // phone number is an empty string and not a missing value.
    EXPECT_FALSE(user->openId);
    WXApi::reset();
    // Settings outlive the test and SetUp does not reset them, so each one set above is removed
    // here.
    for (const char* name : {QVWeChatAuthorizeManager::kApiHostSetting, "PALVUE_WECHAT_APPID",
                             "PALVUE_WECHAT_SECRET", QVLoginRequest::kLoginSaltSetting}) {
        QVSettings::set(name, std::nullopt);
    }
}

TEST_F(LoginPages, WithoutTheFullFeatureSwitchTheOutsideAppsAreCovered) {
    WXApi::reset();
    WXApi::setInstalled(true);
    // Overrides the value from SetUp and has to come before the page is built; TearDown removes
    // the key.
    UserDefaults::standardUserDefaults()->setBool(false, "QVACCompleteKey");
    auto screen = presentLogin();
    auto wechat = buttonTitled(screen->view(), "微信");
    ASSERT_TRUE(wechat);
    // A null target view means window coordinates, which is what the window's hit test below
    // expects.
    auto center = wechat->convertPointToView(
        {wechat->bounds().size.width / 2, wechat->bounds().size.height / 2}, nullptr);
    auto landed = window->hitTest(center);
    // The button is still in the view tree, so finding it proves nothing; what matters is who
    // receives the touch. A hit on a label inside the button would still be the button's, hence
    // the descendant check.
    EXPECT_TRUE(landed && landed != wechat && !landed->isDescendantOfView(wechat.get()));
    WXApi::reset();
}

// Opened over the play page, whose black player turned the status bar light and may have hidden it, the
// login page shows the dark status bar over its light navigation bar.
TEST_F(LoginPages, TheLoginPageShowsTheDarkStatusBar) {
    auto& application = UIApplication::sharedApplication();
    application.statusBarHidden = true;
    application.statusBarStyle = UIStatusBarStyle::LightContent;
    auto screen = std::make_shared<QVInitialLoginViewController>();
    // presentLogin uses a plain navigation controller, so the login's own subclass is built here
    // to have its behaviour under test.
    auto login = UINavigationController::createSubclass<QVLoginViewController>(screen);
    root->presentViewController(login, false);
    // Waits until the view is really in a window, since being presented does not by itself mean
    // the page has appeared.
    ASSERT_TRUE(runMainLoopUntil([&] { return screen->isViewLoaded() && screen->view()->window(); }));
    EXPECT_FALSE(application.statusBarHidden);
    EXPECT_EQ(application.statusBarStyle, UIStatusBarStyle::Default);
    root->dismissViewControllerAnimated(false);
    ASSERT_TRUE(runMainLoopUntil([&] { return !root->presentedViewController(); }));
}

TEST_F(LoginPages, TheLoginNavigationReturnsToAnEmptyFirstPage) {
    auto screen = std::make_shared<QVInitialLoginViewController>();
    auto login = UINavigationController::createSubclass<QVLoginViewController>(screen);
    root->presentViewController(login, false);
    screen->view();
    auto page = openCodePage(screen);
    page->leftAction();
    root->dismissViewControllerAnimated(false);
    ASSERT_TRUE(runMainLoopUntil([&] { return !root->presentedViewController(); }));
    // The locals keep the controller and its first page alive after the dismissal, so they can be
    // examined as they would be when presented again.
    EXPECT_EQ(login->topViewController(), screen);
    EXPECT_EQ(screen->phoneNumberTextField->text(), "");
    // The digits are checked apart from the text, because the field keeps the number behind its
    // mask and both have to be cleared.
    EXPECT_EQ(screen->phoneNumberString(), "");
    EXPECT_FALSE(screen->nextButton->isEnabled());
}

TEST_F(LoginPages, TheAgreementPageShowsTheAgreementAndGoesBackToTheTypedNumber) {
    QVSettings::set(QVProtocolViewController::kAddressSetting, server().baseURL() + "/dev/page/agreement");
    auto screen = presentLogin();
    screen->phoneNumberTextField->becomeFirstResponder();
    screen->phoneNumberTextField->typeText("138");
    // A touch at the button's place and not a direct action, so the link must also be reachable on
    // screen.
    ASSERT_TRUE(UITouchInjector::tap(buttonTitled(screen->view(), "用户协议")));
    ASSERT_TRUE(runMainLoopUntil([&] {
        return std::dynamic_pointer_cast<QVProtocolViewController>(navigation->topViewController()) !=
               nullptr;
    }));
    auto page = std::dynamic_pointer_cast<QVProtocolViewController>(navigation->topViewController());
    page->view();
    EXPECT_EQ(page->title(), "隐私协议");
    // This is the title of the loaded document, which differs from the page's own title above and
    // shows that the web content arrived.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->webView->pageTitle() == "Palvue用户协议以及隐私政策"; }));
    navigation->popViewControllerAnimated(false);
    // Three digits show as "138  " under the mask, so the number typed before the detour is still
    // there.
    EXPECT_EQ(screen->phoneNumberTextField->text(), "138  ");
    QVSettings::set(QVProtocolViewController::kAddressSetting, std::nullopt);
}

}  // namespace

namespace {

// A command refused while the login navigation goes away (here by an observer of the failure handed back
// to the command before it) joins the list for the next time instead of being cleared with the old one.
TEST_F(LoginPages, ACommandRefusedWhileTheLoginClosesWaitsForTheNextTime) {
    auto screen = std::make_shared<QVInitialLoginViewController>();
    auto login = UINavigationController::createSubclass<QVLoginViewController>(screen);
    auto first = std::make_shared<BaseCommand>();
    first->completionNotificationName = "test.first";
    auto second = std::make_shared<BaseCommand>();
    second->completionNotificationName = "test.second";
    std::vector<std::string> failed;
    for (const auto& command : {first, second}) {
        auto name = command->completionNotificationName;
        // The name is copied into the closure because the observer outlives this pass of the loop,
        // while the commands and the controller are captured by reference.
        tokens.push_back(
            NotificationCenter::defaultCenter().addObserverForName(name, {}, [&, name](const Notification&) {
                failed.push_back(name);
                if (name == first->completionNotificationName) {
                    // Adds to the list from inside the notification, while the login is still
                    // handing its failures back.
                    login->addTriggeringCommand(second);
                }
            }));
    }
    login->addTriggeringCommand(first);
    // Each round opens and closes the login without logging in. The first must fail only the first
    // command: if the second were handled in the same pass, the last failure would already be
    // "test.second". If it were cleared with the old list, the second round would still end in
    // "test.first".
    for (const auto* expected : {"test.first", "test.second"}) {
        SCOPED_TRACE(expected);
        root->presentViewController(login, false);
        root->dismissViewControllerAnimated(false);
        ASSERT_TRUE(runMainLoopUntil([&] { return !root->presentedViewController(); }));
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ(failed.back(), expected);
    }
    // Each command is failed exactly once over the two rounds, and none is left waiting
    // afterwards.
    EXPECT_EQ(failed, (std::vector<std::string>{"test.first", "test.second"}));
    EXPECT_TRUE(login->triggeringCommands().empty());
}

}  // namespace
