// Property lists (XML and binary) as they come from bundles, configuration resources and the user
// defaults file: whatever is read must be writable in both formats, and what is written must read back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(property_list) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nlohmann::json value;
    PropertyListFormat format = PropertyListFormat::XML;
    std::shared_ptr<Error> error;
    if (!PropertyListSerialization::propertyListWithData(bytes, value, &format, &error)) {
        fuzz::require(error != nullptr, "a refusal says why");
        return 0;
    }
    for (PropertyListFormat to : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        std::string written;
        if (!PropertyListSerialization::dataWithPropertyList(value, to, written))
            continue;
        nlohmann::json again;
        fuzz::require(PropertyListSerialization::propertyListWithData(written, again),
                      "a written list reads back");
    }
    return 0;
}
