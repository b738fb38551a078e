#include "platform/foundation/Notification.h"

#include <nlohmann/json.hpp>

Notification::Notification(std::string name, std::shared_ptr<void> object)
    : name_(std::move(name)), object_(std::move(object)) {}

Notification::Notification(std::string name, std::shared_ptr<void> object, const nlohmann::json& userInfo)
    : name_(std::move(name)),
      object_(std::move(object)),
      userInfo_(std::make_shared<const nlohmann::json>(userInfo)) {}

const nlohmann::json& Notification::userInfo() const {
    static const nlohmann::json none;
    return userInfo_ ? *userInfo_ : none;
}
