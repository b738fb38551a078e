/*
 * Checks force-press previews with an injected finger on a page of 320 x 480 points. A firm press
 * makes the context ask its delegate for a controller, which it presents over a blurred screen;
 * lifting takes it away, and pressing harder commits it to the delegate. A button across the whole
 * page counts taps, to show which touches the preview took over and which stayed ordinary.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerPreviewing.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

// A page whose lower half previews: a press there gives a card of 200 x 100 points, one in the upper half
// gives none.
class PreviewingPage : public UIViewController, public UIViewControllerPreviewingDelegate {
  public:
    std::shared_ptr<UIViewController> previewingContextViewControllerForLocation(
        UIViewControllerPreviewing&, const CGPoint& location) override {
        // The location is noted before the choice, so that a test can tell a press that was asked
        // about and refused from one never asked about.
        asked.push_back(location);
        // y = 240 itself belongs to the lower half and gets a card.
        if (location.y < 240) {
            return nullptr;
        }
        auto card = std::make_shared<UIViewController>();
        card->preferredContentSize = {200, 100};
        return card;
    }
    void previewingContextCommitViewController(UIViewControllerPreviewing&,
                                               const std::shared_ptr<UIViewController>& controller) override {
        committed.push_back(controller);
    }

    std::vector<CGPoint> asked;
    std::vector<std::shared_ptr<UIViewController>> committed;
};

class Previewing : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        page = std::make_shared<PreviewingPage>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, 320, 480));
        button->addAction([this](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
        page->view()->addSubview(button);
        // The pointer shares ownership of the page while pointing at its delegate base. The
        // context is kept in the fixture because the registration ends when it is let go.
        context = UIViewControllerPreviewing::registerForPreviewing(
            std::shared_ptr<UIViewControllerPreviewingDelegate>(page, page.get()), page->view());
    }

    // A finger down at `point` that presses up to `force`, left down.
    std::unique_ptr<UITouchInjector> press(CGPoint point, double force) {
        // The caller keeps the injector, to press harder or to lift the finger later.
        auto finger = std::make_unique<UITouchInjector>(window);
        finger->touchDown(point);
        UITouchInjector::wait(UITouchInjector::kTapHold);
        // The press starts at the ordinary force 1 and then goes to the asked force; the last wait
        // lets a presentation finish before the caller looks.
        finger->touchPress(1);
        finger->touchPress(force);
        UITouchInjector::wait(UIViewController::kTransitionDuration);
        return finger;
    }

    std::shared_ptr<PreviewingPage> page;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UIViewControllerPreviewing> context;
    int taps = 0;
};

// Looks at the window's direct subviews alone, so a blur inside the page's own view would not
// count.
bool blurOnWindow(const std::shared_ptr<UIWindow>& window) {
    for (const auto& view : window->subviews()) {
        if (std::dynamic_pointer_cast<UIVisualEffectView>(view)) {
            return true;
        }
    }
    return false;
}

TEST_F(Previewing, AFirmPressPeeksAtItsPreferredSizeAndLiftingTakesThePeekAway) {
    auto finger = press({100, 300}, UIViewControllerPreviewing::kPeekForce);
    ASSERT_EQ(page->asked.size(), 1u);
    EXPECT_EQ(page->asked.front().y, 300);
    auto card = context->peekingController();
    ASSERT_TRUE(card);
    EXPECT_EQ(page->presentedViewController(), card);
    EXPECT_EQ(card->view()->window(), window);
    // On the 320 x 480 window, (320 - 200) / 2 = 60 and (480 - 100) / 2 = 190.
    EXPECT_EQ(card->view()->frame(), CGRectMake(60, 190, 200, 100)) << "centred at its preferred size";
    EXPECT_TRUE(blurOnWindow(window)) << "the screen behind the peek is blurred";

    finger->touchUp();
    // The dismissal is given a transition's time before the checks that the peek and its blur are
    // gone.
    UITouchInjector::wait(UIViewController::kTransitionDuration);
    EXPECT_FALSE(context->peekingController());
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(blurOnWindow(window));
    EXPECT_TRUE(page->committed.empty());
    EXPECT_EQ(taps, 0) << "a press that peeked is no tap";
}

TEST_F(Previewing, PressingOnCommitsThePeekedPreview) {
    auto finger = press({100, 300}, UIViewControllerPreviewing::kPeekForce);
    auto card = context->peekingController();
    ASSERT_TRUE(card);
    // The same finger, still down, goes from the peek force to the pop force; the delegate must
    // get the very controller that was peeked, and get it once.
    finger->touchPress(UIViewControllerPreviewing::kPopForce);
    finger->touchUp();
    UITouchInjector::wait(UIViewController::kTransitionDuration);
    ASSERT_EQ(page->committed.size(), 1u);
    EXPECT_EQ(page->committed.front(), card);
    EXPECT_FALSE(context->peekingController());
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(blurOnWindow(window));
    EXPECT_EQ(taps, 0);
}

TEST_F(Previewing, WithoutAPreviewOrAFirmPressTheTouchStaysATap) {
    struct Case {
        CGPoint point;
        double force;
        // How many times the delegate should have been asked.
        size_t asked;
    };
    const Case cases[] = {
        {{100, 100}, UIViewControllerPreviewing::kPeekForce, 1},  // the delegate gives no preview there
        {{100, 300}, 1, 0},                                       // an ordinary press asks nothing
    };
    for (const auto& c : cases) {
        // The cases share one page and one button, so what the case before recorded is cleared
        // first.
        page->asked.clear();
        taps = 0;
        auto finger = press(c.point, c.force);
        EXPECT_FALSE(context->peekingController());
        finger->touchUp();
        UITouchInjector::wait(UITouchInjector::kTapPause);
        EXPECT_EQ(page->asked.size(), c.asked);
        EXPECT_FALSE(page->presentedViewController());
        EXPECT_EQ(taps, 1) << "the button hears the whole touch";
        EXPECT_TRUE(page->committed.empty());
    }
}

TEST_F(Previewing, AContextLetGoNoLongerPeeks) {
    // Dropping the fixture's pointer must end the registration: the delegate is not even asked.
    context.reset();
    auto finger = press({100, 300}, UIViewControllerPreviewing::kPeekForce);
    finger->touchUp();
    EXPECT_TRUE(page->asked.empty());
    EXPECT_FALSE(page->presentedViewController());
}

}  // namespace
