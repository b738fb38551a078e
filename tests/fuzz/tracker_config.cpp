// The tracker's remote configuration reply as the configuration service sends it: whatever the body,
// the extension value and the fetch interval stay inside their ranges.
// Input: the reply body.

#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzInput.h"
#include "tracker/Config.h"

PALVUE_FUZZ_TARGET(tracker_config) {
    fuzz::FuzzInput input(data, size);
    std::string body = input.restText();
    orlis::TrackerConfig config;
    config.apply(body);
    fuzz::require(
        config.getExt() >= orlis::TrackerConfig::kMinExt && config.getExt() <= orlis::TrackerConfig::kMaxExt,
        "ext within its range");
    fuzz::require(config.getInterval() >= orlis::TrackerConfig::kMinInterval &&
                      config.getInterval() <= orlis::TrackerConfig::kMaxInterval,
                  "interval within its range");
    return 0;
}
