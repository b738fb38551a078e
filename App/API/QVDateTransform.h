#pragma once
// The program's date transform: a JSON number of milliseconds since 1970, or a text holding exactly such a
// decimal number, becomes a date; anything else gives no date. Written back as seconds since 1970, so a date
// written and read again lands a thousand times closer to 1970: only reply times are read with it.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "App/API/QVDate.h"

class QVDateTransform {
  public:
    using Object = QVDate;

    std::optional<QVDate> transformFromJSON(const nlohmann::json& value) const;
    nlohmann::json transformToJSON(const QVDate& date) const;

    // The whole text read as an ordinary decimal floating-point number (sign, digits, point, exponent;
    // no spaces, no hexadecimal, no infinity or NaN).
    static std::optional<double> parseDecimal(std::string_view text);
};
