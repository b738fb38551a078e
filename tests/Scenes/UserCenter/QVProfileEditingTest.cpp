// The profile page's editing against the devserver's user service: nickname, sex, age and head picture
// reach the service with their exact keys and, once accepted, the stored record and the page; a refusal
// leaves the old values and shows the service's reason; the nickname is checked before anything is sent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "Scenes/UserCenter/QVChoicePages.h"
#include "Scenes/UserCenter/QVUserNameViewController.h"
#include "Scenes/UserCenter/QVUserinfoCell.h"
#include "Scenes/UserCenter/QVUserinfoViewController.h"
#include "devserver/DevServer.h"
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/uikit/ImageCropViewController.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using detail_test::runMainLoopUntil;
using detail_test::server;

// Sends a GET with the application's own HTTP client and pumps the main loop until the answer is
// in, so it reads like a synchronous call. A missing body is parsed as {}, and text that is not
// JSON gives a discarded value instead of an exception.
nlohmann::json devGet(const std::string& path, const QVTextParams& query) {
    std::optional<std::string> text;
    bool done = false;
    QVHTTPClient::defaultClient().request("GET", server().baseURL() + path, query,
                                          QVHTTPClient::ParameterEncoding::URL, {}, 10,
                                          [&](const std::optional<std::string>& body, auto, auto) {
                                              text = body;
                                              done = true;
                                          });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
    return nlohmann::json::parse(text.value_or("{}"), nullptr, false);
}

// A phone login through the user service; the record stored as the login pages store it.
void logIn(const std::string& phone) {
    // The code has to be requested before it can be read back: /dev/sms/code is asked about the
    // same phone, and the login then sends the answer as sm_code.
    bool sent = false;
    auto sms = std::make_shared<QVSmsCodeRequest>();
    sms->dynamicParameters = {{"phone_number", phone}, {"area", "86"}};
    sms->startRequest([&](const std::any&, std::shared_ptr<Error>) { sent = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return sent; }));
    auto code = devGet("/dev/sms/code", {{"phone_number", phone}}).value("code", "");
    std::shared_ptr<QVServerTokenRequest_Item> reply;
    auto login = std::make_shared<QVLoginRequest>();
    login->dynamicParameters = {{"type", 0}, {"phone_number", phone}, {"area", "86"}, {"sm_code", code}};
    bool done = false;
    login->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        // A model of another type leaves reply null. done is set either way, so the wait ends and
        // the assertion on reply, not a timeout, reports the failed login.
        if (auto item = std::any_cast<std::shared_ptr<QVServerTokenRequest_Item>>(&model)) {
            reply = *item;
        }
        done = true;
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return done; }));
    ASSERT_TRUE(reply && reply->dataKey);
    QVUserinfoModel user;
    user.token = reply->dataKey->tokenKey;
    user.userName = reply->dataKey->userName;
    // The record starts with 保密 and age "0". The editing test relies on both as the values marked
    // when the sex and age pages open.
    user.gender = "保密";
    user.age = "0";
    user.phoneNumber = phone;
    QVUserSession::store(user);
}

// Searches depth first, the view itself before its children, for a label with exactly this text.
// Only the label's own hidden flag is looked at, so a label under a hidden parent still counts.
std::shared_ptr<UILabel> labelShowing(const std::shared_ptr<UIView>& view, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(view);
        label && !label->isHidden() && label->text() == text) {
        return label;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = labelShowing(child, text)) {
            return found;
        }
    }
    return nullptr;
}

