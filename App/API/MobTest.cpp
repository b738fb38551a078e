#include "App/API/MobTest.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "platform/vendor/UMeng.h"

std::optional<std::string> MobTest::test() {
    if (!UMANUtil::isPresent()) {
        return std::nullopt;
    }
    auto identifier = UMANUtil::openUDIDString();
    if (!identifier) {
        return std::nullopt;
    }
    nlohmann::json entry = {{"oid", *identifier}};
    std::string line = "友盟 == " + entry.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // The SDK's debug print is console log, as the app's other log lines.
    std::cerr << line << std::endl;
    return line;
}
