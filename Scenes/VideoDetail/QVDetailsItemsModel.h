#pragma once
// An album as the player, the episode pickers and the preview card work with it: the descriptive texts of
// the detail reply and the episodes received so far, never absent (a conversion fills every field).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"

struct QVDetailsRequest_Item_Item;

struct QVDetailsItemsModel {
    std::string pageIndex;
    std::string publishDate;
    std::string playCount = "未知";
    std::string episoNum = "1";
    std::vector<QVDetailsItemsVideosModelPtr> videos;
    std::string score;
    std::string subCategoryName;
    // Decides the episode page size: 60 for categories 1 and 3, else 10.
    std::int64_t categoryId = 0;
    std::string categoryName;
    std::string playStatus;
    // "1" when the album is complete.
    std::string isEnd = "1";
    std::string publisher;
    std::string id;
    std::string title;
    std::vector<std::string> pageTitles;
    std::string description;
    std::string areaName;
    std::vector<std::string> metadata;
    std::string episoLatest;
    std::string source;
    std::string image;
    std::int64_t videoNum = 0;
    std::int64_t downloadFlag = 0;

    // Every field taken from the reply's album; absent texts become empty, absent numbers 0.
    static std::shared_ptr<QVDetailsItemsModel> fromReply(const QVDetailsRequest_Item_Item& item);
    // A new album with the same fields; its episode list is new but holds the same episode objects.
    std::shared_ptr<QVDetailsItemsModel> copy() const;
};

using QVDetailsItemsModelPtr = std::shared_ptr<QVDetailsItemsModel>;
