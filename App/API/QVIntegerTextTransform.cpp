/*
 * Converts between integers and their decimal text. parseInteger is strict and reports failure;
 * transformFromJSON turns any failure into 0.
 */
#include "App/API/QVIntegerTextTransform.h"

#include <charconv>
#include <string>

std::optional<std::int64_t> QVIntegerTextTransform::parseInteger(std::string_view text) {
    // std::from_chars accepts "-" but not "+", so a plus is removed by hand: "+5" gives 5, and
    // "+-5" is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12a" fails, as does a number outside 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> QVIntegerTextTransform::transformFromJSON(const nlohmann::json& value) const {
    if (!value.is_string()) {
        return 0;
    }
    return parseInteger(value.get_ref<const std::string&>()).value_or(0);
}

nlohmann::json QVIntegerTextTransform::transformToJSON(const std::int64_t& value) const {
    return std::to_string(value);
}
