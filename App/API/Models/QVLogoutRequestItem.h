#pragma once
// Reply of the logout request.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVLogoutRequestItem_Data.h"
#include "App/API/QVKeyTable.h"

struct QVLogoutRequestItem {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::string> msg;
    std::shared_ptr<QVLogoutRequestItem_Data> data;

    static const QVKeyTable<QVLogoutRequestItem>& keyTable();
    std::string description() const;
    bool operator==(const QVLogoutRequestItem& other) const;
};
