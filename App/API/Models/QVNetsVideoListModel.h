#pragma once
// The variants of another video site.

#include <cstdint>
#include <memory>
#include <string>

#include "App/API/Models/QVNetsStreamInfo.h"
#include "App/API/QVKeyTable.h"

struct QVNetsVideoListModel {
    std::string defaultPlay;
    std::string mediaId;
    std::string userId;
    std::string videoId;
    std::int64_t videoDuration = 0;
    std::string type;
    std::shared_ptr<QVNetsStreamInfo> video1;
    std::shared_ptr<QVNetsStreamInfo> video2;
    std::shared_ptr<QVNetsStreamInfo> video3;
    std::shared_ptr<QVNetsStreamInfo> video4;
    std::shared_ptr<QVNetsStreamInfo> video5;
    std::shared_ptr<QVNetsStreamInfo> video6;

    static const QVKeyTable<QVNetsVideoListModel>& keyTable();
    bool operator==(const QVNetsVideoListModel& other) const;
};
