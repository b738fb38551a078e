#pragma once
// Reply of the login request.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVServerTokenRequest_Item_data.h"
#include "App/API/QVKeyTable.h"

struct QVServerTokenRequest_Item {
    std::optional<std::string> codeKey;
    std::optional<std::int64_t> costKey;
    std::optional<std::string> msgKey;
    std::shared_ptr<QVServerTokenRequest_Item_data> dataKey;

    static const QVKeyTable<QVServerTokenRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVServerTokenRequest_Item& other) const;
};
