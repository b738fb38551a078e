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

void MusicPlay::startPlay() {
    acts.emplace_back("start_play");
    songIdReported = false;
}

void MusicPlay::switchBitStream(const std::string& stream) {
    acts.emplace_back("switch_bit_stream");
    acts.back().addProp("bitstream", stream);
}

void MusicPlay::switchStation(const std::string& stationId) {
    acts.emplace_back("switch_station");
    acts.back().addProp("stationId", stationId);
}

void MusicPlay::switchPlayMode(int code) {
    // The action's name is spelled as the collector has always received it.
    acts.emplace_back("swtich_play_mode");
    acts.back().addProp("playMode", playModeName(code));
}

void MusicPlay::switchNetworkModel(int code) {
    acts.emplace_back("switch_network_model");
    acts.back().addProp("networkModel", networkModelName(code));
}

void MusicPlay::moveTo(int fromPosition, int toPosition) {
    acts.emplace_back("move_to");
    acts.back().addProp("from", std::to_string(fromPosition));
    acts.back().addProp("to", std::to_string(toPosition));
}

void MusicPlay::beginBuffer(int progress, int cause) {
    acts.emplace_back("begin_buffer");
    acts.back().addProp("prg", std::to_string(progress));
    acts.back().addProp("cause", bufferCauseName(cause));
}

void MusicPlay::cancel(int progress) {
    acts.emplace_back("cancel");
    acts.back().addProp("prg", std::to_string(progress));
}

void MusicPlay::failed(int progress, const std::string& errMsg) {
    acts.emplace_back("failed");
    acts.back().addProp("prg", std::to_string(progress));
    acts.back().addProp("errMsg", errMsg);
}

void MusicPlay::pause(int progress) {
    acts.emplace_back("pause");
    acts.back().addProp("prg", std::to_string(progress));
}

void MusicPlay::resume(int progress) {
    acts.emplace_back("resume");
    acts.back().addProp("prg", std::to_string(progress));
}

void MusicPlay::addAction(int progress, const std::string& name, int duration, const PropertyMap& extra) {
    acts.emplace_back("ext_" + name);
    acts.back().addProp("prg", std::to_string(progress));
    acts.back().addProp("duration", std::to_string(duration));
    for (const auto& [key, value] : extra) {
        acts.back().addProp(key, value);
    }
}

}  // namespace orlis
