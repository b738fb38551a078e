#pragma once
// The mapper's standard date transform, for dates this program writes to JSON and reads back itself:
// seconds since 1970 as a JSON number, written with enough digits to read back the same date.

#include <optional>

#include <nlohmann/json.hpp>

#include "App/API/QVDate.h"

class DateTransform {
  public:
    using Object = QVDate;

    std::optional<QVDate> transformFromJSON(const nlohmann::json& value) const;
    nlohmann::json transformToJSON(const QVDate& date) const;
};
