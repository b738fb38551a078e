// XML replies read into dictionaries, on any text a server may send.

#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/XMLDictionary.h"

#include <nlohmann/json.hpp>
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(xml_dictionary) {
    std::string xml(reinterpret_cast<const char*>(data), size);
    Error error("", 0);
    auto dictionary = XMLDictionary::dictionaryForXMLString(xml, &error);
    if (dictionary)
        fuzz::require(dictionary->is_object() && dictionary->size() == 1, "one root element");
    return 0;
}
