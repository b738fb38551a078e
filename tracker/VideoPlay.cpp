#include "tracker/VideoPlay.h"

#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

void VideoPlay::initialise(const std::string& app, const std::string& runId, const Version& version,
                           const std::string& widget) {
    appId = app;
    appRunId = runId;
    appVer = version;
    widgetId = widget;
    id = newIdentifier();
    timestamp = nowMs();
    type = userType = networkModel = heartCount = 0;
    videoLength = -1;
}

void VideoPlay::addProp(const std::string& key, const std::string& value) {
    addRecordProp(props, key, value);
}

void VideoPlay::addPropCode(int code, const std::string& value) {
    addRecordPropCode(props, code, value);
}

void VideoPlay::startPlay(int startType) {
    acts.emplace_back("start_play");
    acts.back().addProp("startType", startTypeName(startType));
}

void VideoPlay::switchBitStream(const std::string& stream) {
    acts.emplace_back("switch_bitStream");
    acts.back().addProp("bitStream", stream);
}

void VideoPlay::switchStation(const std::string& stationId) {
    acts.emplace_back("switch_station");
    acts.back().addProp("stationId", stationId);
}

void VideoPlay::switchNetworkModel(int code) {
    acts.emplace_back("switch_network_model");
    if (code != 0) {
        acts.back().addProp("networkModel", networkModelName(code));
    }
}

void VideoPlay::sendHeartbeat(int progress, int interval) {
    ++heartCount;
    acts.emplace_back("heartbeat");
    acts.back().addProp("prg", std::to_string(progress));
    acts.back().addProp("interval", std::to_string(interval));
    acts.back().addProp("heartCount", std::to_string(heartCount));
}

void VideoPlay::moveTo(int fromPosition, int toPosition, int operation) {
    acts.emplace_back("move_to");
    acts.back().addProp("from", std::to_string(fromPosition));
    acts.back().addProp("to", std::to_string(toPosition));
    if (operation != 0) {
        acts.back().addProp("op", operationName(operation));
    }
}

void VideoPlay::beginBuffer(int progress, int cause) {
    acts.emplace_back("beginBuffer");
    acts.back().addProp("prg", std::to_string(progress));
    if (cause != 0) {
        acts.back().addProp("cause", bufferCauseName(cause));
    }
}

void VideoPlay::cancel(int progress) {
    acts.emplace_back("cancel");
    acts.back().addProp("prg", std::to_string(progress));
}

void VideoPlay::failed(int progress, int cause, const std::string& errMsg) {
    acts.emplace_back("failed");
    acts.back().addProp("prg", std::to_string(progress));
    if (cause != 0) {
        acts.back().addProp("cause", failureCodeName(cause));
    }
    if (!errMsg.empty()) {
        acts.back().addProp("errMsg", errMsg);
    }
}

void VideoPlay::failed(int progress, const std::string& cause, const std::string& errMsg) {
    acts.emplace_back("failed");
    acts.back().addProp("prg", std::to_string(progress));
    if (!cause.empty()) {
        acts.back().addProp("cause", cause);
    }
    if (!errMsg.empty()) {
        acts.back().addProp("errMsg", errMsg);
    }
}

void VideoPlay::pause(int progress) {
    acts.emplace_back("pause");
    acts.back().addProp("prg", std::to_string(progress));
}

void VideoPlay::resume(int progress) {
    acts.emplace_back("resume");
    acts.back().addProp("prg", std::to_string(progress));
}

void VideoPlay::addAction(int progress, const std::string& name, int duration, const PropertyMap& extra) {
    acts.emplace_back("ext_" + name);
    acts.back().addProp("prg", std::to_string(progress));
    acts.back().addProp("duration", std::to_string(duration));
    for (const auto& [key, value] : extra) {
        acts.back().addProp(key, value);
    }
}

}  // namespace orlis
