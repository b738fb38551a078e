#include "App/API/Models/QVCommentTimeTransform.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr std::size_t kSecondsDigits = 10;
}

std::optional<std::int64_t> QVCommentTimeTransform::transformFromJSON(const nlohmann::json& value) const {
    if (value.is_number_unsigned() || value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
            return std::nullopt;
        }
        auto number = value.get<std::int64_t>();
        return std::to_string(number).size() > kSecondsDigits ? number / 1000 : number;
    }
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    double number = value.get<double>();
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", number);
    if (std::string(text).size() > kSecondsDigits) {
        number /= 1000;
    }
    number = std::trunc(number);
    // Beyond the 64-bit range there is no whole-second value.
    if (number < -9.2e18 || number > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

nlohmann::json QVCommentTimeTransform::transformToJSON(const std::int64_t& seconds) const {
    return seconds;
}
