#pragma once
// A sample card of the player scenes (category, poster, watch count, titles); nothing makes one.

#include <cstdint>
#include <string>

struct MockModel {
    std::string category;
    std::string poster;
    std::int64_t watchedCount = 0;
    std::string title;
    std::string subTitle;
};
