#pragma once
// Comment times arrive in seconds or milliseconds: a JSON number whose whole-number text is longer than
// ten characters counts milliseconds. The field keeps whole seconds; anything but a number gives no value,
// and so does a millisecond count outside the 64-bit range. Writing gives a number that reads back as the
// same seconds: seconds whose text is longer than ten characters are written as milliseconds.

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

class QVCommentTimeTransform {
  public:
    using Object = std::int64_t;

    std::optional<std::int64_t> transformFromJSON(const nlohmann::json& value) const;
    nlohmann::json transformToJSON(const std::int64_t& seconds) const;
};