// The stage for these tests: a window whose root is a navigation stack with the profile page at
// the bottom. SetUp begins signed out and with no recorded requests, so the tests can count
// requests exactly. TearDown puts back the session, the permissions and the camera flag, which are
// static state and would otherwise reach the next test.
class ProfileEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        QVUserSession::clear();
        // Key before the profile page loads, as in the application.
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
    }
    void TearDown() override {
        window->setHidden(true);
        QVUserSession::clear();
        PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatus::NotDetermined);
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::NotDetermined);
        UIImagePickerController::setCameraAvailable(false);
    }
    // A signed-in user whose head picture, 200 by 100, the devserver serves.
    void signInWithHeadPicture() {
        // Writes the record directly, without a login. The override stays on the server until
        // clearOverrides, which the tests calling this do as their last step, because TearDown
        // does not.
        DevServer::Override picture;
        picture.body = testing_support::pngPicture(200, 100);
        picture.contentType = "image/png";
        server().setOverride("/pictures/head.png", picture);
        QVUserSession::storeText(
            nlohmann::json{{"token", "t"}, {"imageUrl", server().baseURL() + "/pictures/head.png"}}.dump());
    }
    // Taps the head row and presses one button of the sheet; what the profile page presents then.
    std::shared_ptr<UIViewController> chooseInHeadSheet(size_t button) {
        profile->didSelectRowAtIndexPath(*profile->tableView, NSIndexPath::indexPathForRow(0, 0));
        auto sheet = std::dynamic_pointer_cast<UIAlertController>(profile->presentedViewController());
        EXPECT_TRUE(sheet);
        if (!sheet) {
            return nullptr;
        }
        EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyle::ActionSheet);
        EXPECT_EQ(sheet->message, "修改头像");
        // The indices passed as button follow this order: 0 is the album, 1 the camera, 2 cancel.
        EXPECT_EQ(sheet->alertButtonTitles(), (std::vector<std::string>{"手机相册", "拍照", "取消"}));
        EXPECT_TRUE(sheet->pressAlertButton(button));
        // Ends as soon as the page presents something other than the sheet. That may be nothing at
        // all, so the result is null after a cancel and the picker or the permission alert
        // otherwise.
        EXPECT_TRUE(runMainLoopUntil([&] { return profile->presentedViewController() != sheet; }));
        return profile->presentedViewController();
    }
    // The profile page on screen, then the editing page of `row` pushed over it.
    template <typename Page>
    std::shared_ptr<Page> openRow(long row) {
        // Rows are 1 for the nickname, 2 for the sex and 3 for the age. The profile must be on top
        // of the stack, since the wait below looks for the pushed page there.
        profile->viewWillAppear(false);
        profile->didSelectRowAtIndexPath(*profile->tableView, NSIndexPath::indexPathForRow(row, 0));
        EXPECT_TRUE(runMainLoopUntil(
            [&] { return std::dynamic_pointer_cast<Page>(navigation->topViewController()) != nullptr; }));
        auto page = std::dynamic_pointer_cast<Page>(navigation->topViewController());
        // Asking for the view loads it, so the text field or table exists before the test touches
        // it.
        page->view();
        return page;
    }
    // The confirm button is the custom view of the last right bar item. The page must have such an
    // item, since back() on an empty list is undefined.
    std::shared_ptr<UIButton> confirm(UIViewController& page) {
        return std::dynamic_pointer_cast<UIButton>(
            page.navigationItem()->rightBarButtonItems.back()->customView);
    }
    bool backOnProfile() {
        // Waits instead of looking once: the nickname, sex and age pages leave only after the
        // service has accepted the change, so the pop comes later than the tap.
        return runMainLoopUntil([&] { return navigation->topViewController() == profile; });
    }
    // Reads what a row shows at this moment. The table is laid out first because
    // cellForRowAtIndexPath gives a cell only for a row on screen; without one the result is empty
    // text.
    std::string shownRow(long row) {
        profile->viewWillAppear(false);
        profile->tableView->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<QVUserinfoCell>(
            profile->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return cell ? cell->contentLabel->text() : "";
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    std::shared_ptr<QVUserinfoViewController> profile = std::make_shared<QVUserinfoViewController>();
    // Built from profile, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::shared_ptr<UINavigationController> navigation = UINavigationController::create(profile);
};

// Makes three edits one after another, then follows them to each place they should reach: the
// requests, the service's own record, the stored user and the rows on the page.
TEST_F(ProfileEditing, EachFieldReachesTheServiceUnderItsKeyAndThenTheRecord) {
    logIn("13700137000");
    auto token = *QVUserSession::storedUser()->token;

    auto name = openRow<QVUserNameViewController>(1);
    // The name came with the login reply; its digits are the last four of the phone number
    // 13700137000.
    EXPECT_EQ(name->userNameTextField->text(), "用户7000");
    name->userNameTextField->setText("新名字");
    // setText replaces the whole text and typeText adds to it as a user would, so the name sent is
    // 新名字 followed by ab.
    name->userNameTextField->typeText("ab");
    confirm(*name)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(backOnProfile());

    auto sex = openRow<QVSetSexViewController>(2);
    // In mockModel false stands for the marked row; 保密 is row 2.
    EXPECT_FALSE(sex->mockModel[2]) << "the stored 保密 is marked";
    sex->didSelectRowAtIndexPath(*sex->tableView, NSIndexPath::indexPathForRow(1, 0));
    confirm(*sex)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(backOnProfile());

    auto age = openRow<QVEditAgeViewController>(3);
    EXPECT_EQ(age->curAge->ageId, "0");
    // Row 4 is the entry for 1990: it is sent and stored as "1990" and shown on the profile as
    // 90后.
    age->didSelectRowAtIndexPath(*age->tableView, NSIndexPath::indexPathForRow(4, 0));
    confirm(*age)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(backOnProfile());

    auto sent = server().requestsFor("/tovik/modifyuser");
    // Each edit was waited for before the next began, so the requests stand in the order of the
    // edits: name, sex, age.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(detail_test::decodeQuery(sent[0].query)["nick_name"], "新名字ab");
    EXPECT_EQ(detail_test::decodeQuery(sent[1].query)["gender"], "1");
    EXPECT_EQ(detail_test::decodeQuery(sent[2].query)["age"], "1990");
    auto held = devGet("/dev/user", {{"token", token}});
    EXPECT_EQ(held.value("nick_name", ""), "新名字ab");
    EXPECT_EQ(held.value("gender", ""), "1");
    EXPECT_EQ(held.value("age", ""), "1990");

    auto user = QVUserSession::storedUser();
    EXPECT_EQ(user->userName, "新名字ab");
    // The service holds the code "1" while the local record holds the word the row shows, so the
    // two must not be compared directly.
    EXPECT_EQ(user->gender, "女");
    EXPECT_EQ(user->age, "1990");
    EXPECT_EQ(shownRow(1), "新名字ab");
    EXPECT_EQ(shownRow(2), "女");
    EXPECT_EQ(shownRow(3), "90后");
}

TEST_F(ProfileEditing, ARefusedChangeKeepsTheOldValueAndSaysWhy) {
    // A session the service no longer knows: it refuses every change.
    QVUserSession::storeText(R"({"token":"gone","userNme":"老名字","gender":"男","age":"1980"})");
    auto name = openRow<QVUserNameViewController>(1);
    name->userNameTextField->setText("新的名字");
    confirm(*name)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The search starts at the window, so the reason is found wherever in the hierarchy it is
    // shown.
    ASSERT_TRUE(runMainLoopUntil([&] { return labelShowing(window, "登录已失效") != nullptr; }));
    EXPECT_EQ(navigation->topViewController(), name) << "the page stays";
    // A refusal does not pop the page, so the test does it to bring the profile back on top for
    // the next openRow.
    navigation->popViewControllerAnimated(false);

    auto sex = openRow<QVSetSexViewController>(2);
    sex->didSelectRowAtIndexPath(*sex->tableView, NSIndexPath::indexPathForRow(1, 0));
    auto button = confirm(*sex);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(button->isUserInteractionEnabled()) << "no second tap while the first is under way";
    // The button accepting touches again is the sign that the refusal has been handled. Checked
    // earlier, the page would still be there just because no reply had come.
    ASSERT_TRUE(runMainLoopUntil([&] { return button->isUserInteractionEnabled(); }));
    EXPECT_EQ(navigation->topViewController(), sex);
    navigation->popViewControllerAnimated(false);

    // Two requests show that both changes really went out and were turned down by the service, not
    // stopped on the page.
    EXPECT_EQ(server().requestsFor("/tovik/modifyuser").size(), 2u);
    auto user = QVUserSession::storedUser();
    EXPECT_EQ(user->userName, "老名字");
    EXPECT_EQ(user->gender, "男");
    EXPECT_EQ(shownRow(1), "老名字");
    EXPECT_EQ(shownRow(2), "男");
}

TEST_F(ProfileEditing, ANewHeadPictureIsUploadedAndThenWrittenIntoTheProfile) {
    logIn("13600136000");
    auto token = *QVUserSession::storedUser()->token;
    profile->view();
    // Not a picture: the upload is refused and nothing else is asked or changed.
    profile->setupRequest("plain text");
    ASSERT_TRUE(runMainLoopUntil([&] { return server().requestsFor("/tovik/fileupload").size() == 1; }));
    // Once the progress HUD is gone the refusal has been handled, so the empty list below means
    // that no change was sent, not that it was still to come.
    ASSERT_TRUE(runMainLoopUntil([&] { return MBProgressHUD::HUDForView(profile->view()) == nullptr; }));
    EXPECT_TRUE(server().requestsFor("/tovik/modifyuser").empty());

    // These 68 bytes, four leading ones and 64 letters, are accepted where the plain text was not.
    // The length 4 is passed explicitly, so the string is built from exactly those bytes.
    profile->setupRequest(std::string("\xFF\xD8\xFF\xE0", 4) + std::string(64, 'j'));
    ASSERT_TRUE(runMainLoopUntil([] {
        auto user = QVUserSession::storedUser();
        // An address under /dev/bytes/ reaches the stored user only at the end of both steps: the
        // upload yields it and the profile change writes it.
        return user && user->imageUrl && user->imageUrl->find("/dev/bytes/") != std::string::npos;
    }));
    auto sent = server().requestsFor("/tovik/modifyuser");
    // One change in the whole test: the accepted picture caused it and the refused upload added
    // none.
    ASSERT_EQ(sent.size(), 1u);
    auto query = detail_test::decodeQuery(sent[0].query);
    // The same address must stand in three places: the request, the stored user and the service's
    // record.
    EXPECT_EQ(query["img"], *QVUserSession::storedUser()->imageUrl);
    EXPECT_EQ(query["token"], token);
    EXPECT_EQ(devGet("/dev/user", {{"token", token}}).value("img", ""), query["img"]);
}

TEST_F(ProfileEditing, TheHeadPictureOpensEnlargedAcrossTheScreenWidth) {
    signInWithHeadPicture();
    profile->viewWillAppear(false);
    profile->tableView->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<QVUserinfoCell>(
        profile->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    cell->userHeaderButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The opening is animated, so opacity, position and width are each waited for before the whole
    // frame is compared.
    ASSERT_TRUE(runMainLoopUntil([&] { return profile->showBgView->alpha() == 1; }));
    ASSERT_TRUE(runMainLoopUntil([&] { return profile->picturePreviewView->frame().origin.x == 0; }));
    ASSERT_TRUE(runMainLoopUntil([&] { return profile->picturePreviewView->frame().size.width == 375; }));
    // The picture is 200 by 100, so at a width of 375 it is 375 * 100 / 200 = 187.5 high, and
    // centred in 667 it starts at y = 239.75.
    EXPECT_EQ(profile->picturePreviewView->frame(), (CGRect{0, (667 - 187.5) / 2, 375, 187.5}));
    profile->closePicturePreviewView();
    ASSERT_TRUE(runMainLoopUntil([&] { return profile->showBgView->alpha() == 0; }));

    // An address that is not http(s) opens nothing.
    QVUserSession::storeText(R"({"token":"t","imageUrl":"file:///tmp/head.png"})");
    profile->viewWillAppear(false);
    profile->picturePreviewAction(*cell->userHeaderButton);
    // That nothing opens can only be seen after some time has passed. The task is posted after the
    // action, so once it has run the main loop has turned at least once since.
    bool drained = false;
    RunLoop::main().post([&] { drained = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return drained; }));
    EXPECT_EQ(profile->showBgView->alpha(), 0);
    server().clearOverrides();
}

// A first login leaves the profile the side menu asked for on the stack and presents another in a stack of
// its own over it: the head picture of the one on top opens over everything, and a touch on it closes it.
TEST_F(ProfileEditing, TheHeadPictureOfAPresentedProfileOpensOverItAndATouchClosesIt) {
    signInWithHeadPicture();
    profile->viewWillAppear(false);
    auto presented = std::make_shared<QVUserinfoViewController>();
    navigation->presentViewController(UINavigationController::create(presented), false);
    // Called by hand for the second page too, after the user was stored and before its cell is
    // read.
    presented->viewWillAppear(false);
    presented->tableView->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<QVUserinfoCell>(
        presented->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    cell->userHeaderButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(runMainLoopUntil([&] { return presented->showBgView->alpha() == 1; }));
    EXPECT_EQ(window->subviews().back(), presented->showBgView) << "over the presented stack";
    // Each profile page has a showBgView of its own, and the one of the page underneath must stay
    // clear.
    EXPECT_EQ(profile->showBgView->alpha(), 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return presented->picturePreviewView->frame().size.width == 375; }));
    // Once it has opened all the way.
    UITouchInjector::wait(0.4);
    // About the middle of the 375 by 667 window, inside the picture, which covers y from 239.75 to
    // 427.25. The touch goes through the window instead of calling the close method, so it also
    // shows that the picture is what receives it.
    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(187, 333)));
    ASSERT_TRUE(runMainLoopUntil([&] { return presented->showBgView->alpha() == 0; }));
    // The presented stack is taken down here, since TearDown only hides the window.
    navigation->dismissViewControllerAnimated(false);
    server().clearOverrides();
}

