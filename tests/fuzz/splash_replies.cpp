// The start screen's replies on any bytes a server may send: the interest survey (a model only for status
// "200", with no empty entries), and the upgrade reply, enciphered under a fixed key or already plain, as
// the launch-picture controller reads it: the window test at a time from the input, and the picture address,
// which is always a web one and names a file that stays inside the start-picture folder.
// Input: one byte choosing the reader; for the upgrade reply 8 bytes of time in milliseconds; then the text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/API/BaseCommand.h"
#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "Scenes/Splash/QVInterestsurveyRequest.h"
#include "Scenes/Splash/QVUEController.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

constexpr const char* kSplashFuzzKey = "1234567890123456";

void splashReadUpgrade(const std::string& text, double now) {
    auto reply = QVMapper<QVUpgradeRequest_Item>::fromJSONString(text);
    if (!reply) {
        return;
    }
    if (reply->launch) {
        QVUEController::isActiveAt(*reply->launch, now);
    }
    if (auto address = QVUEController::startImgAddress(*reply)) {
        if (address->rfind("http://", 0) != 0 && address->rfind("https://", 0) != 0) {
            std::abort();
        }
        auto name = QVUEController::fileNameForAddress(*address);
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            std::abort();
        }
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(splash_replies) {
    fuzz::FuzzInput input(data, size);
    uint8_t choice = input.byte() % 3;
    if (choice == 0) {
        auto model = QVInterestsurveyRequest::modelFromReply(std::string(input.rest()));
        if (model) {
            if (model->status != "200") {
                std::abort();
            }
            for (const auto& item : model->items) {
                if (!item) {
                    std::abort();
                }
            }
        }
        return 0;
    }
    auto milliseconds = static_cast<int64_t>(input.bigEndian(8));
    std::string text(input.rest());
    if (choice == 1) {
        splashReadUpgrade(text, static_cast<double>(milliseconds));
        return 0;
    }
    if (auto plain = BaseCommand::decodeJSON(text, kSplashFuzzKey)) {
        splashReadUpgrade(*plain, static_cast<double>(milliseconds));
    }
    return 0;
}
