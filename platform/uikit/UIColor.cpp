/*
 * Makes colours from components, grey levels or hex text, and writes them back as hex. The hex
 * form also defines equality, so two colours match when they round to the same 8-bit channels.
 */
#include "platform/uikit/UIColor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

std::shared_ptr<UIColor> UIColor::colorWithRed(double red, double green, double blue, double alpha) {
    return std::make_shared<UIColor>(red, green, blue, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithWhite(double white, double alpha) {
    return std::make_shared<UIColor>(white, white, white, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithHexString(const std::string& text, double alpha) {
    std::string hex;
    for (char c : text) {
        // White space is dropped anywhere in the text, not just at the ends. The cast matters
        // because the ctype functions are undefined for negative char values.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            hex.push_back(c);
        }
    }
    if (!hex.empty() && hex[0] == '#') {
        hex.erase(0, 1);
    } else if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) {
        hex.erase(0, 2);
    }
    // Must come before the parsing below: std::stoul throws on text that doesn't start with a
    // number and silently stops at a bad digit later on. Empty text passes this loop and ends in
    // the default case.
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return clearColor();
        }
    }
    auto component = [&](size_t pos, size_t len) {
        unsigned value = std::stoul(hex.substr(pos, len), nullptr, 16);
        // A single digit is doubled by the factor 17: "F" is 15 * 17 = 255, giving 1.0, and "8"
        // gives 136 / 255, the same as "88".
        return len == 1 ? (value * 17) / 255.0 : value / 255.0;
    };
    switch (hex.size()) {
        case 3:
            return colorWithRed(component(0, 1), component(1, 1), component(2, 1), alpha);
        case 6:
            return colorWithRed(component(0, 2), component(2, 2), component(4, 2), alpha);
        case 8:
            // The alpha in the text scales the argument instead of replacing it: "80" with alpha
            // 0.5 gives 128 / 255 * 0.5, about 0.25.
            return colorWithRed(component(0, 2), component(2, 2), component(4, 2), component(6, 2) * alpha);
        default:
            return clearColor();
    }
}

std::shared_ptr<UIColor> UIColor::clearColor() {
    return colorWithRed(0, 0, 0, 0);
}
std::shared_ptr<UIColor> UIColor::whiteColor() {
    return colorWithWhite(1, 1);
}
std::shared_ptr<UIColor> UIColor::blackColor() {
    return colorWithWhite(0, 1);
}

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(double alpha) const {
    return colorWithRed(red_, green_, blue_, alpha);
}

std::string UIColor::hexString() const {
    // Clamps first, so out-of-range components still print as two digits: 1.5 becomes FF, and 0.5
    // rounds from 127.5 to 128, or 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buffer[16];
    if (byte(alpha_) == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(red_), byte(green_), byte(blue_));
    } else {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(red_), byte(green_), byte(blue_),
                      byte(alpha_));
    }
    return buffer;
}

bool UIColor::operator==(const UIColor& other) const {
    return hexString() == other.hexString();
}
