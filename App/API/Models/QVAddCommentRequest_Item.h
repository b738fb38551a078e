#pragma once
// Reply of the add-comment request (/tovik/addcomment).
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVAddCommentRequest_Data.h"
#include "App/API/QVKeyTable.h"

struct QVAddCommentRequest_Item {
    std::optional<std::string> codeKey;
    std::optional<std::int64_t> costKey;
    std::optional<std::string> msgKey;
    std::shared_ptr<QVAddCommentRequest_Data> dataKey;

    static const QVKeyTable<QVAddCommentRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVAddCommentRequest_Item& other) const;
};
