#pragma once
// Parameter object of the hot-list request (/tovik/toplist). It binds no keys, so written to JSON it gives an
// empty object; the hot-list request adds its "city" parameter itself.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVSearchHotRequest {
    // Set by the code that sends the request; no key fills them.
    std::string urlHead;
    std::string city;
    std::string ipAddress;

    static const QVKeyTable<QVSearchHotRequest>& keyTable();
    bool operator==(const QVSearchHotRequest& other) const;
};
