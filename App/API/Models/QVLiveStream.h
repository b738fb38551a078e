#pragma once
// One stream of a live channel.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVLiveStream {
    std::string rateType;
    std::int64_t streamId = 0;
    std::string rate;
    std::string streamUrl;
    std::string streamName;

    static const QVKeyTable<QVLiveStream>& keyTable();
    bool operator==(const QVLiveStream& other) const;
};
