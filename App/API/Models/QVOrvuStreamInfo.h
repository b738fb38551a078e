#pragma once
// Stream information of the maker's platform.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVOrvuStreamUrls.h"
#include "App/API/QVKeyTable.h"

struct QVOrvuStreamInfo {
    std::string source;
    std::string mmsid;
    std::string url;
    std::string imgprefix;
    std::optional<std::vector<std::shared_ptr<QVOrvuStreamUrls>>> infos;

    static const QVKeyTable<QVOrvuStreamInfo>& keyTable();
    bool operator==(const QVOrvuStreamInfo& other) const;
};
