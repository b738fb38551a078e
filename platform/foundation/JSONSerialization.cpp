#include "platform/foundation/JSONSerialization.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

bool JSONSerialization::JSONObjectWithData(std::string_view text, nlohmann::json& out,
                                           std::shared_ptr<Error>* error, bool requireContainer) {
    nlohmann::json parsed;
    // A container past the limit is dropped while the parser reads on; the whole document is then refused.
    bool tooDeep = false;
    auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end(), limitDepth);
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            std::string("The data couldn\u2019t be read: ") + e.what());
        }
        return false;
    }
    if (tooDeep) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            "The data couldn\u2019t be read: nested deeper than " +
                                                std::to_string(kMaxDepth) + " levels");
        }
        return false;
    }
    if (requireContainer && !parsed.is_object() && !parsed.is_array()) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            "JSON text did not start with array or object");
        }
        return false;
    }
    out = std::move(parsed);
    return true;
}

std::string JSONSerialization::dataWithJSONObject(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JSONSerialization::prettyDataWithJSONObject(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
