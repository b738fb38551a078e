#pragma once
// Reply of the head-picture upload (/tovik/fileupload).
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVUploadFileRequest_Item {
    std::optional<std::int64_t> state;
    std::optional<std::string> file;

    static const QVKeyTable<QVUploadFileRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVUploadFileRequest_Item& other) const;
};
