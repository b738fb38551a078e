#pragma once
// Reply of the channel list (/tovik/channellist).

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVRootMenuItem.h"
#include "App/API/QVKeyTable.h"

struct QVRootMenuResponse {
    std::string status;
    std::string message;
    std::vector<std::shared_ptr<QVRootMenuItem>> menuItems;

    static const QVKeyTable<QVRootMenuResponse>& keyTable();
    bool operator==(const QVRootMenuResponse& other) const;
};