TEST_F(ProfileEditing, TheNicknameIsCheckedWhileTypedAndBeforeItIsSent) {
    // The stored text uses the key userNme, while the model's field is userName.
    QVUserSession::storeText(R"({"token":"t","userNme":"ab"})");
    auto name = openRow<QVUserNameViewController>(1);
    auto field = name->userNameTextField;
    struct Typed {
        std::string before;
        std::string typed;
        std::string after;
    };
    // Both texts sit exactly on the upper limit of 30 bytes: 30 letters at 1 byte each, and 15
    // Chinese characters at 2 bytes each. One more character of either kind must be refused.
    const std::string thirty(30, 'a');
    const std::string fifteenChinese = [] {
        std::string text;
        for (int i = 0; i < 15; ++i) {
            text += "中";
        }
        return text;
    }();
    // setText puts the starting text in place without the typing check, and insertText then goes
    // through it. A refused insertion leaves the field as it was, so before and after are equal.
    // Space, hyphen and emoji are refused, while ➋ may be typed.
    for (const auto& item : std::vector<Typed>{{"ab", "c_1", "abc_1"},
                                               {thirty, "b", thirty},
                                               {fifteenChinese, "文", fifteenChinese},
                                               {"ab", " ", "ab"},
                                               {"ab", "-", "ab"},
                                               {"ab", "😀", "ab"},
                                               {"", "➋", "➋"}}) {
        field->setText(item.before);
        field->insertText(item.typed);
        EXPECT_EQ(field->text(), item.after)
            << "typing \"" << item.typed << "\" after \"" << item.before << "\"";
    }

    struct Submitted {
        std::string text;
        bool sent;
    };
    // The length on "确定" is in GB 18030 bytes: 2 for a Chinese character, 1 for ASCII.
    for (const auto& item : std::vector<Submitted>{{"", false},
                                                   {"abc", false},
                                                   {"张三", true},
                                                   {"一a", false},
                                                   {"一ab", true},
                                                   {fifteenChinese, true},
                                                   {fifteenChinese + "文", false},
                                                   {thirty, true},
                                                   {std::string(31, 'a'), false},
                                                   {"ab\x01"
                                                    "cd",
                                                    false},
                                                   {"ab\tcd", false},
                                                   {"ab cd", false},
                                                   {"➋abc", false},
                                                   {"名字名字", true},
                                                   {"Élan_2", true}}) {
        // Emptied first, so a request found after rightAction was made for this text and is not
        // left from the case before.
        name->userinfoRequest.reset();
        field->setText(item.text);
        name->rightAction();
        EXPECT_EQ(name->userinfoRequest != nullptr, item.sent) << "\"" << item.text << "\"";
        if (name->userinfoRequest) {
            // Only the creation of the request matters here; it is cancelled so that its reply
            // does not disturb the cases that follow.
            name->userinfoRequest->cancelRequest();
        }
    }
}

