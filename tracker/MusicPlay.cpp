#include "tracker/MusicPlay.h"

#include "tracker/TrackerUtil.h"

namespace orlis {

void MusicPlay::initialise(const std::string& app, const std::string& runId, const Version& version,
                           const std::string& widget) {
    appId = app;
    appRunId = runId;
    appVer = version;
    widgetId = widget;
    id = newIdentifier();
    timestamp = nowMs();
}

void MusicPlay::setSongId(const std::string& song) {
    songId = song;
    songIdReported = false;
}

}  // namespace orlis
