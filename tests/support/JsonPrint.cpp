#include "tests/support/JsonPrint.h"

#include <ostream>

#include <nlohmann/json.hpp>

namespace nlohmann {

void PrintTo(const json& value, std::ostream* os) {
    // Invalid UTF-8 in a string must not turn a failed check into an exception.
    *os << value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace nlohmann
