#pragma once
// Play addresses of one resolution of the maker's platform.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVOrvuStreamUrls {
    std::string mainUrl;
    std::string backUrl0;
    std::string backUrl1;
    std::string vtype;

    static const QVKeyTable<QVOrvuStreamUrls>& keyTable();
    bool operator==(const QVOrvuStreamUrls& other) const;
};
