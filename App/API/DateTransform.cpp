#include "App/API/DateTransform.h"

std::optional<QVDate> DateTransform::transformFromJSON(const nlohmann::json& value) const {
    if (!value.is_number()) {
        return std::nullopt;
    }
    return qvDateFromSeconds(value.get<double>());
}

nlohmann::json DateTransform::transformToJSON(const QVDate& date) const {
    return qvSecondsSince1970(date);
}
