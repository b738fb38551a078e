/*
 * Shows alerts and answers them through AlertRegistry by button title or index, then checks which
 * delegate calls and handlers follow. A UIAlertView shows itself and tells its delegate, while a
 * UIAlertController is presented by a view controller and runs the handler of the pressed action;
 * the registry lists both as VisibleAlert. The fixture supplies a key window with a root
 * controller to present from, a manual clock, and a list that gathers UIKitDiagnostics messages.
 */
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIKitDiagnostics.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Records each click as the alert's tag and the button index, in order of arrival. UIAlertView
// accepts its delegate as a weak_ptr, so a test keeps this object in a shared_ptr for as long as
// it expects clicks.
class Clicks : public UIAlertViewDelegate {
  public:
    void clickedButtonAtIndex(UIAlertView& alert, long index) override {
        clicks.emplace_back(alert.tag, index);
    }
    std::vector<std::pair<long, long>> clicks;
};

class AlertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        AlertRegistry::reset();
        previous_ =
            UIKitDiagnostics::setHandler([this](const std::string& message) { reports.push_back(message); });
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The installed handler captures this fixture, so the previous one goes back before the
        // fixture is destroyed; a later report would otherwise write into a dead object.
        UIKitDiagnostics::setHandler(previous_);
        AlertRegistry::reset();
        RunLoop::main().reset();
    }

    std::shared_ptr<UIWindow> window;
    UIViewControllerPtr root;
    std::vector<std::string> reports;

  private:
    UIKitDiagnostics::Handler previous_;
};

}  // namespace

TEST_F(AlertTest, AlertViewIsListedAndAnsweredByTitle) {
    auto delegate = std::make_shared<Clicks>();
    std::weak_ptr<UIAlertView> weakAlert;
    {
        auto alert = std::make_shared<UIAlertView>("提示", "确定要删除吗？", delegate, "取消",
                                                   std::vector<std::string>{"确定"});
        alert->tag = 7;
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        // Constructing an alert does not list it; show() does.
        EXPECT_EQ(AlertRegistry::topAlert(), nullptr);
        alert->show();
        weakAlert = alert;
    }
    // A shown alert lives on although nothing else holds it.
    auto top = AlertRegistry::topAlert();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->alertTitle(), "提示");
    EXPECT_EQ(top->alertMessage(), "确定要删除吗？");
    EXPECT_EQ(top->alertButtonTitles(), (std::vector<std::string>{"取消", "确定"}));
    // Lets go of the test's own reference. Held any longer, it would keep the alert alive and
    // weakAlert could not expire below.
    top.reset();
    // An unknown title returns false and leaves the alert up, so the next press still finds it.
    EXPECT_FALSE(AlertRegistry::pressButton("没有"));
    EXPECT_TRUE(AlertRegistry::pressButton("确定"));
    // Tag 7, and index 1 because the cancel button takes index 0 and the other buttons follow.
    EXPECT_EQ(delegate->clicks, (std::vector<std::pair<long, long>>{{7, 1}}));
    EXPECT_TRUE(AlertRegistry::visibleAlerts().empty());
    EXPECT_TRUE(weakAlert.expired());
    EXPECT_FALSE(AlertRegistry::pressButton(0));
}

TEST_F(AlertTest, CancelledAlertViewCountsAsTheCancelButton) {
    auto delegate = std::make_shared<Clicks>();
    auto alert =
        std::make_shared<UIAlertView>("", "网络不给力", delegate, "知道了", std::vector<std::string>{});
    alert->show();
    alert->cancel();
    // The first 0 is the tag, never set on this alert; the second is the index of the cancel
    // button.
    EXPECT_EQ(delegate->clicks, (std::vector<std::pair<long, long>>{{0, 0}}));
    EXPECT_FALSE(alert->isVisible());

    // Without a cancel button the delegate hears nothing.
    auto plain =
        std::make_shared<UIAlertView>("", "", delegate, std::nullopt, std::vector<std::string>{"好"});
    plain->show();
    plain->cancel();
    // Still the single click from the first alert.
    EXPECT_EQ(delegate->clicks.size(), 1u);
}

TEST_F(AlertTest, AlertControllerRunsTheHandlerAfterDismissal) {
    std::vector<std::string> log;
    auto alert = UIAlertController::alertControllerWithTitle("当前网络为4G，是否继续缓存?", "",
                                                             UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel,
                                                    [&](UIAlertAction&) { log.push_back("cancel"); }));
    // The handler belongs to the alert, which the presenter refers to while it is shown, so a
    // strong reference to root here could form a cycle.
    std::weak_ptr<UIViewController> weakRoot = root;
    alert->addAction(
        UIAlertAction::actionWithTitle("继续", UIAlertActionStyle::Default, [&, weakRoot](UIAlertAction& a) {
            auto presenter = weakRoot.lock();
            // The suffix records whether root still had a presented controller when the handler
            // ran, which is how the order of dismissal and handler is seen.
            log.push_back(a.title() +
                          (presenter && presenter->presentedViewController() ? " while shown" : " after"));
        }));
    // Not shown yet: not listed.
    EXPECT_EQ(AlertRegistry::topAlert(), nullptr);
    root->presentViewController(alert, true);
    auto top = AlertRegistry::topAlert();
    ASSERT_EQ(top, std::static_pointer_cast<VisibleAlert>(alert));
    EXPECT_EQ(top->alertButtonTitles(), (std::vector<std::string>{"取消", "继续"}));
    // The presenter stays on screen under an alert.
    EXPECT_TRUE(root->isVisible());

    EXPECT_TRUE(AlertRegistry::pressButton("继续"));
    // One entry only: the cancel handler has not run, and the alert was gone before this one did.
    EXPECT_EQ(log, std::vector<std::string>{"继续 after"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(AlertRegistry::topAlert(), nullptr);
}

TEST_F(AlertTest, AlertControllerRefusesWhatThePhoneRejects) {
    auto sheet = UIAlertController::alertControllerWithTitle("", "", UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    sheet->addAction(UIAlertAction::actionWithTitle("关闭", UIAlertActionStyle::Cancel));
    sheet->addTextFieldWithConfigurationHandler();
    // The second Cancel action and the text field are both refused, each with one report, and the
    // first action stays.
    EXPECT_EQ(sheet->actions().size(), 1u);
    EXPECT_TRUE(sheet->textFields().empty());
    EXPECT_EQ(reports.size(), 2u);

    auto alert = UIAlertController::alertControllerWithTitle("名称", "", UIAlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.placeholder = "请输入"; });
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder, "请输入");
    auto disabled = UIAlertAction::actionWithTitle("保存", UIAlertActionStyle::Destructive);
    disabled->enabled = false;
    alert->addAction(disabled);
    root->presentViewController(alert, false);
    // A disabled button cannot be pressed, and the failed press does not dismiss the alert.
    EXPECT_FALSE(AlertRegistry::pressButton("保存"));
    EXPECT_TRUE(alert->isAlertVisible());

    // An alert view shown later is on top of the alert controller.
    auto view = std::make_shared<UIAlertView>("后来", "", std::weak_ptr<UIAlertViewDelegate>(), "好",
                                              std::vector<std::string>{});
    view->show();
    EXPECT_EQ(AlertRegistry::visibleAlerts().size(), 2u);
    EXPECT_EQ(AlertRegistry::topAlert()->alertTitle(), "后来");
    // A press goes to the top alert only, so index 0 closes the alert view and the controller
    // beneath is on top again.
    EXPECT_TRUE(AlertRegistry::pressButton(0));
    EXPECT_EQ(AlertRegistry::topAlert()->alertTitle(), "名称");
}
