#include "platform/foundation/JSONSerialization.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace {

// Whether arrays and objects in `text` nest deeper than `limit`, by one pass over the brackets outside
// strings. It runs before the parser (a parser callback would make parsing several times slower); text
// that is not JSON is left for the parser to refuse.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
            while (i < text.size() && text[i] != '"') {
                i += text[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

bool JSONSerialization::JSONObjectWithData(std::string_view text, nlohmann::json& out,
                                           std::shared_ptr<Error>* error, bool requireContainer) {
    if (nestsDeeperThan(text, kMaxDepth)) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            "The data couldn\u2019t be read: nested deeper than " +
                                                std::to_string(kMaxDepth) + " levels");
        }
        return false;
    }
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            *error = Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                            std::string("The data couldn\u2019t be read: ") + e.what());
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
