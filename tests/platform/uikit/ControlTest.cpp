/*
 * Sends injected touches through a window to controls and compares the events, values and text
 * dumps that come out. Most tests follow one path: a finger touches down at window coordinates,
 * the control under it tracks the finger, and its actions append names to a log whose order is
 * then checked. The button test sets states directly instead and checks which title, colour and
 * image they select, then where layout puts them. Pending layout is done by the run loop, so
 * frames are read after it has been advanced.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

class Controls : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->setHidden(false);
    }

    // Subscribes to eight events, so a log comparison also catches events that should not have
    // been sent. The log is captured by reference and must outlive any event the control can still
    // send; the name is copied into the action, since the array here ends with the call.
    void record(UIControl& control, std::vector<std::string>& log) {
        const std::pair<unsigned, const char*> names[] = {
            {UIControlEventTouchDown, "down"},          {UIControlEventTouchDownRepeat, "repeat"},
            {UIControlEventTouchDragExit, "exit"},      {UIControlEventTouchDragEnter, "enter"},
            {UIControlEventTouchUpInside, "up-inside"}, {UIControlEventTouchUpOutside, "up-outside"},
            {UIControlEventTouchCancel, "cancel"},      {UIControlEventValueChanged, "changed"},
        };
        for (const auto& [event, name] : names) {
            control.addAction([&log, name = std::string(name)](UIControl&) { log.push_back(name); }, event);
        }
    }
};

}  // namespace

TEST_F(Controls, TouchEventsFollowTheFingerInAndOutOfTheControl) {
    struct Case {
        const char* name;
        CGPoint to;
        std::vector<std::string> expected;
    };
    // The control sits at (100, 100) 100 x 40; a finger up to 70 points outside still counts as inside.
    const Case cases[] = {
        {"stays inside", {150, 125}, {"down", "up-inside"}},
        {"within the slop", {150, 200}, {"down", "up-inside"}},
        {"dragged out", {150, 300}, {"down", "exit", "up-outside"}},
    };
    for (const auto& c : cases) {
        // The fixture has already set up once before the body; doing it again starts each case
        // from the same state.
        SetUp();
        auto control = std::make_shared<UIControl>(CGRectMake(100, 100, 100, 40));
        window->addSubview(control);
        std::vector<std::string> log;
        record(*control, log);
        // The control ends at y 140. A finger at 200 is 60 points below it and still counts as
        // inside, while 300 is 160 points below and counts as outside.
        UITouchInjector::drag(window, {150, 120}, c.to, 0.2, 2);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_FALSE(control->isHighlighted()) << c.name;
    }

    // Out and back in again ends inside.
    auto control = std::make_shared<UIControl>(CGRectMake(100, 100, 100, 40));
    // The window still holds the control of the last case at the same frame. This one is added
    // later, so it lies on top and takes the touches.
    window->addSubview(control);
    std::vector<std::string> log;
    record(*control, log);
    UITouchInjector finger(window);
    finger.touchDown({150, 120});
    EXPECT_TRUE(control->isHighlighted());
    finger.touchMove({150, 300});
    // Highlighting follows the finger while it is still down: it goes off on leaving, before any
    // release.
    EXPECT_FALSE(control->isHighlighted());
    finger.touchMove({150, 120});
    finger.touchUp();
    EXPECT_EQ(log, (std::vector<std::string>{"down", "exit", "enter", "up-inside"}));

    // A second quick tap is a repeat; a disabled control sends nothing.
    UITouchInjector::wait(1);
    log.clear();
    UITouchInjector::tap(control, 2);
    // The second touch sends both the plain down and the repeat. The wait of one second beforehand
    // keeps the earlier drag from counting as a first tap.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-inside", "down", "repeat", "up-inside"}));
    log.clear();
    control->setEnabled(false);
    UITouchInjector::tap(control);
    EXPECT_TRUE(log.empty());
}

TEST_F(Controls, NamedTargetActionsRegisterOnceAndDieWithTheirTarget) {
    auto control = std::make_shared<UIControl>(CGRectMake(0, 0, 50, 50));
    window->addSubview(control);
    auto owner = std::make_shared<int>(0);
    int calls = 0;
    auto action = [&calls](UIControl&) { ++calls; };
    control->addTarget(owner, action, UIControlEventTouchUpInside, "btnAction");
    // The same owner, event and name are already registered, so this adds nothing and one tap
    // makes one call.
    control->addTarget(owner, action, UIControlEventTouchUpInside, "btnAction");
    EXPECT_EQ(control->actionCount(UIControlEventTouchUpInside), 1u);
    UITouchInjector::tap(control);
    EXPECT_EQ(calls, 1);
    control->removeTarget(owner.get(), UIControlEventTouchUpInside);
    UITouchInjector::tap(control);
    EXPECT_EQ(calls, 1);
    // Registering again after the removal matters: without it the next tap would be silent anyway
    // and would prove nothing about the lost owner.
    control->addTarget(owner, action, UIControlEventTouchUpInside, "btnAction");
    owner.reset();
    UITouchInjector::tap(control);
    EXPECT_EQ(calls, 1);
}

TEST_F(Controls, ButtonFallsBackToTheNormalStateAndShowsItInTheDump) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto red = UIColor::colorWithHexString("#FF0000");
    auto icon = std::make_shared<UIImage>(CGSize{20, 20}, 2);
    button->setTitle("播放", UIControlStateNormal);
    button->setTitle("暂停", UIControlStateSelected);
    button->setTitleColor(red, UIControlStateHighlighted);
    button->setImage(icon, UIControlStateNormal);

    struct Case {
        bool selected;
        bool highlighted;
        bool enabled;
        std::string title;
        bool red;
    };
    const Case cases[] = {
        {false, false, true, "播放", false},
        {true, false, true, "暂停", false},
        {false, true, true, "播放", true},
        // Selected and highlighted together has no entry of its own: normal, as on the phone.
        {true, true, true, "播放", false},
        {false, false, false, "播放", false},
    };
    // The three flags form one combined state, and the lookup tries that combination and then
    // normal, not the single flags in it. Red is set for highlighted alone, so selected with
    // highlighted shows neither the red nor the selected title. The icon has just a normal entry,
    // so all five cases show it.
    for (const auto& c : cases) {
        button->setSelected(c.selected);
        button->setHighlighted(c.highlighted);
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->currentTitle(), c.title);
        EXPECT_EQ(button->titleLabel()->text(), c.title);
        EXPECT_EQ(*button->currentTitleColor() == *red, c.red);
        EXPECT_EQ(button->currentImage(), icon);
    }

    // Leaves selected as the one flag set, so the two-character selected title is what gets
    // measured below.
    button->setHighlighted(false);
    button->setEnabled(true);
    button->setSelected(true);
    button->setContentEdgeInsets(UIEdgeInsetsMake(5, 10, 5, 10));
    // Image 20 wide plus two characters at 15 points, plus the insets.
    EXPECT_EQ(button->intrinsicContentSize(), (CGSize{20 + 30 + 20, 20 + 10}));
    button->setFrame(CGRectMake(0, 0, 100, 40));
    window->addSubview(button);
    // Advancing by zero lets the run loop do the pending layout without moving the clock.
    RunLoop::main().advance(0);
    // The insets leave an area of 80 x 30 at (10, 5). Image and title together are 50 wide and are
    // centred in it: 10 + (80 - 50) / 2 = 25. Vertically the image starts at 5 + (30 - 20) / 2 =
    // 10.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(25, 10, 20, 20));
    // The title starts where the image ends, 25 + 20 = 45, and its height of 18 gives y = 5 + (30
    // - 18) / 2 = 11.
    EXPECT_EQ(button->titleLabel()->frame(), CGRectMake(45, 11, 30, 18));
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    RunLoop::main().advance(0);
    // A left inset of 10 moves the centred title by half of that, from 45 to 50; the image stays
    // at 25.
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 50);
    EXPECT_EQ(button->recursiveDescription(),
              "UIButton (0 0; 100 x 40) text=\"暂停\" selected\n"
              "  UIImageView (25 10; 20 x 20)\n"
              "  UILabel (50 11; 30 x 18) text=\"暂停\"\n");
    // Selected and disabled together has no title of its own either.
    button->setEnabled(false);
    EXPECT_EQ(button->recursiveDescription(),
              "UIButton (0 0; 100 x 40) text=\"播放\" selected disabled\n"
              "  UIImageView (25 10; 20 x 20)\n"
              "  UILabel (50 11; 30 x 18) text=\"播放\"\n");
}

TEST_F(Controls, SliderFollowsTheThumbAndSendsValueChanges) {
    auto slider = std::make_shared<UISlider>(CGRectMake(10, 100, 231, 31));
    window->addSubview(slider);
    slider->setMaximumValue(100);
    std::vector<std::string> log;
    record(*slider, log);
    // Travel is 231 - 31 = 200 points for 100 units; the thumb starts at x 10..41.
    UITouchInjector::drag(window, {25, 115}, {125, 115}, 0.2, 4);
    // The finger moved 100 of the 200 points of travel, which is half of the 100 units.
    EXPECT_DOUBLE_EQ(slider->value(), 50);
    // The slider is continuous by default, so each of the four moves sends a change.
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 4);

    // Off the thumb the slider does not react.
    log.clear();
    // At value 50 the thumb spans x 110 to 141 in the window, so a touch at 230 lands on the track
    // beside it.
    UITouchInjector::drag(window, {230, 115}, {240, 115}, 0.1, 2);
    EXPECT_DOUBLE_EQ(slider->value(), 50);
    EXPECT_TRUE(log.empty());

    // Not continuous: one change on release; values stop at the ends.
    slider->continuous = false;
    CGRect thumb =
        slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 50);
    // The thumb rectangle is in the slider's own coordinates, while the injector takes window
    // points. Its middle, 115.5, becomes 125.5 in the window.
    CGPoint grab = slider->convertPointToView({CGRectGetMidX(thumb), 15}, nullptr);
    // 500 points is far more than the 100 left to travel, so the value has to be clamped to the
    // maximum.
    UITouchInjector::drag(window, grab, {grab.x + 500, grab.y}, 0.2, 4);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 1);
}

TEST_F(Controls, SwitchAndSegmentedControlChangeOnTouchUpInside) {
    auto toggle = std::make_shared<UISwitch>(CGRectMake(10, 10, 100, 100));
    window->addSubview(toggle);
    // The switch keeps its fixed size and ignores the 100 x 100 it was given.
    EXPECT_EQ(toggle->frame().size, UISwitch::kSize);
    std::vector<std::string> log;
    record(*toggle, log);
    UITouchInjector::tap(toggle);
    EXPECT_TRUE(toggle->isOn());
    // The value changes before the touch-up event goes out, so a touch-up action already reads the
    // new state.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "changed", "up-inside"}));

    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"全部", "直播", "点播"});
    segments->setFrame(CGRectMake(0, 200, 300, 29));
    segments->setSelectedSegmentIndex(0);
    window->addSubview(segments);
    int changes = 0;
    segments->addAction([&changes](UIControl&) { ++changes; }, UIControlEventValueChanged);
    // Three segments share 300 points, 100 each, so x 250 falls in the last one, index 2.
    UITouchInjector::tapAt(window, {250, 210});
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    UITouchInjector::tapAt(window, {250, 210});
    // The second tap hit the segment already selected, which is not a change and sends nothing.
    EXPECT_EQ(changes, 1);
    segments->setEnabledForSegmentAtIndex(false, 1);
    // x 150 is in the middle segment, now disabled, so the selection stays where it was.
    UITouchInjector::tapAt(window, {150, 210});
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    EXPECT_EQ(segments->recursiveDescription(),
              "UISegmentedControl (0 200; 300 x 29) text=\"全部|直播|点播\" selected=2\n");
}

TEST_F(Controls, ObserversOfSelectedHearEverySetterCallAfterTheButtonShowsIt) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 40));
    button->setTitle("off", UIControlStateNormal);
    button->setTitle("on", UIControlStateSelected);
    auto observer = std::make_shared<int>(0);
    std::vector<std::string> heard;
    button->addObserver(observer, "selected", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                        [&](const KeyValueChange& change) {
                            // The values arrive as std::any holding a bool; casting to another
                            // type would throw. Reading the label here shows whether the button
                            // was updated before its observers were told.
                            heard.push_back(std::to_string(std::any_cast<bool>(change.oldValue)) + ">" +
                                            std::to_string(std::any_cast<bool>(change.newValue)) + " " +
                                            button->titleLabel()->text());
                        });
    int highlights = 0;
    button->addObserver(observer, "highlighted", 0, [&](const KeyValueChange&) { ++highlights; });

    button->setSelected(true);
    button->setSelected(true);
    button->setSelected(false);
    // The middle entry has equal old and new values: setting the same value again still notifies.
    EXPECT_EQ(heard, (std::vector<std::string>{"0>1 on", "1>1 on", "1>0 off"}));

    window->addSubview(button);
    UITouchInjector::tap(button);
    EXPECT_EQ(highlights, 2);  // down, then up

    button->removeObserver(observer.get(), "selected");
    button->setSelected(true);
    // The count stays at three although the button was set once more, since the observer had been
    // removed by its raw pointer.
    EXPECT_EQ(heard.size(), 3u);
}
