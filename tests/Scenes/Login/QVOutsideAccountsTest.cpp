// The QQ and Weibo logins through their SDK stand-ins (Weibo's profile from the devserver's Weibo open
// API), the login screen's outside-app buttons, and the coordinator's share entry handing each target to
// its SDK and each share's outcome to the latest share's delegate.
#include <gtest/gtest.h>

#include <functional>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Login/QVQQAuthorizeManager.h"
#include "Scenes/Login/QVSinaAuthorizeManager.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"
#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/sdk/WXApi.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;
using detail_test::server;

// Turns each delegate call into a string appended to one list, so a test compares kind, order and
// number of calls at once: a missing app for target 5 leaves "missing 5", and an outcome delivered
// twice leaves two entries.
class ShareRecorder : public QVShareDelegate {
  public:
    void shareCompleteWithResult(bool success) override { results.push_back(success ? "done" : "failed"); }
    void appNotInstalledForShareType(int type) override {
        results.push_back("missing " + std::to_string(type));
    }
    void appNotSupportedForShareType(int type) override {
        results.push_back("too old " + std::to_string(type));
    }
    std::vector<std::string> results;
};

class OutsideAccounts : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        // The server is shared between tests, and several of them expect an exact number of
        // requests, so the record has to start empty.
        server().clearRequests();
        QVUserSession::clear();
        // Kept in a member so that TearDown clears exactly the names set here. The two API hosts
        // point at the devserver, whose address is only known at run time.
        settings = {{QVQQAuthorizeManager::kAppIdSetting, "1105550001"},
                    {QVSinaAuthorizeManager::kAppKeySetting, "3550001"},
                    {QVSinaAuthorizeManager::kApiHostSetting, server().baseURL()},
                    {"PALVUE_WECHAT_APPID", "wxpalvuetest"},
                    {"PALVUE_WECHAT_SECRET", "00112233445566778899aabbccddeeff"},
                    {QVWeChatAuthorizeManager::kApiHostSetting, server().baseURL()},
                    {QVLoginRequest::kLoginSaltSetting, "Pv7Salt"}};
        for (const auto& [name, value] : settings) {
            QVSettings::set(name, value);
        }
        WXApi::reset();
        QQApi::reset();
        WeiboSDK::reset();
        QVAuthorizeCoordinator::registerApp();
        // The share tests switch this to Share on the shared coordinator; the login tests rely on
        // starting from Login.
        QVAuthorizeCoordinator::shareInstance().handleType = QVAuthorizeCoordinator::Login;
    }
    void TearDown() override {
        for (const auto& [name, value] : settings) {
            QVSettings::set(name, std::nullopt);
        }
        // Handlers made by collect() capture this fixture, while the managers live on. One left
        // behind would push a late profile into a destroyed vector.
        QVQQAuthorizeManager::shareInstance()->myUserinfo = nullptr;
        QVSinaAuthorizeManager::shareInstance()->myUserinfo = nullptr;
        QVWeChatAuthorizeManager::shareInstance()->myUserinfo = nullptr;
        WXApi::reset();
        QQApi::reset();
        WeiboSDK::reset();
        QVUserSession::clear();
    }
    // Appends each profile instead of keeping the last, so a test can tell no answer, one answer
    // and a repeated one apart. The same handler is passed to the QQ, Weibo and WeChat managers,
    // so their handler types have to stay compatible.
    QVQQAuthorizeManager::UserinfoHandler collect() {
        return [this](const std::shared_ptr<QVUserinfoModel>& user) { users.push_back(user); };
    }

  public:
    // collect() is protected, and the starters in accountApps() are plain lambdas outside the
    // class, so they need this public way in.
    QVQQAuthorizeManager::UserinfoHandler collectForTest() { return collect(); }

  protected:
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::shared_ptr<QVUserinfoModel>> users;
};

