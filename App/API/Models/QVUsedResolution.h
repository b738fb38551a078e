#pragma once
// Remembered resolution choice of an album.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVUsedResolution {
    std::string aid;
    std::int64_t curResolution = 0;
    std::int64_t levelLow = 0;
    std::int64_t levelHigh = 0;
    std::int64_t levelNormal = 0;
    std::int64_t levelSuper = 0;
    std::int64_t levelReal = 0;

    static const QVKeyTable<QVUsedResolution>& keyTable();
    bool operator==(const QVUsedResolution& other) const;
};
