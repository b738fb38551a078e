#pragma once
// Reply of the comment list.
// Its description is the indented JSON text.

#include <memory>
#include <string>

#include "App/API/Models/QVCommentContentRequest_Data.h"
#include "App/API/QVKeyTable.h"

struct QVCommentContentRequest_Item {
    std::shared_ptr<QVCommentContentRequest_Data> data;

    static const QVKeyTable<QVCommentContentRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVCommentContentRequest_Item& other) const;
};