TEST_F(OutsideAccounts, AQQLoginAsksForTheFourPermissionsAndGivesTheProfile) {
    QQApi::setInstalled(true);
    TencentOAuth::setUserInfo(std::map<std::string, std::string>{
        {"nickname", "企鹅"}, {"figureurl_qq_2", "http://127.0.0.1/q.jpg"}, {"gender", "女"}});
    QVQQAuthorizeManager::shareInstance()->authorize(collect());
    // The test calls the manager directly, so this shows that the manager itself tells the
    // coordinator which app is being waited for.
    EXPECT_EQ(QVAuthorizeCoordinator::shareInstance().authorizeState,
              QVAuthorizeCoordinator::authorizeTypeQQ);
    ASSERT_EQ(TencentOAuth::authorizeRequests().size(), 1u);
    EXPECT_EQ(TencentOAuth::authorizeRequests()[0],
              (std::vector<std::string>{"get_user_info", "get_info", "get_idollist", "get_simple_userinfo"}));
    // An answer can be built only while an attempt is waiting; without one the optional is empty.
    // So this has to come after authorize().
    auto answer = TencentOAuth::authAnswerURL("qq-token", "qq-openid");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(QVAuthorizeCoordinator::shareInstance().handleOpenURL(*answer));
    // The profile arrives through the main loop, not inside handleOpenURL. Reading users[0] is
    // valid only once this wait has succeeded.
    ASSERT_TRUE(runMainLoopUntil([&] { return !users.empty(); }));
    EXPECT_EQ(users[0]->userName, "企鹅");
    EXPECT_EQ(users[0]->imageUrl, "http://127.0.0.1/q.jpg");
    EXPECT_EQ(users[0]->gender, "女");
    EXPECT_EQ(users[0]->openId, "qq-openid");
    EXPECT_EQ(users[0]->accessToken, "qq-token");
}

TEST_F(OutsideAccounts, ARefusedQQLoginGivesNothing) {
    QQApi::setInstalled(true);
    QVQQAuthorizeManager::shareInstance()->authorize(collect());
    // The third argument makes this a refusal, so the token and openid stay empty.
    auto answer = TencentOAuth::authAnswerURL("", "", true);
    ASSERT_TRUE(answer);
    QVAuthorizeCoordinator::shareInstance().handleOpenURL(*answer);
    // A profile answer would be posted on the main loop; a marker posted after the answer was handled
    // comes after it.
    bool drained = false;
    RunLoop::main().post([&] { drained = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return drained; }));
    EXPECT_TRUE(users.empty());
}

// Covers both ends of the token's life: stored under kSinaTokenKey when a login is granted,
// removed when a later one is refused.
TEST_F(OutsideAccounts, AWeiboLoginKeepsItsTokenInTheSecureStoreAndFetchesTheProfile) {
    WeiboSDK::setInstalled(true);
    // SetUp has already registered the app, so this checks that registration leaves the SDK's
    // debug mode off.
    EXPECT_FALSE(WeiboSDK::debugMode());
    QVSinaAuthorizeManager::shareInstance()->authorize(collect());
    ASSERT_EQ(WeiboSDK::authorizeRequests().size(), 1u);
    EXPECT_EQ(WeiboSDK::authorizeRequests()[0].scope, "all");
    auto answer = WeiboSDK::authAnswerURL("wb-test-access-token", "5550001");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(QVAuthorizeCoordinator::shareInstance().handleOpenURL(*answer));
    // Checked before the main loop runs: the token is already stored when handleOpenURL returns,
    // ahead of the profile's arrival.
    EXPECT_EQ(QVUserSession::secret(QVUserSession::kSinaTokenKey), "wb-test-access-token");
    // The same key must stay empty in the user defaults, which are not the secure store.
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->stringForKey(QVUserSession::kSinaTokenKey));
    ASSERT_TRUE(runMainLoopUntil([&] { return !users.empty(); }));
    EXPECT_EQ(users[0]->userName, "微博小红");
    EXPECT_EQ(users[0]->openId, "5550001");
    EXPECT_EQ(users[0]->gender, "女");
    EXPECT_EQ(users[0]->accessToken, "wb-test-access-token");
    auto shown = server().requestsFor("/2/users/show.json");
    // One login makes one profile request, and its uid is the user id from the answer link, here
    // 5550001.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(detail_test::decodeQuery(shown[0].query)["uid"], "5550001");

    // A refusal carries user info without the two keys: the token is forgotten.
    QVSinaAuthorizeManager::shareInstance()->authorize(collect());
    // The authorize() before this line is needed: the first attempt was used up by its answer, and
    // without a waiting one there would be no link to dereference.
    QVAuthorizeCoordinator::shareInstance().handleOpenURL(*WeiboSDK::authAnswerURL("", "", -3));
    EXPECT_FALSE(QVUserSession::secret(QVUserSession::kSinaTokenKey));
}

