#pragma once
// The music-play record: one play of one song, its pending attributes and actions since the last report.

#include <cstdint>
#include <string>
#include <vector>

#include "tracker/Action.h"
#include "tracker/Version.h"

namespace orlis {

struct MusicPlay {
    std::string songId;
    bool songIdReported = false;
    std::string albumId;
    int musicLength = -1;
    std::string bitStream;
    std::string from;
    std::string station;
    int nwModel = 0;
    std::string preMusicId;
    int64_t timestamp = 0;
    std::string id;
    std::string appId;
    Version appVer;
    std::string appRunId;
    std::string widgetId;
    PropertyMap props;
    std::vector<Action> acts;

    void initialise(const std::string& app, const std::string& runId, const Version& version,
                    const std::string& widget = {});
    // A new song: reported once with the next report.
    void setSongId(const std::string& song);
    std::string appVersion() const { return appVer.reportText(); }
};

}  // namespace orlis
