// The platform's JSON reading on any reply text, and its two writers on what was read: whatever is read
// must be written as text that reads back.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSONSerialization.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(platform_json) {
    fuzz::FuzzInput input(data, size);
    bool requireContainer = (input.byte() & 1) != 0;
    std::string_view text = input.rest();

    nlohmann::json value;
    std::shared_ptr<Error> error;
    if (!JSONSerialization::JSONObjectWithData(text, value, &error, requireContainer)) {
        fuzz::require(error != nullptr, "a refusal says why");
        return 0;
    }
    for (const std::string& written :
         {JSONSerialization::dataWithJSONObject(value), JSONSerialization::prettyDataWithJSONObject(value)}) {
        nlohmann::json again;
        fuzz::require(JSONSerialization::JSONObjectWithData(written, again), "written JSON reads back");
    }
    return 0;
}
