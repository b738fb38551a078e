#pragma once
// One stream variant of another video site.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVNetsStreamInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t gbr = 0;
    std::string vtype;
    std::string definition;
    std::string storePath;
    std::string mainUrl;
    std::string backUrl1;
    std::string backUrl2;
    std::string backUrl3;

    static const QVKeyTable<QVNetsStreamInfo>& keyTable();
    bool operator==(const QVNetsStreamInfo& other) const;
};
