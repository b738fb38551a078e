#include "App/API/Models/QVCommentTimeTransform.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {
constexpr std::size_t kSecondsDigits = 10;
// The widest second counts whose milliseconds still fit in 64 bits.
constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
constexpr std::int64_t kMinSeconds = std::numeric_limits<std::int64_t>::min() / 1000;

bool countsMilliseconds(std::int64_t number) {
    return std::to_string(number).size() > kSecondsDigits;
}
}  // namespace

std::optional<std::int64_t> QVCommentTimeTransform::transformFromJSON(const nlohmann::json& value) const {
    if (value.is_number_unsigned() || value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        auto number = value.get<std::int64_t>();
        return countsMilliseconds(number) ? number / 1000 : number;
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
    // Only here can a value be wider than whole milliseconds in 64 bits, and that would not write back.
    if (std::fabs(number) > 1e16) {
        return std::nullopt;
    }
    auto seconds = static_cast<std::int64_t>(number);
    if (seconds < kMinSeconds || seconds > kMaxSeconds) {
        return std::nullopt;
    }
    return seconds;
}

nlohmann::json QVCommentTimeTransform::transformToJSON(const std::int64_t& seconds) const {
    // Seconds that read as milliseconds go out as milliseconds, so reading divides them back. Wider values
    // than kMaxSeconds are only ever set by code; they have no millisecond count and are written as they are.
    if (countsMilliseconds(seconds) && seconds >= kMinSeconds && seconds <= kMaxSeconds) {
        return seconds * 1000;
    }
    return seconds;
}
