#include <gtest/gtest.h>

#include "App/UILabel+QV.h"
#include "App/UITableViewCell+QV.h"
#include "App/UIView+QV.h"
#include "App/UIViewController+QV.h"

#include "App/GlobalSingleton.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"

namespace {

class ScreenOperations : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().setManualClock(true); }
    void TearDown() override { RunLoop::main().reset(); }
};

struct Screen {
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    UIViewControllerPtr root = std::make_shared<UIViewController>();
    Screen() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

std::shared_ptr<CATransition> windowTransition(const Screen& screen) {
    return std::dynamic_pointer_cast<CATransition>(screen.window->layer()->animationForKey(kCATransition));
}

}  // namespace

TEST(UILabelQV, LineHeightOnTheHalfPointGrid) {
    struct Case {
        double lineHeight;
        double grid;
    };
    for (const Case& c :
         {Case{17.0, 17.5}, Case{17.3, 17.5}, Case{17.5, 17.5}, Case{17.6, 18}, Case{18.0, 18.5}}) {
        EXPECT_DOUBLE_EQ(halfPointLineHeight(c.lineHeight), c.grid) << c.lineHeight;
    }
}

TEST(UILabelQV, LimitsToTheMaximumButMeasuresEveryLine) {
    auto shared = std::make_shared<UILabel>();
    UILabel& label = *shared;
    label.setFont(UIFont::systemFontOfSize(15));      // line height 18, on the grid 18.5
    label.setText("一二三四五六七八九十一二三四五");  // 15 characters of 15 points: 3 lines in 100 points
    CGRect limited = setNumberOfLinesUseWidth(label, 100, 2);
    EXPECT_EQ(label.numberOfLines(), 2);
    EXPECT_DOUBLE_EQ(limited.size.width, 100);
    EXPECT_DOUBLE_EQ(limited.size.height, 3 * 18.5);

    CGRect free = setNumberOfLinesUseWidth(label, 100, 5);
    EXPECT_EQ(label.numberOfLines(), 0);
    EXPECT_DOUBLE_EQ(free.size.height, 3 * 18.5);
}

TEST_F(ScreenOperations, TransitionAnimationRunsTheStagesInTurn) {
    UITableViewCell cell;
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::vector<std::string> steps;
    transitionAnimation(
        cell, [&] { steps.push_back("stage0"), view->setAlpha(0.5); }, 0.2,
        [&] { steps.push_back("stage1"), view->setAlpha(1); }, 0.3, [&] { steps.push_back("done"); });
    EXPECT_EQ(steps, (std::vector<std::string>{"stage0"}));
    RunLoop::main().advance(0.25);
    EXPECT_EQ(steps, (std::vector<std::string>{"stage0", "stage1"}));
    RunLoop::main().advance(0.2);
    EXPECT_EQ(steps, (std::vector<std::string>{"stage0", "stage1"}));
    RunLoop::main().advance(0.1);
    EXPECT_EQ(steps, (std::vector<std::string>{"stage0", "stage1", "done"}));

    steps.clear();
    transitionAnimation(
        cell, [&] { view->setAlpha(0.2); }, 0.2, nullptr, 0, [&] { steps.push_back("done"); });
    RunLoop::main().advance(0.3);
    EXPECT_EQ(steps, (std::vector<std::string>{"done"}))
        << "without a second stage the completion follows the first";
}

TEST_F(ScreenOperations, AnInterruptedStageEndsTheChain) {
    UITableViewCell cell;
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    bool second = false, done = false;
    transitionAnimation(
        cell, [&] { view->setAlpha(0.5); }, 0.2, [&] { second = true; }, 0.2, [&] { done = true; });
    view->layer()->removeAllAnimations();
    RunLoop::main().advance(1);
    EXPECT_FALSE(second);
    EXPECT_FALSE(done);
}

TEST(UIViewQV, FindsTheNearestEnclosingScreen) {
    Screen screen;
    auto presented = std::make_shared<UIViewController>();
    screen.root->presentViewController(presented, false);
    auto deep = std::make_shared<UIView>();
    auto middle = std::make_shared<UIView>();
    middle->addSubview(deep);
    screen.root->view()->addSubview(middle);
    auto onPresented = std::make_shared<UIView>();
    presented->view()->addSubview(onPresented);

    EXPECT_EQ(viewController(*deep), screen.root);
    EXPECT_EQ(viewController(*onPresented), presented);
    EXPECT_EQ(viewController(*presented->view()), presented) << "a screen's own view gives the screen";
    EXPECT_EQ(viewController(UIView()), nullptr);
}

