#include <gtest/gtest.h>

#include "App/InterstitialNavigationController.h"
#include "App/InterstitialViewController.h"

namespace {

class NamedCommand : public BaseCommand {
  public:
    explicit NamedCommand(std::string name) : name(std::move(name)) {}
    std::string name;
};

std::shared_ptr<NamedCommand> command(const std::string& name) {
    return std::make_shared<NamedCommand>(name);
}

// Both kinds of screen keep their commands the same way.
template <class Screen>
void checkTriggeringCommands(const std::shared_ptr<Screen>& screen) {
    std::vector<std::string> heard;
    screen->performSelectorAndClear([&](BaseCommand&) { heard.push_back("unexpected"); });
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(screen->triggeringCommands().empty());

    screen->addTriggeringCommand(command("A"));
    screen->addTriggeringCommand(command("B"));
    screen->performSelectorAndClear([&](BaseCommand& c) {
        auto& named = static_cast<NamedCommand&>(c);
        heard.push_back(named.name);
        if (named.name == "A") {
            // Added during the pass: not answered now, and dropped by the clearing.
            screen->addTriggeringCommand(command("late"));
        }
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(screen->triggeringCommands().empty());
}

}  // namespace

TEST(InterstitialViewController, AnswersKeptCommandsInOrderThenForgetsThem) {
    auto screen = std::make_shared<InterstitialViewController>();
    checkTriggeringCommands(screen);
    EXPECT_FALSE(screen->displayed);
    EXPECT_FALSE(screen->shouldAutorotate());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), UIInterfaceOrientationMaskPortrait);
}

TEST(InterstitialNavigationController, AnswersKeptCommandsInOrderThenForgetsThem) {
    auto root = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::createSubclass<InterstitialNavigationController>(root);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(root->navigationController(), navigation);
    checkTriggeringCommands(navigation);
}
