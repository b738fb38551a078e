#pragma once
// Video of an album.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVVideoModel {
    std::string videoId;
    std::string title;
    std::int64_t episoCount = 0;
    std::int64_t episoIndex = 0;
    std::string poster;
    std::string aid;

    static const QVKeyTable<QVVideoModel>& keyTable();
    bool operator==(const QVVideoModel& other) const;
};