TEST_F(ScreenOperations, PushModalSlidesInFromTheRightAndPopFromTheLeft) {
    Screen screen;
    auto next = std::make_shared<UIViewController>();
    pushModalViewController(screen.root, next);
    auto push = windowTransition(screen);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->type, kCATransitionPush);
    EXPECT_EQ(push->subtype, kCATransitionFromRight);
    EXPECT_DOUBLE_EQ(push->duration, 0.3);
    ASSERT_TRUE(push->timingFunction);
    EXPECT_EQ(push->timingFunction->name(), kCAMediaTimingFunctionEaseInEaseOut);
    EXPECT_EQ(screen.root->presentedViewController(), next) << "presented at once, without animation";

    RunLoop::main().advance(1);
    popModelViewController(next);
    auto pop = windowTransition(screen);
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->subtype, kCATransitionFromLeft);
    EXPECT_DOUBLE_EQ(pop->duration, 0.3);
    ASSERT_TRUE(pop->timingFunction);
    EXPECT_EQ(pop->timingFunction->name(), kCAMediaTimingFunctionEaseInEaseOut);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);

    RunLoop::main().advance(1);
    popModelViewController(screen.root);
    EXPECT_FALSE(windowTransition(screen)) << "a screen nobody presented is left alone";
}

TEST_F(ScreenOperations, PresentAndDismissWaitForTheMainQueue) {
    Screen screen;
    auto next = std::make_shared<UIViewController>();
    presentFromRight(screen.root, next);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    RunLoop::main().advance(1);
    EXPECT_EQ(screen.root->presentedViewController(), next);

    dismissFromLeft(next);
    EXPECT_EQ(screen.root->presentedViewController(), next);
    RunLoop::main().advance(1);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
}

TEST(UIViewControllerQV, ErrorViewKindFollowsNetworkThenError) {
    struct Case {
        std::shared_ptr<Error> error;
        long status;
        QVNetworkErrorType type;
    };
    auto timeout = Error::make(URLErrorDomain, URLErrorTimedOut);
    auto foreignTimeout = Error::make("com.tovik.error", -1001);
    auto refused = Error::make(URLErrorDomain, URLErrorCannotConnectToHost);
    for (const Case& c :
         {Case{timeout, 0, QVNetworkErrorType::Not}, Case{refused, 0, QVNetworkErrorType::Not},
          Case{timeout, 1, QVNetworkErrorType::Timeout}, Case{timeout, 2, QVNetworkErrorType::Timeout},
          Case{foreignTimeout, 2, QVNetworkErrorType::Error}, Case{refused, 1, QVNetworkErrorType::Error}}) {
        EXPECT_EQ(networkErrorTypeFor(*c.error, c.status), c.type)
            << c.error->description() << " " << c.status;
    }
}

TEST(UIViewControllerQV, CreateErrorViewCoversTheScreenWithTheKindForTheNetwork) {
    auto controller = std::make_shared<UIViewController>();
    controller->view()->setFrame(CGRectMake(0, 0, 320, 500));
    EXPECT_FALSE(createErrorView(*controller, nullptr));

    // The kind follows the process-wide network status, not a fresh probe.
    auto singleton = GlobalSingleton::shared();
    Reachability::setNetworkStatus(ReachableViaWiFi);
    singleton->setNetworkStatusValue(NotReachable);
    auto offline = createErrorView(*controller, Error::make(URLErrorDomain, URLErrorTimedOut));
    singleton->setNetworkStatusValue(ReachableViaWiFi);
    auto timedOut = createErrorView(*controller, Error::make(URLErrorDomain, URLErrorTimedOut));
    ASSERT_TRUE(offline);
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(offline->networkType(), QVNetworkErrorType::Not);
    EXPECT_EQ(timedOut->networkType(), QVNetworkErrorType::Timeout);
    EXPECT_EQ(timedOut->frame(), CGRectMake(0, 0, 320, 500));
    EXPECT_EQ(timedOut->superview(), nullptr) << "the caller adds it";
}
