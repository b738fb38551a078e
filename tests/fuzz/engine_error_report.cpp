// The engine's error report as the engine error watch reads it: the reply mapped, its reportable failures
// kept, and each turned into the message posted to the product service.
// Input: the reply text.

#include <cstdint>
#include <string>

#include "stream/QVCDNErrorStatRequest.h"
#include "stream/QVVRNGetErrorReportRequest.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(engine_error_report) {
    fuzz::FuzzInput input(data, size);
    auto item = QVVRNReportItem::fromText(std::string(input.rest()));
    if (!item) {
        return 0;
    }
    for (const auto& entry : item->reportableErrors()) {
        auto message = QVCDNErrorItem::messageFor(entry);
        if (message && (!(*message)["url"].is_string() || !(*message)["phase"].is_string())) {
            __builtin_trap();
        }
    }
    return 0;
}