TEST_F(OutsideAccounts, TheWeiboGenderIsReadExactly) {
    auto manager = QVSinaAuthorizeManager::shareInstance();
    // Sets the handler directly and feeds response bodies to the manager, so neither an attempt
    // nor the server takes part.
    manager->myUserinfo = collect();
    // Only lowercase "m" and "f" are recognised. Uppercase "M" and "n" both end as 保密, and so does
    // a body that is not JSON, which still has to produce a profile.
    for (const auto& [given, stored] :
         std::vector<std::pair<std::string, std::string>>{{R"({"gender":"m"})", "男"},
                                                          {R"({"gender":"f"})", "女"},
                                                          {R"({"gender":"M"})", "保密"},
                                                          {R"({"gender":"n"})", "保密"},
                                                          {"not json", "保密"}}) {
        users.clear();
        manager->didFinishLoadingWithResult(given);
        // No loop is run in between: the handler is called inside didFinishLoadingWithResult,
        // exactly once for each body.
        ASSERT_EQ(users.size(), 1u) << given;
        EXPECT_EQ(users[0]->gender, stored) << given;
    }
}

// Goes from the installed apps to the buttons and their layout, then taps QQ and follows the login
// to the application's own server and the stored user.
TEST_F(OutsideAccounts, TheLoginScreenOffersTheInstalledAppsAndLogsInWithQQ) {
    WXApi::setInstalled(true);
    QQApi::setInstalled(true);
    TencentOAuth::setUserInfo(std::map<std::string, std::string>{
        {"nickname", "企鹅"}, {"figureurl_qq_2", "http://127.0.0.1/q.jpg"}, {"gender", "女"}});
    // Written to the shared user defaults, which SetUp and TearDown do not touch under this name;
    // the test removes it itself at the end.
    UserDefaults::standardUserDefaults()->setBool(true, "QVACCompleteKey");
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<QVInitialLoginViewController>();
    root->presentViewController(UINavigationController::create(screen), false);
    screen->view();
    // Weibo is not marked installed in this test, so two entries are expected and not three.
    ASSERT_EQ(screen->shareItems.size(), 2u);
    EXPECT_EQ(screen->shareItems[0].title, "微信");
    EXPECT_EQ(screen->shareItems[1].title, "QQ");
    auto buttons = screen->collView->subviews();
    ASSERT_EQ(buttons.size(), 2u);
    // Each target stands in its third of the width as the share cells do: the 60-point icon centred, its
    // name centred under it.
    screen->view()->layoutIfNeeded();
    for (const auto& button : buttons) {
        std::shared_ptr<UIView> icon;
        std::shared_ptr<UILabel> name;
        // A std::function, because the lambda has to call itself to reach nested views. It walks
        // the whole tree and keeps the last match of each kind; labels without text are skipped so
        // that an empty one cannot stand in for the name.
        std::function<void(const std::shared_ptr<UIView>&)> find = [&](const std::shared_ptr<UIView>& view) {
            for (const auto& sub : view->subviews()) {
                if (auto label = std::dynamic_pointer_cast<UILabel>(sub); label && !label->text().empty()) {
                    name = label;
                } else if (auto image = std::dynamic_pointer_cast<UIImageView>(sub)) {
                    icon = image;
                }
                find(sub);
            }
        };
        find(button);
        // Guards the conversions below, which dereference both pointers.
        ASSERT_TRUE(icon && name);
        // Icon and name may sit in different parents, so both are converted to the button's
        // coordinates before being compared with each other and with its middle.
        CGRect iconFrame = icon->convertRectToView(icon->bounds(), button.get());
        CGRect nameFrame = name->convertRectToView(name->bounds(), button.get());
        double middle = button->bounds().size.width / 2;
        EXPECT_EQ(iconFrame.size, CGSizeMake(60, 60));
        EXPECT_DOUBLE_EQ(CGRectGetMidX(iconFrame), middle);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(nameFrame), middle);
        EXPECT_EQ(name->textAlignment, NSTextAlignment::Center);
        // The name may touch the icon's lower edge but not start above it; equal values pass.
        EXPECT_GE(nameFrame.origin.y, CGRectGetMaxY(iconFrame)) << name->text() << " beside its icon";
    }
    // Buttons stand in the order of shareItems, so index 1 is QQ. Sending the control event runs
    // the same action as a finger lifted inside the button.
    std::dynamic_pointer_cast<UIButton>(buttons[1])->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(TencentOAuth::authorizeRequests().size(), 1u);
    QVAuthorizeCoordinator::shareInstance().handleOpenURL(
        *TencentOAuth::authAnswerURL("qq-token", "qq-openid"));
    ASSERT_TRUE(runMainLoopUntil([] { return QVUserSession::isLoggedIn(); }));
    // The latest login request shows how the QQ profile is passed on: type 2, the openid from the
    // answer link, and the gender 女 as sex 1.
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/login").back().query);
    EXPECT_EQ(query["type"], "2");
    EXPECT_EQ(query["openid"], "qq-openid");
    EXPECT_EQ(query["sex"], "1");
    EXPECT_EQ(QVUserSession::storedUser()->userName, "企鹅");
    UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    // Takes the key window off the screen, so it does not stay visible for later tests.
    window->setHidden(true);
}

