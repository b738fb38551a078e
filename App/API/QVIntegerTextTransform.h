#pragma once
// The integer-from-text transform, for replies that send a number as text: a JSON text holding a signed
// decimal integer becomes that integer; anything else gives 0. Written back as the decimal text.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

class QVIntegerTextTransform {
  public:
    using Object = std::int64_t;

    std::optional<std::int64_t> transformFromJSON(const nlohmann::json& value) const;
    nlohmann::json transformToJSON(const std::int64_t& value) const;

    // The whole text as a signed decimal integer: an optional "+" or "-", then digits only, in range.
    static std::optional<std::int64_t> parseInteger(std::string_view text);
};
