#pragma once
// A flag the login service sends as an integer where 0 means yes: true exactly for the integer 0, false for
// any other value. Written back as 0 or 1.

#include <optional>

#include <nlohmann/json.hpp>

class QVZeroFlagTransform {
  public:
    using Object = bool;

    std::optional<bool> transformFromJSON(const nlohmann::json& value) const;
    nlohmann::json transformToJSON(const bool& flag) const;
};