TEST_F(OutsideAccounts, EachShareTargetReachesItsApp) {
    WXApi::setInstalled(true);
    QQApi::setInstalled(true);
    WeiboSDK::setInstalled(true);
    // The pasteboard is shared, so it is emptied first; the link found there later can then only
    // come from this test.
    UIPasteboard::generalPasteboard().reset();
    auto image = UIImage::bitmap({200, 100}, 1);
    auto& coordinator = QVAuthorizeCoordinator::shareInstance();
    coordinator.handleType = QVAuthorizeCoordinator::Share;
    auto recorder = std::make_shared<ShareRecorder>();
    const std::string link = "http://127.0.0.1/v/1";
    for (int type = 1; type <= 7; ++type) {
        // Type 6 is the text message, which opens a composer over a view controller. None is
        // passed here, and QVSmsShareTest covers that target.
        if (type != 6) {
            QVAuthorizeCoordinator::share(type, "片名", "简介", link, image, nullptr, recorder);
        }
    }
    auto wechat = WXApi::messageRequests();
    ASSERT_EQ(wechat.size(), 2u);
    // Requests are listed in sending order: index 0 is type 1 with scene 0, index 1 is type 5 with
    // scene 1.
    EXPECT_EQ(wechat[0].scene, 0);
    EXPECT_EQ(wechat[0].title, "片名");
    EXPECT_EQ(wechat[1].scene, 1);
    EXPECT_EQ(wechat[1].title, "简介") << "Moments take the description as title";
    EXPECT_EQ(wechat[1].description, "");
    ASSERT_TRUE(wechat[0].thumbImage);
    // The picture is 200 wide and the thumbnail 100, so the image is scaled down before it is
    // handed over.
    EXPECT_EQ(wechat[0].thumbImage->size().width, 100);
    auto qq = QQApiInterface::messageRequests();
    ASSERT_EQ(qq.size(), 2u);
    // Types 3 and 4 go through the same QQ interface and differ in this flag: the first goes to a
    // chat, the second to QZone.
    EXPECT_FALSE(qq[0].toQZone);
    EXPECT_TRUE(qq[1].toQZone);
    EXPECT_EQ(qq[1].message.url, link);
    auto weibo = WeiboSDK::messageRequests();
    ASSERT_EQ(weibo.size(), 1u);
    // For a video the Weibo text is a sentence built from title and link; the description 简介 does
    // not appear in it.
    EXPECT_EQ(weibo[0].message.text, "我在Palvue免费观看《片名》" + link + "【分享来自@Palvue官网】");
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), link);
    // Type 7 was the last of the loop, so its state is the one that remains.
    EXPECT_EQ(coordinator.authorizeState, QVAuthorizeCoordinator::authorizeTypeCopy);

    // Without a picture nothing goes to the apps.
    QVAuthorizeCoordinator::share(3, "片名", "简介", link, nullptr, nullptr, recorder);
    // Still the two requests from the loop. The state checked next has moved to QQ all the same,
    // so it does not show that something was sent.
    EXPECT_EQ(QQApiInterface::messageRequests().size(), 2u);
    EXPECT_EQ(coordinator.authorizeState, QVAuthorizeCoordinator::authorizeTypeQQ);
    // The application's own share sends its description.
    QVAuthorizeCoordinator::share(2, "Palvue", "看看这个应用", link, image, nullptr, recorder);
    // Unlike the video share above, the text is the description alone, without title or link, and
    // the attached media object carries a fixed line of its own.
    EXPECT_EQ(WeiboSDK::messageRequests().back().message.text, "看看这个应用");
    EXPECT_EQ(WeiboSDK::messageRequests().back().message.mediaObject->description, "看视频一个就够了！");
    coordinator.handleType = QVAuthorizeCoordinator::Login;
}

