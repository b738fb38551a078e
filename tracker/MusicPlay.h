#pragma once
// The music-play record: one play of one song, its pending attributes and actions since the last report.

#include <cstdint>
#include <string>
#include <vector>

#include "tracker/Action.h"
#include "tracker/TrackerTables.h"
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
    // The song's id; whether it still goes out is for startPlay to decide, so a new id set after a
    // report waits for the next play.
    void setSongId(const std::string& song) { songId = song; }
    void addProp(const std::string& key, const std::string& value) { addRecordProp(props, key, value); }
    void addPropCode(int code, const std::string& value) { addRecordPropCode(props, code, value); }
    void setPlayMode(int code) { props.emplace("playMode", playModeName(code)); }

    // A named action without properties ("launch", "start_init", "end_buffer", "finish", ...).
    void phase(const std::string& name) { acts.emplace_back(name); }
    // A new play of the song: its id goes out again with the next report.
    void startPlay();
    void switchBitStream(const std::string& stream);
    void switchStation(const std::string& stationId);
    void switchPlayMode(int code);
    void switchNetworkModel(int code);
    void moveTo(int fromPosition, int toPosition);
    void beginBuffer(int progress, int cause);
    void cancel(int progress);
    void failed(int progress, const std::string& errMsg);
    void pause(int progress);
    void resume(int progress);
    void addAction(int progress, const std::string& name, int duration, const PropertyMap& extra = {});
    std::string appVersion() const { return appVer.reportText(); }
};

}  // namespace orlis
