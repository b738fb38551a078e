// The user-centre header (taps to its delegate, the news dot, the logged-out look on "logout") and the
// head-picture proposal after a first login (its scaled layout and its two ways out).
#include <gtest/gtest.h>

#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserSession.h"
#include "App/View/QVBadgeButton.h"
#include "Scenes/UserCenter/QVChangeHeadIconView.h"
#include "Scenes/UserCenter/QVUserCenterView.h"
#include "Scenes/UserCenter/QVUserinfoViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class TapRecorder : public QVUserCenterViewDelegate {
  public:
    void userCenterViewDidTouchDownload(QVUserCenterView&) override { taps.push_back("download"); }
    void userCenterViewDidTouchFavor(QVUserCenterView&) override { taps.push_back("favor"); }
    void userCenterViewDidTouchDynamic(QVUserCenterView&) override { taps.push_back("dynamic"); }
    void userCenterViewDidTouchSetting(QVUserCenterView&) override { taps.push_back("setting"); }
    std::vector<std::string> taps;
};

TEST(QVUserCenterView, TapsGoToTheDelegateAndTheNewsDotFlips) {
    auto header = QVUserCenterView::create({0, 0, 255, 200});
    auto recorder = std::make_shared<TapRecorder>();
    header->delegate = recorder;
    EXPECT_EQ(header->dynamicButton->badgeFlag(), true);
    for (const auto& button :
         {std::static_pointer_cast<UIButton>(header->dynamicButton),
          std::static_pointer_cast<UIButton>(header->dynamicButton),
          std::static_pointer_cast<UIButton>(header->downloadButton),
          std::static_pointer_cast<UIButton>(header->favorButton), header->settingButton}) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    EXPECT_EQ(recorder->taps,
              (std::vector<std::string>{"dynamic", "dynamic", "download", "favor", "setting"}));
    EXPECT_EQ(header->dynamicButton->badgeFlag(), true) << "hidden by the first tap, shown by the second";
    header->dynamicButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(header->dynamicButton->badgeFlag(), false);
}

TEST(QVUserCenterView, ALogoutShowsTheLoggedOutLookAndALoginChangesNothing) {
    auto header = QVUserCenterView::create({0, 0, 255, 200});
    auto picture = UIImage::bitmap({10, 10}, 1);
    header->setUserHeadImage(picture);
    header->setUserName("小明");
    EXPECT_EQ(header->userNameField->text(), "小明");
    EXPECT_EQ(header->userHeadImageView->image(), picture);
    NotificationCenter::defaultCenter().postNotificationName("login");
    EXPECT_EQ(header->userNameField->text(), "小明");
    NotificationCenter::defaultCenter().postNotificationName(QVLogoutNotification);
    EXPECT_EQ(header->userNameField->text(), "未登录");
    EXPECT_NE(header->userHeadImageView->image(), picture);
    EXPECT_TRUE(header->userHeadButton->isSelected());
    header->setUserName(std::nullopt);
    EXPECT_EQ(header->userNameField->text(), "");
}

TEST(QVChangeHeadIconView, ItsLayoutScalesToTheScreenAndItsOfferOpensTheProfile) {
    detail_test::useDetailBundle();
    QVUserSession::storeText(R"({"token":"t","userNme":"名人"})");
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto proposal = std::make_shared<QVChangeHeadIconView>(root->view()->frame());
    proposal->build();
    root->view()->addSubview(proposal);
    EXPECT_EQ(proposal->transToCurrentFrame(135), 114);
    auto button = proposal->iknownBtn->frame();
    EXPECT_EQ(568 - (button.origin.y + button.size.height), 114);
    EXPECT_EQ(proposal->nameLabel->text(), "名人");

    proposal->changeIconBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(proposal->superview());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVUserinfoViewController>(navigation->topViewController()));
    root->dismissViewControllerAnimated(false);
    window->setHidden(true);
    QVUserSession::clear();
}

}  // namespace
