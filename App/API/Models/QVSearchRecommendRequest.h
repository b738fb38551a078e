#pragma once
// Parameter object of the search-recommendation request (/tovik/rec): written to JSON it gives the query
// parameters. "lc" starts as the fixed device identifier of the setting PALVUE_SEARCH_LC.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVSearchRecommendRequest {
    static constexpr const char* kLcSetting = "PALVUE_SEARCH_LC";

    std::string cid = "0";
    std::string area = "rec_0703";
    std::string lc = defaultLc();
    std::string p = "0";
    std::string pl1 = "0";
    std::string pl2 = "01";
    // Set by the code that sends the request; no key fills it.
    std::string urlHead;

    static const QVKeyTable<QVSearchRecommendRequest>& keyTable();
    bool operator==(const QVSearchRecommendRequest& other) const;

  private:
    static std::string defaultLc();
};
