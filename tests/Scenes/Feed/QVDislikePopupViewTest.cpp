/*
 * Checks where the dislike bubble is placed and in what order its buttons act. The fixture makes a
 * small bundle of its own whose manifest fixes the picture sizes, because the expected positions
 * are worked out from them.
 */
#include "Scenes/Feed/UI/QVDislikePopupView.h"

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

class DislikePopup : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        testing_support::writeFile(dir / "ImageManifest.json",
                                   R"({"2-1 弹窗背景箭头向下": [200, 100], "2-1 弹窗背景箭头向上": [200, 100],
                                       "2-1 弹窗按钮不喜欢": [70, 28]})");
        // The background pictures are 200 by 100 here. TearDown puts the usual detail bundle back
        // for the tests that follow.
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    void TearDown() override { detail_test::useDetailBundle(); }

    testing_support::TempHome home{false};
};

TEST_F(DislikePopup, BubblePointsDownWhenThereIsRoomAboveTheButton) {
    struct Case {
        double y;
        bool moveDown;
        const char* picture;
        double bubbleY;
    };
    // Pointing down, the bubble starts at y - 100 + 9: 300 gives 209 and 170 gives 79. Pointing
    // up, it starts at y - 100 + 30 + 50, so 150 gives 130.
    const Case cases[] = {
        {300, false, "2-1 弹窗背景箭头向下", 209},
        {300, true, "2-1 弹窗背景箭头向下", 209},
        {170, false, "2-1 弹窗背景箭头向下", 79},
        {150, false, "2-1 弹窗背景箭头向上", 150 - 100 + 30 + 50},
        {120, true, "2-1 弹窗背景箭头向上", 120 - 100 + 30 + 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        auto popup = QVDislikePopupView::showDislikePopupView([] {}, CGRect{330, c.y, 40, 30}, c.moveDown);
        EXPECT_EQ(popup->contentBgView->image()->name(), c.picture);
        EXPECT_DOUBLE_EQ(popup->contentBgView->frame().origin.y, c.bubbleY);
        EXPECT_DOUBLE_EQ(popup->contentBgView->frame().origin.x, 330 - 200 + 4);
        EXPECT_EQ(popup->descLb->text(), "不喜欢此类内容请点击");
        EXPECT_EQ(popup->dislikeBtn->titleForState(UIControlStateNormal), "不感兴趣");
    }
}

TEST_F(DislikePopup, ConfirmClosesTheLayerBeforeTheActionAndTheDimmedAreaOnlyCloses) {
    auto window = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
    int confirmed = 0;
    std::shared_ptr<QVDislikePopupView> popup;
    // The block refers to the variable, not to its value, so it sees the popup assigned by this
    // very statement once a touch runs it. Finding no superview there shows that the layer closes
    // before the action.
    popup = QVDislikePopupView::initWithBlock([&] {
        EXPECT_EQ(popup->superview(), nullptr);
        ++confirmed;
    });
    window->addSubview(popup);
    popup->onBtnTouched();
    EXPECT_EQ(confirmed, 1);

    window->addSubview(popup);
    popup->onBgTouched();
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_EQ(confirmed, 1);
}

}  // namespace