// Runs each target through share() and its app's answer link, then covers a share without a
// delegate and one whose app is not installed.
TEST_F(OutsideAccounts, AShareOutcomeReachesTheLatestSharesDelegate) {
    WXApi::setInstalled(true);
    QQApi::setInstalled(true);
    WeiboSDK::setInstalled(true);
    auto image = UIImage::bitmap({10, 10}, 1);
    auto& coordinator = QVAuthorizeCoordinator::shareInstance();
    coordinator.handleType = QVAuthorizeCoordinator::Share;
    auto recorder = std::make_shared<ShareRecorder>();
    struct Case {
        int type;
        std::string answer;
        std::string outcome;
    };
    // These links are built before any share is sent, so unlike login answers they do not depend
    // on a waiting attempt. Code 0 counts as done for all three apps, the negative codes as
    // failed: type 4 with "-4" calls the delegate with false and records "failed".
    const Case cases[] = {{3, QQApiInterface::shareAnswerURL("0"), "done"},
                          {4, QQApiInterface::shareAnswerURL("-4"), "failed"},
                          {2, WeiboSDK::shareAnswerURL(0), "done"},
                          {2, WeiboSDK::shareAnswerURL(-1), "failed"},
                          {1, WXApi::shareAnswerURL(0), "done"},
                          {5, WXApi::shareAnswerURL(-2), "failed"}};
    for (const auto& item : cases) {
        recorder->results.clear();
        QVAuthorizeCoordinator::share(item.type, "片名", "简介", "http://127.0.0.1/v", image, nullptr,
                                      recorder);
        // True means that the link was recognised, not that the share succeeded; the failed rows
        // expect it too.
        EXPECT_TRUE(coordinator.handleOpenURL(item.answer)) << item.answer;
        // Compares the whole list, so a second call for the same outcome would fail as well as a
        // wrong one.
        EXPECT_EQ(recorder->results, std::vector<std::string>{item.outcome}) << item.answer;
    }
    // A share without a delegate: its outcome reaches nobody, not the earlier share's delegate.
    recorder->results.clear();
    QVAuthorizeCoordinator::share(3, "片名", "简介", "http://127.0.0.1/v", image, nullptr, nullptr);
    coordinator.handleOpenURL(QQApiInterface::shareAnswerURL("0"));
    // The recorder is still alive here, so an empty list means it was not called, not that it had
    // gone away.
    EXPECT_TRUE(recorder->results.empty());
    // WeChat missing: the delegate hears it with the pending target.
    WXApi::setInstalled(false);
    QVAuthorizeCoordinator::share(5, "片名", "简介", "http://127.0.0.1/v", image, nullptr, recorder);
    // No answer link is needed: the delegate is told during share() itself, with the type that was
    // asked for.
    EXPECT_EQ(recorder->results, std::vector<std::string>{"missing 5"});
    coordinator.handleType = QVAuthorizeCoordinator::Login;
}

}  // namespace

namespace {

// One outside app as a login sees it: how a login starts there and how that app (or a forger) answers.
struct AccountApp {
    // Labels failures through SCOPED_TRACE and selects the extra token checks for Weibo and QQ.
    std::string name;
    // Marks the app as installed and begins an attempt that reports to the given test's users
    // list. Calling it again starts a new attempt in place of the first.
    std::function<void(OutsideAccounts&)> start;
    // The app's answer to the latest attempt, agreeing with the given account.
    std::function<std::optional<std::string>(bool genuine)> answer;
    // The account id a finished login carries for the genuine answer.
    std::string genuineId;
};

// One table lets the same sequence run for three apps. For QQ and Weibo the account id is part of
// the answer link; for WeChat the link carries just a code, and the openid comes from the server's
// reply.
std::vector<AccountApp> accountApps() {
    return {
        {"wechat",
         [](OutsideAccounts& test) {
             WXApi::setInstalled(true);
             QVWeChatAuthorizeManager::shareInstance()->authorize(test.collectForTest());
         },
         [](bool genuine) { return WXApi::authAnswerURL(genuine ? "wx-test-code" : "forged-code"); },
         "wx-test-openid"},
        {"qq",
         [](OutsideAccounts& test) {
             QQApi::setInstalled(true);
             TencentOAuth::setUserInfo(std::map<std::string, std::string>{
                 {"nickname", "企鹅"}, {"figureurl_qq_2", "http://127.0.0.1/q.jpg"}, {"gender", "女"}});
             QVQQAuthorizeManager::shareInstance()->authorize(test.collectForTest());
         },
         [](bool genuine) {
             // Both variants are built for the same waiting attempt and differ in token and
             // account, so a profile that gets through shows by its openid which answer was taken.
             return genuine ? TencentOAuth::authAnswerURL("qq-token", "qq-openid")
                            : TencentOAuth::authAnswerURL("forged-token", "forged-openid");
         },
         "qq-openid"},
        {"weibo",
         [](OutsideAccounts& test) {
             WeiboSDK::setInstalled(true);
             QVSinaAuthorizeManager::shareInstance()->authorize(test.collectForTest());
         },
         [](bool genuine) {
             return genuine ? WeiboSDK::authAnswerURL("wb-test-access-token", "5550001")
                            : WeiboSDK::authAnswerURL("forged-token", "6660001");
         },
         "5550001"},
    };
}

std::string fromAnotherApp(std::string url) {
    auto scheme = url.find("://");
    return url.substr(0, scheme) + "someoneelse" + url.substr(scheme);
}

// Lets the profile requests a taken answer would start come back before the test looks.
void settle() {
    bool drained = false;
    // The marker queues behind work already posted, so once it has run that work has run too. The
    // ASSERT below ends this helper on failure, not the calling test.
    RunLoop::main().post([&] { drained = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return drained; }));
}

