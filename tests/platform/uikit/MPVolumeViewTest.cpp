#include "platform/uikit/MPVolumeView.h"

#include <gtest/gtest.h>

#include "platform/avfoundation/AVAudioSession.h"
#include "platform/uikit/UITouchInjector.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

class MPVolumeViewTest : public WindowTest {
  protected:
    void TearDown() override {
        AVAudioSession::sharedInstance().reset();
        WindowTest::TearDown();
    }
};

TEST_F(MPVolumeViewTest, ItsSliderShowsAndSetsTheSystemVolume) {
    AVAudioSession::sharedInstance().setOutputVolume(0.3);
    auto volume = MPVolumeView::create(CGRectMake(0, 100, 320, 40));
    // Screens look the slider up among the subviews.
    std::shared_ptr<UISlider> slider;
    for (const auto& subview : volume->subviews()) {
        if (auto found = std::dynamic_pointer_cast<UISlider>(subview)) {
            slider = found;
        }
    }
    ASSERT_TRUE(slider);
    EXPECT_DOUBLE_EQ(slider->value(), 0.3);

    // Set in code, it takes effect once the change is sent, as on the phone.
    slider->setValue(0.8);
    slider->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_DOUBLE_EQ(AVAudioSession::sharedInstance().outputVolume(), 0.8);

    // Dragged by a finger.
    window->setHidden(false);
    window->addSubview(volume);
    window->layoutIfNeeded();
    EXPECT_EQ(slider->frame().size.width, 320);
    CGRect bounds = slider->bounds();
    CGRect thumb = slider->thumbRectForBounds(bounds, slider->trackRectForBounds(bounds), slider->value());
    UITouchInjector::dragInView(slider, {CGRectGetMidX(thumb), CGRectGetMidY(thumb)},
                                {0, CGRectGetMidY(thumb)}, 0.3, 10);
    EXPECT_LT(AVAudioSession::sharedInstance().outputVolume(), 0.1);

    // Shown again, it reads the volume the system has now.
    volume->removeFromSuperview();
    AVAudioSession::sharedInstance().setOutputVolume(0.6);
    window->addSubview(volume);
    EXPECT_DOUBLE_EQ(slider->value(), 0.6);
    volume->setShowsVolumeSlider(false);
    EXPECT_TRUE(slider->isHidden());
}

}  // namespace
