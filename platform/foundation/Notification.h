#pragma once
// One posted notification: its name, the object that posted it (or what the poster chose to send) and its
// user information, a JSON object.

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Notification {
  public:
    explicit Notification(std::string name, std::shared_ptr<void> object = {});
    Notification(std::string name, std::shared_ptr<void> object, const nlohmann::json& userInfo);

    const std::string& name() const { return name_; }
    const std::shared_ptr<void>& object() const { return object_; }
    // The object as a `T` when the poster sent one; the caller knows the type by the notification's name.
    template <typename T>
    std::shared_ptr<T> objectAs() const {
        return std::static_pointer_cast<T>(object_);
    }
    // Null when the notification carries no user information.
    const nlohmann::json& userInfo() const;

  private:
    std::string name_;
    std::shared_ptr<void> object_;
    std::shared_ptr<const nlohmann::json> userInfo_;
};
