#include "Scenes/Message/RedDotManager.h"

#include "platform/foundation/NotificationCenter.h"

RedDotManager& RedDotManager::sharedInstance() {
    static RedDotManager manager;
    return manager;
}

void RedDotManager::update() {
    ++updates;
    if (haveNews) {
        NotificationCenter::defaultCenter().postNotificationName("haveNewsNotification");
    }
}
