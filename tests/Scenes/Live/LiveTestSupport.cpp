/*
 * Sets up and takes down the surroundings of a live-page test, and offers helpers for time, sample
 * programmes and a look into the store. startLiveWorld comes first and hands back the window and
 * the navigation controller through its parameters; endLiveWorld comes last and clears the window
 * again. The run loop, order controller, message banner and store are shared by the whole process,
 * so both functions reset them. setWallClock belongs between the two, because it reads the run
 * loop's clock and endLiveWorld removes what it installed.
 */
#include "tests/Scenes/Live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include "App/API/BaseCommand.h"
#include "App/API/Models/OrderItem.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Feed/QVMessageHUD.h"
#include "Scenes/Live/QVOrderController.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace live_test {

// A failed ASSERT leaves only this function and the calling test goes on, so the window or the
// navigation controller can still be null afterwards. ASSERT also needs a void function, which is
// why the results are parameters.
void startLiveWorld(std::shared_ptr<UIWindow>& window, std::shared_ptr<UINavigationController>& navigation) {
    RunLoop::main().reset();
    RunLoop::main().setManualClock(true);
    QVOrderController::resetShared();
    QVMessageHUD::shared().hideMessage();
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
    CoreDataStack::defaultContext()->truncateAll<OrderItem>();
    // A live page an earlier test left presented turned the interface to landscape.
    UIScreen::mainScreen().setBounds(CGRect{0, 0, 375, 667});
    UIApplication::sharedApplication().statusBarOrientation = UIInterfaceOrientation::Portrait;
    auto reveal = QVRevealViewController::initWithDefaultViewController(std::make_shared<UIViewController>(),
                                                                        std::make_shared<UIViewController>());
    window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    // Work queued by showing the window runs before the content controller is read.
    RunLoop::main().runUntilIdle();
    navigation = std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController);
    // The cast gives null when the container shows some other kind of controller.
    ASSERT_NE(navigation, nullptr);
}

void endLiveWorld(std::shared_ptr<UIWindow>& window) {
    // A screen hears every command of its kind, not only its own: a load still on its way when a test ends
    // would land on the next test's page of the same kind, so it ends here.
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    // Finished operations may have queued work for the main loop; it runs now, while the window
    // and the store still exist.
    RunLoop::main().runUntilIdle();
    QVMessageHUD::shared().hideMessage();
    QVOrderController::resetShared();
    // The clock function would otherwise outlive the test and keep supplying its time.
    QVOrderController::setClock(nullptr);
    // The window is null when startLiveWorld stopped early, and the rest must still be cleaned up.
    if (window) {
        window->setHidden(true);
        window.reset();
    }
    CoreDataStack::cleanUp();
    RunLoop::main().reset();
}

void setWallClock(const std::string& localTime) {
    double wall = DateFormatter("yyyy-MM-dd HH:mm:ss").dateFromString(localTime).value_or(0);
    double loop = RunLoop::main().now();
    // The clock is the given time plus what the loop has advanced since. Set to 09:00:00 when the
    // loop reads 100, it gives 09:01:00 at 160. A text that does not parse counts as 0.
    QVOrderController::setClock([wall, loop] { return wall + (RunLoop::main().now() - loop); });
}

std::shared_ptr<QVLiveItem> programme(const std::string& id, const std::string& beginTime,
                                      const std::string& title, const std::string& endTime) {
    auto item = std::make_shared<QVLiveItem>();
    item->id = id;
    item->beginTime = beginTime;
    item->endTime = endTime;
    item->title = title;
    item->status = 1;
    item->channelId = -1;
    return item;
}

std::string sqlite(const std::string& query) {
    auto tool = testing_support::findTool("sqlite3");
    if (tool.empty()) {
        // A missing tool fails the test here, so an empty result is not mistaken for a query
        // without rows.
        ADD_FAILURE() << "sqlite3 is not installed";
        return "";
    }
    std::string out;
    auto file = CoreDataStack::storeFile(GlobalSingleton::kStoreName);
    // The shell sees the query inside double quotes, so text values in the SQL need single quotes,
    // and the query must not contain double quotes, dollar signs or backquotes.
    testing_support::runCommand(tool + " '" + file.string() + "' \"" + query + "\"", &out);
    return out;
}

}  // namespace live_test
