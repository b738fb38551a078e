#pragma once
// One live channel or match.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveProgram.h"
#include "App/API/Models/QVLiveStream.h"
#include "App/API/QVKeyTable.h"

struct QVLiveItem {
    std::string id;
    std::string home;
    std::int64_t status = 0;
    std::string guestscore;
    std::string beginTime;
    std::int64_t cid = 1;
    std::string guestImgUrl;
    std::string level2;
    std::string title;
    std::string homescore;
    std::string level1;
    std::string homeImgUrl;
    std::string poster;
    std::string isVS;
    std::string guest;
    std::string match;
    std::int64_t selectId = 0;
    std::string endTime;
    std::string typeName;
    std::string recordingId;
    std::string channelName;
    std::int64_t rec = 0;
    std::int64_t channelId = -1;
    std::string channelEname;
    std::optional<std::vector<std::shared_ptr<QVLiveProgram>>> programs;
    std::optional<std::vector<std::shared_ptr<QVLiveStream>>> streams;
    std::string icon;

    static const QVKeyTable<QVLiveItem>& keyTable();
    bool operator==(const QVLiveItem& other) const;
};
