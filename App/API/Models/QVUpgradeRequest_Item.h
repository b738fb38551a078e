#pragma once
// Reply of the upgrade check.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVUpgradeRequest_Item_launch.h"
#include "App/API/QVBaseResponse.h"
#include "App/API/QVKeyTable.h"

struct QVUpgradeRequest_Item : QVBaseResponse {
    std::optional<std::int64_t> upgrade;
    std::int64_t jsversion = 1;
    std::optional<std::string> upgradelink;
    std::optional<std::string> version;
    std::shared_ptr<QVUpgradeRequest_Item_launch> launch;

    static const QVKeyTable<QVUpgradeRequest_Item>& keyTable();
    bool operator==(const QVUpgradeRequest_Item& other) const;
};
