#pragma once
// The platform's exception object: a name, a reason and user information, thrown as a C++ exception.

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

class Exception : public std::runtime_error {
  public:
    Exception(std::string name, std::string reason, nlohmann::json userInfo = nullptr)
        : std::runtime_error(reason),
          name_(std::move(name)),
          reason_(std::move(reason)),
          userInfo_(std::move(userInfo)) {}

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const nlohmann::json& userInfo() const { return userInfo_; }

  private:
    std::string name_;
    std::string reason_;
    nlohmann::json userInfo_;
};
