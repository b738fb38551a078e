#pragma once
// One side-menu entry of the channel list.

#include <cstdint>
#include <string>

#include "App/API/QVEnumerations.h"
#include "App/API/QVKeyTable.h"

struct QVRootMenuItem {
    std::string title;
    std::string icon;
    std::string iconSelect;
    QVRootMenuItemContentType contentType = QVRootMenuItemContentType::Suggest;
    std::int64_t channelID = 0;
    bool mini = false;
    std::int64_t suggestVersion = 0;

    static const QVKeyTable<QVRootMenuItem>& keyTable();
    bool operator==(const QVRootMenuItem& other) const;
};
