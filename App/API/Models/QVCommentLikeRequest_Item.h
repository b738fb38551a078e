#pragma once
// Reply of the like request (/tovik/like).
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVCommentLikeRequest_Item {
    std::optional<std::string> code;

    static const QVKeyTable<QVCommentLikeRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVCommentLikeRequest_Item& other) const;
};
