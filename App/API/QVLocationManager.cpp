#include "App/API/QVLocationManager.h"

QVLocationManager& QVLocationManager::sharedInstance() {
    static QVLocationManager manager;
    return manager;
}

std::string QVLocationManager::city() const {
    std::lock_guard lock(mutex_);
    return city_;
}

void QVLocationManager::setCity(std::string city) {
    std::lock_guard lock(mutex_);
    city_ = std::move(city);
}
