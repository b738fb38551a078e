#include <gtest/gtest.h>

#include <functional>

#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVHalfPlayerWarningView.h"
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"
#include "Scenes/Player/Views/QVProgressToastView.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/TestSupport.h"

namespace {

class PlayerToasts : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        testing_support::writeFile(
            dir / "ImageManifest.json",
            R"({"13-8 玩命加载加载icon": [40, 40], "3-3 全屏播放快进toast快进icon": [30, 20],
                                       "3-3 全屏播放快进toast快退icon": [30, 20]})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    void TearDown() override { Bundle::setMainBundle(nullptr); }
    testing_support::TempHome home;
};

}  // namespace

TEST_F(PlayerToasts, BufferingTextFollowsSpeedResumeAndLocalCopy) {
    auto toast = QVBufferingToastView::create(CGRectMake(10, 10, 400, 400));
    EXPECT_EQ(toast->frame(), CGRectMake(0, 0, 220, 85));
    EXPECT_EQ(toast->refreshImageView->frame(), CGRectMake(90, 0, 40, 40));
    EXPECT_EQ(toast->speedLabel->frame(), CGRectMake(0, 50, 220, 16));
    EXPECT_EQ(toast->speedLabel->text(), "玩命加载中...");
    const std::pair<float, std::string> speeds[] = {{0.05f, "玩命加载中..."},
                                                    {512, "玩命加载中...512B/s"},
                                                    {1536, "玩命加载中...1.5KB/s"},
                                                    {3145728, "玩命加载中...3.0MB/s"}};
    for (const auto& [speed, text] : speeds) {
        toast->setSpeedByBytes(speed);
        EXPECT_EQ(toast->speedLabel->text(), text);
    }
    toast->connectionPlay = true;
    EXPECT_EQ(toast->speedLabel->text(), "玩命加载中...3.0MB/s") << "the flag alone changes no text";
    toast->setSpeedByBytes(2048);
    EXPECT_EQ(toast->speedLabel->text(), "已从上次观看位置继续播放");
    toast->setIsLocal(true);
    toast->setSpeedByBytes(2048);
    EXPECT_EQ(toast->speedLabel->text(), "正从手机内存读取缓存数据...");

    toast->start();
    toast->start();
    EXPECT_EQ(toast->refreshImageView->layer()->animationKeys(),
              std::vector<std::string>{"buffering rotation"});
    toast->stop();
    EXPECT_TRUE(toast->refreshImageView->layer()->animationKeys().empty());
    EXPECT_FALSE(toast->bAnimating);
}

TEST_F(PlayerToasts, SeekToastShowsDirectionAndTimes) {
    auto fresh = QVProgressToastView::initWithDuration(0, 0);
    EXPECT_EQ(fresh->progress(), 0.5f);
    EXPECT_EQ(fresh->progressLabel->text(), "00:00:00 / 00:00:00");
    EXPECT_EQ(fresh->ffrfImageView->image()->name(), QVProgressToastView::kForwardImage);
    EXPECT_EQ(fresh->bounds(), CGRectMake(0, 0, 150, 66));
    EXPECT_EQ(fresh->ffrfImageView->center(), CGPointMake(75, 21));

    auto toast = QVProgressToastView::initWithDuration(6150, 3000);
    toast->setProgress(0.5f);
    EXPECT_EQ(toast->ffrfImageView->image()->name(), QVProgressToastView::kForwardImage);
    auto text = toast->progressLabel->attributedText();
    EXPECT_EQ(text.string(), "00:51:15 / 01:42:30");
    EXPECT_EQ(text.attributesAtIndex(0).foregroundColor->hexString(), "#C5242B");
    EXPECT_EQ(text.attributesAtIndex(8).foregroundColor->hexString(), "#FFFFFF");
    EXPECT_EQ(text.attributesAtIndex(10).font->pointSize(), 12);
    toast->setProgress(0.4f);
    EXPECT_EQ(toast->ffrfImageView->image()->name(), QVProgressToastView::kBackwardImage);
}

// The covers' own top bar with its back button shows only at full width: in the half size the page's back
// button lies above them, and a second chevron would stand under it.
TEST_F(PlayerToasts, CoversShowTheirTopBarOnlyAtFullWidth) {
    struct Owner : UINibOwner {
        std::string viewOutlet;
        UIViewPtr view;
        UIViewPtr back;
        void setOutlet(const std::string& name, const UIViewPtr& outlet) override {
            if (name == viewOutlet) {
                view = outlet;
            } else if (name.find("BackButton") != std::string::npos) {
                back = outlet;
            }
        }
    };
    struct Case {
        const char* nib;
        const char* outlet;
        std::function<UIViewPtr(const UIViewPtr&)> topOf;
    };
    const Case cases[] = {
        {QVPlayerTimeoutView::kNibName, "timeoutView",
         [](const UIViewPtr& v) {
             return std::dynamic_pointer_cast<QVPlayerTimeoutView>(v)->topView.lock();
         }},
        {QVHalfPlayerWarningView::kNibName, "playerWarningView",
         [](const UIViewPtr& v) {
             return std::dynamic_pointer_cast<QVHalfPlayerWarningView>(v)->topView.lock();
         }},
    };
    CGRect saved = UIScreen::mainScreen().bounds();
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 667, 375));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nib);
        Owner owner;
        owner.viewOutlet = c.outlet;
        auto views = loadNibNamed(c.nib, &owner);
        ASSERT_EQ(views.size(), 1u);
        ASSERT_NE(owner.view, nullptr);
        ASSERT_NE(std::dynamic_pointer_cast<UIButton>(owner.back), nullptr);
        auto top = c.topOf(owner.view);
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(owner.back->isDescendantOfView(top.get()));
        const std::pair<double, bool> widths[] = {{667, true}, {375, false}, {600, false}, {667, true}};
        for (const auto& [width, shown] : widths) {
            owner.view->setFrame(CGRectMake(0, 0, width, 211));
            owner.view->layoutIfNeeded();
            EXPECT_EQ(!top->isHidden(), shown) << width;
        }
    }
    UIScreen::mainScreen().setBounds(saved);
}
