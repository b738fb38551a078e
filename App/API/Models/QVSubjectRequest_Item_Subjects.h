#pragma once
// One topic.
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSubjectRequest_Item_Subjects {
    std::optional<std::string> title;
    std::optional<std::string> play_count;
    std::optional<std::int64_t> data_count;
    std::optional<std::string> represent;
    std::optional<std::string> tid;
    std::optional<std::string> image;
    std::optional<std::string> label;

    static const QVKeyTable<QVSubjectRequest_Item_Subjects>& keyTable();
    std::string description() const;
    bool operator==(const QVSubjectRequest_Item_Subjects& other) const;
};
