#pragma once
// Comment times arrive in seconds or milliseconds: a JSON number whose whole-number text is longer than
// ten characters counts milliseconds. The field keeps whole seconds; anything but a number gives no value.

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

class QVCommentTimeTransform {
  public:
    using Object = std::int64_t;

    std::optional<std::int64_t> transformFromJSON(const nlohmann::json& value) const;
    nlohmann::json transformToJSON(const std::int64_t& seconds) const;
};