TEST_F(ProfileEditing, TheHeadSheetOpensThePickerOnTheRightSourceOrThePermissionAlert) {
    QVUserSession::storeText(R"({"token":"t"})");
    profile->viewWillAppear(false);
    // The analytics records are static state, so they are emptied to let the counts below start
    // from here.
    MobClick::reset();
    // Cancelling presents nothing more and closes the analytics page that the sheet opened, which
    // gives the pair of records checked next.
    EXPECT_EQ(chooseInHeadSheet(2), nullptr);
    auto records = MobClick::state().records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind + " " + records[0].name, "page begin Mob_edit_head_portrait");
    EXPECT_EQ(records[1].kind + " " + records[1].name, "page end Mob_edit_head_portrait");

    const std::string albumRefused = "请在iPhone的“设置 - Palvue”选项中，开启访问“相册”权限.";
    const std::string cameraRefused = "请在iPhone的“设置 - Palvue”选项中，开启访问“相机”权限.";
    // One pass through the sheet: the button, the permissions and the camera as they stand before,
    // and what should appear. source is compared only when alertTitle is empty.
    struct Case {
        size_t button;
        PHAuthorizationStatus library;
        AVAuthorizationStatus camera;
        bool deviceHasCamera;
        std::string alertTitle;  // empty: the picker opens
        UIImagePickerControllerSourceType source;
    };
    using Library = PHAuthorizationStatus;
    using Camera = AVAuthorizationStatus;
    using Source = UIImagePickerControllerSourceType;
    // Only the permission of the chosen source counts: the album opens with the camera denied, and
    // the camera with the album denied. NotDetermined does not lead to the alert. In the last case
    // the device has no camera, so the camera button opens the photo library instead.
    const std::vector<Case> cases = {
        {0, Library::Denied, Camera::Authorized, true, albumRefused, Source::PhotoLibrary},
        {0, Library::Restricted, Camera::Authorized, true, albumRefused, Source::PhotoLibrary},
        {0, Library::NotDetermined, Camera::Denied, true, "", Source::PhotoLibrary},
        {1, Library::Authorized, Camera::Denied, true, cameraRefused, Source::Camera},
        {1, Library::Authorized, Camera::Restricted, true, cameraRefused, Source::Camera},
        {1, Library::Denied, Camera::Authorized, true, "", Source::Camera},
        {1, Library::Authorized, Camera::NotDetermined, false, "", Source::PhotoLibrary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << ", alert '" << c.alertTitle << "'");
        PHPhotoLibrary::setAuthorizationStatus(c.library);
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, c.camera);
        UIImagePickerController::setCameraAvailable(c.deviceHasCamera);
        auto shown = chooseInHeadSheet(c.button);
        ASSERT_TRUE(shown);
        if (!c.alertTitle.empty()) {
            auto alert = std::dynamic_pointer_cast<UIAlertController>(shown);
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), c.alertTitle);
            EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"不", "马上开启"}));
            // The list of opened addresses grows from case to case, so the size before the press
            // is kept and one more is waited for.
            auto opened = UIApplication::sharedApplication().openedURLs().size();
            ASSERT_TRUE(alert->pressAlertButton(1));
            ASSERT_TRUE(runMainLoopUntil(
                [&] { return UIApplication::sharedApplication().openedURLs().size() == opened + 1; }));
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the address begins with this prefix.
            EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back().rfind("prefs:root=", 0), 0u);
            continue;
        }
        auto picker = std::dynamic_pointer_cast<UIImagePickerController>(shown);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->sourceType, c.source);
        EXPECT_FALSE(picker->allowsEditing);
        ASSERT_TRUE(picker->cancel());
        // The picker must be gone before the next case, because chooseInHeadSheet expects the
        // sheet to be what the profile presents.
        ASSERT_TRUE(runMainLoopUntil([&] { return profile->presentedViewController() == nullptr; }));
    }
    // Choosing the album or the camera leaves the analytics page open.
    records = MobClick::state().records;
    // The single end is from the cancel at the start; the seven cases add none.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const MobClickRecord& r) { return r.kind == "page end"; }),
              1);
}

