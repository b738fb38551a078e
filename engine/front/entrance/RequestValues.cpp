#include "engine/front/entrance/RequestValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace core::entrance {

namespace {

int digitOf(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The digits after an "X" or "B" mark; empty when there are none or they pass 64 bits.
std::optional<uint64_t> readMarked(const std::string& text, unsigned base) {
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t i = 1; i < text.size(); ++i, ++digits) {
        int digit = digitOf(text[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            break;
        if (value > (std::numeric_limits<uint64_t>::max() - static_cast<unsigned>(digit)) / base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<int64_t> readInteger(const std::string& text, int64_t low, int64_t high) {
    if (text.empty())
        return std::nullopt;
    std::optional<int64_t> value;
    const char first = text[0];
    if (first == 'X' || first == 'B') {
        auto marked = readMarked(text, first == 'X' ? 16 : 2);
        if (marked && *marked <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            value = static_cast<int64_t>(*marked);
    } else {
        char* end = nullptr;
        errno = 0;
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() && errno != ERANGE)
            value = parsed;
    }
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

std::optional<double> readReal(const std::string& text, double low, double high) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

int64_t integerParam(const RequestParams& params, const std::string& name, int64_t fallback, int64_t low,
                     int64_t high) {
    auto found = params.find(name);
    return found == params.end() ? fallback : readInteger(found->second, low, high).value_or(fallback);
}

double realParam(const RequestParams& params, const std::string& name, double fallback, double low,
                 double high) {
    auto found = params.find(name);
    return found == params.end() ? fallback : readReal(found->second, low, high).value_or(fallback);
}

bool flagParam(const std::string& text) {
    return text == "true" ||
           readInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max())
                   .value_or(0) != 0;
}

bool headerSafe(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace core::entrance
