#pragma once
// One user message.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVDate.h"
#include "App/API/QVKeyTable.h"

struct BaseMsg {
    std::int64_t type = 0;
    std::int64_t contentType = 0;
    std::string title;
    std::string content;
    std::string desc;
    std::optional<QVDate> time;
    std::string headurl;
    std::string source;
    std::string vid;
    std::int64_t contentSeconds = 0;
    std::int64_t descSeconds = 0;
    std::string aid;
    std::int64_t category_id = 0;
    std::int64_t content_type = 0;
    std::string video_title;
    // Set by the code that uses the model; no key fills them.
    std::string url;
    bool sorted = false;
    std::int64_t id = 0;

    static const QVKeyTable<BaseMsg>& keyTable();
    bool operator==(const BaseMsg& other) const;
};