TEST_F(ProfileEditing, APickedPictureIsCroppedToItsCentredSquareAndUploadedAsJpeg) {
    logIn("13500135000");
    profile->viewWillAppear(false);
    profile->tableView->layoutIfNeeded();
    // With the album allowed, button 0 leads to the picker and not to the permission alert.
    PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatus::Authorized);
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(chooseInHeadSheet(0));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->videoQuality, UIImagePickerControllerQualityType::Low);
    // 300 x 200: red, then a green band from x = 50 to 249 (the centred square), then blue.
    auto picture = UIImage::bitmap({300, 200}, 1, RGBA{255, 0, 0, 255});
    // The bitmap is already red, so painting starts at x = 50. Pixels are stored row by row: (50,
    // 1) is at 1 * 300 + 50 = 350.
    for (int y = 0; y < 200; ++y) {
        for (int x = 50; x < 300; ++x) {
            picture->pixels()[static_cast<size_t>(y) * 300 + x] =
                x < 250 ? RGBA{0, 255, 0, 255} : RGBA{0, 0, 255, 255};
        }
    }
    ASSERT_TRUE(picker->pickImage(picture));
    ASSERT_TRUE(runMainLoopUntil([&] {
        return std::dynamic_pointer_cast<ImageCropViewController>(navigation->topViewController()) != nullptr;
    }));
    // The crop page is pushed onto the navigation stack, not presented, so the picker has to be
    // gone by now.
    EXPECT_EQ(profile->presentedViewController(), nullptr);
    auto crop = std::dynamic_pointer_cast<ImageCropViewController>(navigation->topViewController());
    EXPECT_EQ(crop->cropMode, ImageCropMode::Circle);
    // Loads the page's view before its choose button is used.
    crop->view();
    crop->chooseButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(backOnProfile());

    auto cell = std::dynamic_pointer_cast<QVUserinfoCell>(
        profile->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    auto shown = cell->userHeaderButton->imageForState(UIControlStateNormal);
    ASSERT_TRUE(shown && shown->hasPixels());
    EXPECT_EQ(shown->pixelWidth(), 200);
    EXPECT_EQ(shown->pixelHeight(), 200);
    // The corners would show a crop that is off to one side: x = 0 comes from column 50 and x =
    // 199 from column 249, the first and last green ones. They also show that the circle mode
    // still delivers the full square.
    EXPECT_EQ(shown->pixelAt(0, 0), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(shown->pixelAt(199, 199), (RGBA{0, 255, 0, 255}));

    ASSERT_TRUE(runMainLoopUntil([] {
        auto user = QVUserSession::storedUser();
        return user && user->imageUrl && user->imageUrl->find("/dev/bytes/") != std::string::npos;
    }));
    auto uploads = server().requestsFor("/tovik/fileupload");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    // The uploaded part is decoded again and only its size compared, since JPEG does not keep
    // colours exactly.
    auto sent = UIImage::imageWithData(uploads[0].parts[0].second);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->size(), (CGSize{200, 200}));
}

}  // namespace

