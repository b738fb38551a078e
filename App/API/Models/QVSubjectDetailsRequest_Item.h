#pragma once
// Reply of one topic (/tovik/topic).
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSubjectDetailsRequest_Item_Items.h"
#include "App/API/QVKeyTable.h"

struct QVSubjectDetailsRequest_Item {
    std::optional<std::string> status;
    std::optional<std::vector<std::shared_ptr<QVSubjectDetailsRequest_Item_Items>>> items;
    std::optional<std::int64_t> totals;
    std::optional<std::string> title;
    std::optional<std::string> image;
    std::optional<std::string> represent;
    std::optional<std::string> source;

    static const QVKeyTable<QVSubjectDetailsRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVSubjectDetailsRequest_Item& other) const;
};
