#pragma once
// Reply of the location request (/tovik/location); its status comes as decimal text.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVGetLocationReponse {
    std::int64_t status = 0;
    std::string msg;
    std::string city;

    static const QVKeyTable<QVGetLocationReponse>& keyTable();
    bool operator==(const QVGetLocationReponse& other) const;
};