namespace {

TEST_F(ProfileEditing, AReplyAfterAForcedLogoutBringsNothingBack) {
    logIn("13500135000");
    auto name = openRow<QVUserNameViewController>(1);
    name->userNameTextField->setText("迟到的名字");
    auto button = confirm(*name);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Forced out while the change is under way; the service still accepts the change. The main loop
    // stays still until the service has the request, so its reply cannot come before the logout.
    ASSERT_TRUE(
        testing_support::pollUntil([] { return !server().requestsFor("/tovik/modifyuser").empty(); }));
    QVUserSession::clear();
    // Only now does the main loop run and take in the reply. The button accepting touches again
    // shows that it was handled, so the absences checked below are not just a matter of looking
    // too early.
    ASSERT_TRUE(runMainLoopUntil([&] { return button->isUserInteractionEnabled(); }));
    ASSERT_EQ(server().requestsFor("/tovik/modifyuser").size(), 1u);
    EXPECT_FALSE(QVUserSession::storedUser()) << "the ended session stays ended";
    EXPECT_FALSE(labelShowing(window, "昵称修改成功"));
    // The service accepted the name, but the page still does not pop, as the session that asked
    // for it is over.
    EXPECT_EQ(navigation->topViewController(), name);
}

}  // namespace

namespace {

// A head picture whose session ended before its replies came goes into no profile: the record of the
// ended session does not come back with its dead token, and a user who logged in meanwhile does not get
// the picture.
TEST_F(ProfileEditing, AHeadPictureAnsweredAfterTheSessionEndedBringsNothingBack) {
    // Two logins provide two real records. cropped is the user who changes the picture; next,
    // although logged in first, is the one who takes over the session in some of the cases.
    logIn("13600136000");
    auto next = QVUserSession::storedUser();
    logIn("13500135000");
    auto cropped = QVUserSession::storedUser();
    ASSERT_TRUE(next && cropped);
    profile->viewWillAppear(false);
    auto jpeg = UIImageJPEGRepresentation(*UIImage::bitmap({40, 40}, 1, RGBA{0, 0, 255, 255}), 0.1);
    // duringUpload selects which of the two requests is under way when the session changes;
    // anotherLogin selects whether the session is replaced by next or only cleared.
    struct Case {
        const char* when;
        bool duringUpload;
        bool anotherLogin;
    };
    for (const auto& c : std::vector<Case>{{"forced out during the upload", true, false},
                                           {"another login during the upload", true, true},
                                           {"forced out during the profile change", false, false},
                                           {"another login during the profile change", false, true}}) {
        SCOPED_TRACE(c.when);
        // The case before ended or replaced the session, so each one signs the same user in again
        // and drops the recorded requests, which makes the counts below those of a single case.
        ASSERT_TRUE(QVUserSession::store(*cropped));
        server().clearRequests();
        // The page may still hold the change request of an earlier case, so a new one is
        // recognised by differing from this.
        auto change = profile->userinfoRequest;
        profile->setupRequest(jpeg);
        if (c.duringUpload) {
            // The main loop stays still until the service has the upload, so its reply waits.
            ASSERT_TRUE(testing_support::pollUntil(
                [] { return !server().requestsFor("/tovik/fileupload").empty(); }));
        } else {
            // Checked right after the task that sent the change, before its reply can be handled.
            ASSERT_TRUE(runMainLoopUntil([&] { return profile->userinfoRequest != change; }));
        }
        if (c.anotherLogin) {
            ASSERT_TRUE(QVUserSession::store(*next));
        } else {
            QVUserSession::clear();
        }
        // No HUD showing means that the page has finished with the replies. The condition also
        // holds when the list is empty.
        ASSERT_TRUE(runMainLoopUntil([&] {
            auto huds = MBProgressHUD::allHUDsForView(profile->view());
            return std::none_of(huds.begin(), huds.end(), [](const auto& hud) { return hud->isShowing(); });
        }));
        auto stored = QVUserSession::storedUser();
        if (c.anotherLogin) {
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->token, next->token);
            EXPECT_EQ(stored->imageUrl, next->imageUrl) << "the next user's head picture stays";
        } else {
            EXPECT_FALSE(stored) << "the ended session stays ended";
        }
        // A session that ends during the upload must keep the profile change from being sent at
        // all. In the other cases the change had already gone out, so one request is expected and
        // only its reply is ignored.
        if (c.duringUpload) {
            EXPECT_TRUE(server().requestsFor("/tovik/modifyuser").empty());
        } else {
            EXPECT_EQ(server().requestsFor("/tovik/modifyuser").size(), 1u);
        }
        EXPECT_FALSE(labelShowing(window, "头像修改成功"));
    }
}

}  // namespace
