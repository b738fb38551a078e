#pragma once
// The "data" object of the QVAddCommentRequest_Item reply; no fields.
// Its description is the indented JSON text.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVAddCommentRequest_Data {
    static const QVKeyTable<QVAddCommentRequest_Data>& keyTable();
    std::string description() const;
    bool operator==(const QVAddCommentRequest_Data& other) const;
};
