#include "App/API/Models/QVZeroFlagTransform.h"

std::optional<bool> QVZeroFlagTransform::transformFromJSON(const nlohmann::json& value) const {
    return value.is_number_integer() && value.get<std::int64_t>() == 0;
}

nlohmann::json QVZeroFlagTransform::transformToJSON(const bool& flag) const {
    return flag ? 0 : 1;
}
