#pragma once
// Album shown on the detail page.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVVideoModel.h"
#include "App/API/QVKeyTable.h"

struct QVAlbumsVideoModel {
    std::string type;
    std::string albumsId;
    std::string poster;
    std::string category;
    std::string title;
    std::string subtitle;
    std::string watchedNumber;
    std::vector<std::shared_ptr<QVVideoModel>> videos;
    std::int64_t episoCount = 0;
    std::string publisher;
    std::int64_t isFinished = 0;
    std::string posterType;
    std::string directoryName;
    std::string starringName;
    std::string synopsis;
    std::string key;
    // Set by the code that uses the model; no key fills them.
    std::string rating;
    std::string playStatus;
    std::string subCategoryName;
    std::string actorName;
    std::string releaseDate;
    std::string areaName;
    std::string currentVid;

    static const QVKeyTable<QVAlbumsVideoModel>& keyTable();
    bool operator==(const QVAlbumsVideoModel& other) const;
};
