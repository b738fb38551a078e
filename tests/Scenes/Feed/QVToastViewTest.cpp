/*
 * Pins the geometry of the toast bar and of several shared widgets by comparing exact frames. The
 * fixture first installs a main bundle whose manifest gives each image a name and a size, since
 * the image views take their sizes from it. One test reads the bar's subviews directly; the other
 * puts the widgets in one window and compares the text dump of the whole view tree.
 */
#include "Scenes/Feed/QVToastView.h"

#include <gtest/gtest.h>

#include "App/View/HighLightLabel.h"
#include "App/View/QVBadgeButton.h"
#include "App/View/QVNetworkErrorView.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

class ToastBar : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        // The sizes written here reappear in the expected frames: 16 by 16 for the two icons, 20
        // by 20 for the close image and 285 by 370 for the error picture. Changing one means
        // changing the frames below.
        testing_support::writeFile(dir / "ImageManifest.json",
                                   R"({"finishIcon": [16, 16], "arrowIcon": [16, 16], "closeToast": [20, 20],
                                       "13-13 服务器连接失败13-13 服务器连接失败": [285, 370]})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    // The bundle points into the temporary home, so it is uninstalled here, before the fixture's
    // members are destroyed.
    void TearDown() override { Bundle::setMainBundle(nullptr); }

    testing_support::TempHome home;
};

}  // namespace

TEST_F(ToastBar, LaysOutFromItsInitialFrame) {
    auto toast = QVToastView::create(CGRectMake(0, 0, 320, 44));
    toast->layoutIfNeeded();
    // The icon is centred in the bar's height: (44 - 16) / 2 = 14.
    EXPECT_EQ(toast->finishIconView->frame(), CGRectMake(15, 14, 16, 16));
    EXPECT_EQ(toast->toastLabel->frame(), CGRectMake(40, 0, 239, 44));
    EXPECT_EQ(toast->arrowIconView->superview(), toast->toastLabel);
    // This frame is in the label's coordinates. The label starts at 40, so the arrow stands at x =
    // 240 in the bar.
    EXPECT_EQ(toast->arrowIconView->frame(), CGRectMake(200, 14, 16, 16));
    EXPECT_EQ(toast->lineView->frame(), CGRectMake(279, 15, 1, 14));
    // The parts meet without gaps: the label ends at 40 + 239 = 279, the line takes one point, and
    // the button fills 280 to 320.
    EXPECT_EQ(toast->toastButton->frame(), CGRectMake(280, 0, 40, 44));
    EXPECT_EQ(toast->toastButton->imageForState(UIControlStateNormal)->name(), "closeToast");
    EXPECT_EQ(toast->toastLabel->textColor()->hexString(), "#FFFFFF");
    EXPECT_EQ(*toast->toastLabel->font(), *UIFont::systemFontOfSize(15));
    // The bar leaves colour, text and actions to the screen that shows it.
    EXPECT_EQ(toast->backgroundColor(), nullptr);
    EXPECT_EQ(toast->toastLabel->text(), "");
    EXPECT_EQ(toast->toastButton->actionCount(UIControlEventTouchUpInside), 0u);
}

TEST_F(ToastBar, SmallScreenOfSharedWidgetsDumpsReadably) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->setHidden(false);
    auto toast = QVToastView::create(CGRectMake(0, 0, 320, 44));
    toast->setBackgroundColor(UIColor::colorWithHexString("c5242b"));
    toast->toastLabel->setText("已加入缓存列表");
    window->addSubview(toast);
    auto line =
        HighLightLabel::create(CGRectMake(15, 52, 290, 20), "张三回复了你", "张三",
                               UIColor::colorWithHexString("999999"), UIColor::colorWithHexString("c5242b"));
    window->addSubview(line);
    auto news = std::make_shared<QVBadgeButton>(CGRectMake(240, 80, 80, 90));
    news->setTitle("消息", UIControlStateNormal);
    news->setBadgeFlag(true);
    window->addSubview(news);
    auto error = QVNetworkErrorView::create(CGRectMake(0, 170, 320, 398));
    error->setNetworkType(QVNetworkErrorType::Timeout);
    window->addSubview(error);
    window->layoutIfNeeded();

    // Indentation shows nesting, and each origin is relative to the parent. The error picture sits
    // at (320 - 285) / 2 = 17.5 and (398 - 370) / 2 = 14, and its button at (285 - 200) / 2 = 42.5
    // inside the picture. The comparison is on the whole text, so an added subview or a changed
    // order fails it too.
    EXPECT_EQ(window->recursiveDescription(), R"(UIWindow (0 0; 320 x 568)
  QVToastView (0 0; 320 x 44)
    UIImageView (15 14; 16 x 16) text="finishIcon"
    UILabel (40 0; 239 x 44) text="已加入缓存列表"
      UIImageView (200 14; 16 x 16) text="arrowIcon"
    UIView (279 15; 1 x 14)
    UIButton (280 0; 40 x 44)
      UIImageView (10 12; 20 x 20) text="closeToast"
  HighLightLabel (15 52; 290 x 20) text="张三回复了你"
  QVBadgeButton (240 80; 80 x 90) text="消息"
    UILabel (25 36; 30 x 18) text="消息"
    UIView (47 15; 8 x 8)
  QVNetworkErrorView (0 170; 320 x 398)
    UIImageView (17.5 14; 285 x 370) text="13-13 服务器连接失败13-13 服务器连接失败"
      UIButton (42.5 228; 200 x 44) text="刷新重试"
        UILabel (70 13; 60 x 18) text="刷新重试"
      UILabel (0 166; 285 x 22) text="网络不给力，加载好辛苦"
)");
}
