#include "App/View/QVNetworkErrorView.h"

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

class NetworkErrorView : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        testing_support::writeFile(dir / "ImageManifest.json",
                                   R"({"13-5 无网络无网络": [285, 370],
                                       "13-13 服务器连接失败13-13 服务器连接失败": [285, 370]})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        window->makeKeyAndVisible();
        view = QVNetworkErrorView::create(window->bounds());
        window->addSubview(view);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        RunLoop::main().reset();
        Bundle::setMainBundle(nullptr);
    }

    std::string border() const { return view->refreshButton->layer()->borderColor->hexString(); }

    testing_support::TempHome home;
    std::shared_ptr<UIWindow> window;
    QVNetworkErrorViewPtr view;
};

}  // namespace

TEST_F(NetworkErrorView, StartsShowingNoNetworkAlthoughItsTypeIsError) {
    EXPECT_EQ(view->networkType(), QVNetworkErrorType::Error);
    EXPECT_EQ(view->imageView->image()->name(), "13-5 无网络无网络");
    EXPECT_EQ(view->titleLabel->text(), "网络断开了");
    EXPECT_EQ(view->backgroundColor()->hexString(), "#F3F3F3");
    EXPECT_EQ(view->imageView->frame(), CGRectMake(17.5, 99, 285, 370));
    EXPECT_EQ(view->refreshButton->frame(), CGRectMake(42.5, 370 - 98 - 44, 200, 44));
    EXPECT_EQ(view->titleLabel->frame().origin.x, 0);
    EXPECT_EQ(view->titleLabel->frame().size.width, 285);
    EXPECT_EQ(CGRectGetMaxY(view->titleLabel->frame()), 370 - 98 - 44 - 40);
    EXPECT_EQ(view->refreshButton->titleForState(UIControlStateNormal), "刷新重试");
    EXPECT_EQ(view->refreshButton->backgroundImageForState(UIControlStateHighlighted)->pixelAt(0, 0),
              (RGBA{0xc5, 0x24, 0x2b, 255}));
    EXPECT_EQ(border(), "#666666");
}

TEST_F(NetworkErrorView, TypeChoosesPictureAndMessage) {
    struct Case {
        QVNetworkErrorType type;
        const char* picture;
        const char* message;
    };
    for (const Case& c : {Case{QVNetworkErrorType::Timeout, "13-13 服务器连接失败13-13 服务器连接失败",
                               "网络不给力，加载好辛苦"},
                          Case{QVNetworkErrorType::Error, "13-13 服务器连接失败13-13 服务器连接失败",
                               "服务器傲娇了点击刷新试试"},
                          Case{QVNetworkErrorType::Not, "13-5 无网络无网络", "网络断开了"}}) {
        view->setNetworkType(c.type);
        EXPECT_EQ(view->networkType(), c.type);
        EXPECT_EQ(view->imageView->image()->name(), c.picture);
        EXPECT_EQ(view->titleLabel->text(), c.message);
    }
}

TEST_F(NetworkErrorView, StylesSwitchTextAndBackground) {
    view->setupUI(QVNetworkErrorViewStyle::Black);
    EXPECT_EQ(view->titleLabel->textColor()->hexString(), "#F3F3F3");
    EXPECT_EQ(view->refreshButton->titleColorForState(UIControlStateNormal)->hexString(), "#F3F3F3");
    EXPECT_EQ(view->backgroundColor()->alpha(), 0);
    view->setupUI(QVNetworkErrorViewStyle::White);
    EXPECT_EQ(view->titleLabel->textColor()->hexString(), "#444444");
    EXPECT_EQ(view->refreshButton->titleColorForState(UIControlStateNormal)->hexString(), "#444444");
    EXPECT_EQ(view->backgroundColor()->hexString(), "#F3F3F3");
}

TEST_F(NetworkErrorView, RetryCallsTheHandlerOnlyWhenReleasedInside) {
    int calls = 0;
    view->setRefreshHandler([&] { ++calls; });
    CGPoint centre = view->refreshButton->convertPointToView(CGPointMake(100, 22), nullptr);

    UITouchInjector fingers(window);
    EXPECT_EQ(fingers.touchDown(centre), view->refreshButton);
    EXPECT_EQ(border(), "#C5242B");
    fingers.touchMove(CGPointMake(centre.x, centre.y + 200));
    fingers.touchUp();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(border(), "#C5242B");

    EXPECT_TRUE(UITouchInjector::tap(view->refreshButton));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(border(), "#666666");

    view->setRefreshHandler(nullptr);
    EXPECT_TRUE(UITouchInjector::tap(view->refreshButton));
    EXPECT_EQ(border(), "#666666");
}

TEST(NetworkErrorViewFromInterfaceFile, HasNoSubviewsAndIgnoresStyling) {
    auto view = std::make_shared<QVNetworkErrorView>();
    EXPECT_TRUE(view->subviews().empty());
    view->setNetworkType(QVNetworkErrorType::Timeout);
    view->setupUI(QVNetworkErrorViewStyle::Black);
    EXPECT_EQ(view->networkType(), QVNetworkErrorType::Timeout);
    EXPECT_TRUE(view->subviews().empty());
}
