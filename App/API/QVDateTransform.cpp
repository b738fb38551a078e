#include "App/API/QVDateTransform.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

std::optional<double> QVDateTransform::parseDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t intDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++intDigits;
    }
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // from_chars takes no leading "+"; the shape is checked above, so it reads the rest whole.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<QVDate> QVDateTransform::transformFromJSON(const nlohmann::json& value) const {
    std::optional<double> milliseconds;
    if (value.is_number()) {
        milliseconds = value.get<double>();
    } else if (value.is_string()) {
        milliseconds = parseDecimal(value.get_ref<const std::string&>());
    }
    if (!milliseconds) {
        return std::nullopt;
    }
    return qvDateFromSeconds(*milliseconds / 1000.0);
}

nlohmann::json QVDateTransform::transformToJSON(const QVDate& date) const {
    // Seconds, as the mapper writes every date, though it reads milliseconds: the two do not invert.
    return qvSecondsSince1970(date);
}
