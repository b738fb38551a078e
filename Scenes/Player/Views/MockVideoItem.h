#pragma once
// A sample video of the player scenes: a title and a remote playlist address. The play page keeps one and
// never reads it.

#include <string>

struct MockVideoItem {
    std::string title;
    std::string curVideoUrl;
};
