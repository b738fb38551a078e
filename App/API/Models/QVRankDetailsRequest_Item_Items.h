#pragma once
// One album of a rank list.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVRankDetailsRequest_Item_Items_Videos.h"
#include "App/API/QVKeyTable.h"

struct QVRankDetailsRequest_Item_Items {
    std::optional<std::string> title;
    std::optional<std::string> play_count;
    std::optional<std::string> episo_num;
    std::optional<std::string> gaid;
    std::optional<std::string> label;
    std::optional<std::string> sub_title;
    std::optional<std::string> image;
    std::optional<std::vector<std::shared_ptr<QVRankDetailsRequest_Item_Items_Videos>>> videos;
    std::optional<std::int64_t> category_id;
    std::optional<std::string> source;

    static const QVKeyTable<QVRankDetailsRequest_Item_Items>& keyTable();
    std::string description() const;
    bool operator==(const QVRankDetailsRequest_Item_Items& other) const;
};
