#pragma once
// The video-play record: one play of one video, its pending attributes and the play actions since the
// last report. No lock: one thread at a time, the report included.

#include <cstdint>
#include <string>
#include <vector>

#include "tracker/Action.h"
#include "tracker/Version.h"

namespace orlis {

struct VideoPlay {
    int64_t timestamp = 0;
    std::string id;
    std::string appId;
    std::string widgetId;
    std::string appRunId;
    Version appVer;
    PropertyMap props;
    std::vector<Action> acts;
    int heartCount = 0;
    std::string videoId;
    int videoLength = -1;
    std::string url;
    std::string from;
    std::string playerVersion;
    std::string station;
    std::string liveId;
    int type = 0;
    std::string bitStream;
    int userType = 0;
    int networkModel = 0;
    std::string caller;

    void initialise(const std::string& app, const std::string& runId, const Version& version,
                    const std::string& widget = {});
    void addProp(const std::string& key, const std::string& value);
    void addPropCode(int code, const std::string& value);
    // A named action without properties ("launch", "start_init", "end_Init", "finish", ...).
    void phase(const std::string& name) { acts.emplace_back(name); }
    void startPlay(int startType);
    void switchBitStream(const std::string& stream);
    void switchStation(const std::string& stationId);
    void switchNetworkModel(int code);
    void sendHeartbeat(int progress, int interval);
    void moveTo(int fromPosition, int toPosition, int operation);
    void beginBuffer(int progress, int cause);
    void cancel(int progress);
    void failed(int progress, int cause, const std::string& errMsg = {});
    void failed(int progress, const std::string& cause, const std::string& errMsg = {});
    void pause(int progress);
    void resume(int progress);
    void addAction(int progress, const std::string& name, int duration, const PropertyMap& extra = {});
    std::string appVersion() const { return appVer.reportText(); }
};

}  // namespace orlis
