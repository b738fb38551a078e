#pragma once
// The album of the detail reply.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVDetailsRequest_Item_Item_Videos.h"
#include "App/API/QVKeyTable.h"

struct QVDetailsRequest_Item_Item {
    std::optional<std::string> page_index;
    std::optional<std::string> publish_date;
    std::optional<std::string> play_count;
    std::optional<std::string> episo_num;
    std::optional<std::vector<std::shared_ptr<QVDetailsRequest_Item_Item_Videos>>> videos;
    std::optional<std::string> score;
    std::optional<std::string> sub_category_name;
    std::optional<std::int64_t> category_id;
    std::optional<std::string> category_name;
    std::optional<std::string> play_status;
    std::optional<std::string> is_end;
    std::optional<std::string> publisher;
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::vector<std::string>> page_titles;
    std::optional<std::string> represent;
    std::optional<std::string> area_name;
    std::optional<std::vector<std::string>> metadata;
    std::optional<std::string> episo_latest;
    std::optional<std::string> source;
    std::optional<std::string> image;
    std::optional<std::int64_t> video_num;
    std::optional<std::int64_t> download_Flag;

    static const QVKeyTable<QVDetailsRequest_Item_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVDetailsRequest_Item_Item& other) const;
};
