#pragma once
// The "data" object of the comment list.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVCommentContentRequest_Comments.h"
#include "App/API/QVKeyTable.h"

struct QVCommentContentRequest_Data {
    std::optional<std::vector<std::shared_ptr<QVCommentContentRequest_Comments>>> hotComments;
    std::optional<std::vector<std::shared_ptr<QVCommentContentRequest_Comments>>> comments;
    std::optional<std::int64_t> total;

    static const QVKeyTable<QVCommentContentRequest_Data>& keyTable();
    std::string description() const;
    bool operator==(const QVCommentContentRequest_Data& other) const;
};
