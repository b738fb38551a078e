#pragma once
// The live tests' world: the reservation store in the test home, the main run loop on its manual clock
// with the reminder's wall clock tied to it, a window whose side-menu container shows a navigation
// controller, and no reminder controller or banner left over from another test.

#include <memory>
#include <string>

#include "App/API/Models/QVLiveItem.h"

class UIWindow;
class UINavigationController;

namespace live_test {

void startLiveWorld(std::shared_ptr<UIWindow>& window, std::shared_ptr<UINavigationController>& navigation);
void endLiveWorld(std::shared_ptr<UIWindow>& window);
// Puts the reminder's wall clock at that local time now; it then moves with the run loop's manual clock.
void setWallClock(const std::string& localTime);
// A programme without a channel, not started (status 1).
std::shared_ptr<QVLiveItem> programme(const std::string& id, const std::string& beginTime,
                                      const std::string& title, const std::string& endTime = "");
// What the sqlite3 tool prints for the query on the reservation store (empty when sqlite3 is missing).
std::string sqlite(const std::string& query);

}  // namespace live_test
