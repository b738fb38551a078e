/*
 * Each look is counted and asks through a fresh request object, whose answer comes back to the one
 * shared manager; here the flag is only raised, never lowered.
 */
#include "Scenes/Message/RedDotManager.h"

#include <memory>

#include "Scenes/Message/MsgRequst.h"
#include "platform/foundation/NotificationCenter.h"

RedDotManager& RedDotManager::sharedInstance() {
    static RedDotManager manager;
    return manager;
}

void RedDotManager::update() {
    ++updates;
    std::make_shared<MsgRequst>()->isHaveNews([](bool news) { sharedInstance().receive(news); });
}

void RedDotManager::receive(bool news) {
    if (!news) {
        return;
    }
    haveNews = true;
    NotificationCenter::defaultCenter().postNotificationName(kHaveNewsNotification);
}