// Sends each app's answers in an order where just one of them may count, and checks after each
// stage what reached the handler and the token store. The same steps run for WeChat, QQ and Weibo.
TEST_F(OutsideAccounts, ForgedLoginAnswersAreIgnoredAndTheLoginWaitsForItsOwn) {
    auto& coordinator = QVAuthorizeCoordinator::shareInstance();
    for (const auto& app : accountApps()) {
        SCOPED_TRACE(app.name);
        users.clear();
        // Planted so that an ignored answer can be seen to neither replace nor erase a stored
        // token. A refused Weibo login does erase it, so an empty store would not show the
        // difference.
        QVUserSession::setSecret(std::string("earlier-weibo-token"), QVUserSession::kSinaTokenKey);

        // No attempt waiting: nothing was asked of the app yet.
        ASSERT_FALSE(app.answer(true));
        app.start(*this);
        // An answer belongs to the attempt waiting when it is built, so this one has to be made
        // between the two starts. Built later, it would carry the second attempt's state.
        auto ofFirstAttempt = *app.answer(false);
        // The attempt the user finally makes: the first one is given up.
        app.start(*this);
        auto genuine = *app.answer(true);
        // Carries the current attempt's state but the wrong account. It is sent twice: first under
        // another app's scheme, then, after the login is complete, under the right one.
        auto forgedNow = *app.answer(false);

        // Another attempt's state, another app's id.
        coordinator.handleOpenURL(ofFirstAttempt);
        // The state in this link is the valid one, so the foreign scheme is the sole reason for
        // turning it down.
        EXPECT_FALSE(coordinator.handleOpenURL(fromAnotherApp(forgedNow)));
        settle();
        EXPECT_TRUE(users.empty());
        EXPECT_EQ(QVUserSession::secret(QVUserSession::kSinaTokenKey), "earlier-weibo-token");

        // The login still waits, and its own answer completes it.
        EXPECT_TRUE(coordinator.handleOpenURL(genuine));
        // Completing now also proves that the two ignored answers did not use up the waiting
        // attempt.
        ASSERT_TRUE(runMainLoopUntil([&] { return !users.empty(); }));
        EXPECT_EQ(users[0]->openId, app.genuineId);

        // No attempt waiting any more: a replay or a forgery with the used state changes nothing.
        coordinator.handleOpenURL(forgedNow);
        coordinator.handleOpenURL(genuine);
        settle();
        // users was emptied at the start of this round, so one entry is the genuine profile and
        // neither late answer added another.
        EXPECT_EQ(users.size(), 1u);
        if (app.name == "weibo") {
            // The planted token has given way to the genuine one, and the late forged answer has
            // not overwritten it.
            EXPECT_EQ(QVUserSession::secret(QVUserSession::kSinaTokenKey), "wb-test-access-token");
        }
        if (app.name == "qq") {
            EXPECT_EQ(QVQQAuthorizeManager::shareInstance()->tencentAuth->accessToken(), "qq-token");
        }
    }
    // Counted over the whole loop: one token exchange for WeChat and one profile request for
    // Weibo. An ignored answer that still reached the server would raise these numbers, even if
    // its profile were dropped.
    EXPECT_EQ(server().requestsFor("/sns/oauth2/access_token").size(), 1u);
    EXPECT_EQ(server().requestsFor("/2/users/show.json").size(), 1u);
}

}  // namespace
