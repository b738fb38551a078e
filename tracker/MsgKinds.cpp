#include "tracker/MsgKinds.h"

#include <sstream>

#include "tracker/App.h"
#include "tracker/Environment.h"
#include "tracker/Event.h"
#include "tracker/MsgSender.h"
#include "tracker/MusicPlay.h"
#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"
#include "tracker/UnsentStore.h"
#include "tracker/VideoPlay.h"
#include "tracker/Widget.h"

namespace orlis {

namespace {

template <class Repeated>
void addProperty(Repeated* props, const std::string& key, const std::string& value) {
    auto* prop = props->Add();
    prop->set_key(key);
    prop->set_value(value);
}

template <class Repeated>
void addProperties(Repeated* props, const PropertyMap& map) {
    for (const auto& [key, value] : map) {
        addProperty(props, key, value);
    }
}

template <class Repeated>
void addActions(Repeated* actions, const std::vector<Action>& acts) {
    for (const auto& act : acts) {
        auto* action = actions->Add();
        action->set_current_time(static_cast<uint64_t>(act.timestamp));
        action->set_action_name(act.action);
        if (!act.des.empty()) {
            action->set_action_des(act.des);
        }
        addProperties(action->mutable_props(), act.props);
    }
}

template <class Repeated>
void addAppIdentity(Repeated* props, const std::string& appVersion, const std::string& runId) {
    if (!appVersion.empty()) {
        addProperty(props, "app_version", appVersion);
    }
    addProperty(props, "app_run_id", runId);
}

void fillVersion(msg::CommonMsg_Version* out, const Version& version) {
    if (!version.version.empty()) {
        out->set_version(version.version);
        return;
    }
    out->set_major(static_cast<uint32_t>(version.major));
    out->set_minor(static_cast<uint32_t>(version.minor));
    out->set_patch(static_cast<uint32_t>(version.patch));
    if (!version.build.empty()) {
        out->set_build(version.build);
    }
}

template <class Request>
MsgBase* rebuilt(const std::string& bytes, int ext, int pri) {
    Request request;
    if (!request.ParseFromString(bytes)) {
        return nullptr;
    }
    if constexpr (std::is_same_v<Request, msg::EnvironmentRequest>) {
        return new EnvMsg(request, ext, pri);
    } else if constexpr (std::is_same_v<Request, msg::AppRequest>) {
        return new AppMsg(request, ext, pri);
    } else if constexpr (std::is_same_v<Request, msg::EventRequest>) {
        return new EventMsg(request, ext, pri);
    } else if constexpr (std::is_same_v<Request, msg::PlayRequest>) {
        return new VideoPlayMsg(request, ext, pri);
    } else if constexpr (std::is_same_v<Request, msg::MusicPlayRequest>) {
        return new MusicPlayMsg(request, ext, pri);
    } else {
        return new WidgetMsg(request, ext, pri);
    }
}

// What an attempt does with a message that is incomplete or would not fit the frame with its send
// time (the size of an incomplete one is not counted, 0): dropped or kept, said in the log; kSent when it
// may go.
int refusal(const std::string& name, bool complete, size_t size) {
    if (size > kFrameLimit - kFrameHeader) {
        logLine(name, "%s:message of %zu bytes with its send time exceeds the frame, kept", "sendToServer",
                size);
        return kTooLarge;
    }
    if (!complete) {
        logLine(name, "%s:message incomplete, dropped", "sendToServer");
        return kIncomplete;
    }
    return kSent;
}

}  // namespace

template <class Request>
void RequestMsg<Request>::checkAhead(bool& complete, size_t& size) {
    auto* props = request_.mutable_props();
    complete = request_.IsInitialized();
    // The size is that of the frame as it goes, with a send time.
    addProperty(props, "send_time", std::to_string(nowMs()));
    size = complete ? request_.ByteSizeLong() : 0;
    props->RemoveLast();
}

template <class Request>
int RequestMsg<Request>::sendToServer() {
    bool complete = false;
    size_t size = 0;
    if (checkedAhead_) {
        complete = checkedComplete_;
        size = checkedSize_;
    } else {
        checkAhead(complete, size);
    }
    // This attempt changes the message unless it ends before sending.
    checkedAhead_ = false;
    // A message that would not fit, or whose collector cannot be reached, is left as it was.
    if (int refused = refusal(name_, complete, size); refused != kSent) {
        return refused;
    }
    MsgSender sender;
    if (!sender.ConSvr()) {
        return kNoConnection;
    }
    // The send time, the exact size and the serialization come once connected, while the collector is
    // still being woken to take the connection: before the connect, this work would add to the wait for
    // every message.
    addProperty(request_.mutable_props(), "send_time", std::to_string(nowMs()));
    // Only a message changed after it was checked ahead is refused here; the connection closes unused.
    if (int refused = refusal(name_, request_.IsInitialized(), request_.ByteSizeLong()); refused != kSent) {
        request_.mutable_props()->RemoveLast();
        return refused;
    }
    if (!sender.SendMsg(frameType(typeIndex_), ext, request_)) {
        return kNotSent;
    }
    if (sender.RcvRsp() != 0) {
        logLine(name_, "%s:receive error", "sendToServer");
        return kNotAcknowledged;
    }
    return kSent;
}

template <class Request>
void RequestMsg<Request>::prepareToSend() {
    // The property the check adds is removed again but kept cleared, its texts' buffers with it, and the
    // attempt's send time takes it: that costs the sending thread no allocation, and its memory is freed
    // on the thread that allocated it. The message, just built on this thread, is read here, not first
    // on the sending thread between two messages.
    checkAhead(checkedComplete_, checkedSize_);
    checkedAhead_ = true;
}

template <class Request>
bool RequestMsg<Request>::saveToLocal() {
    std::string bytes;
    bool serialized = request_.IsInitialized() && request_.SerializeToString(&bytes);
    std::string path;
    if (serialized) {
        path = UnsentStore::write(typeIndex_, pri, ext, bytes);
    }
    if (!saveFormat_.empty()) {
        logLine(name_, saveFormat_.c_str(), "saveToLocal",
                path.empty() ? UnsentStore::folder(typeIndex_, pri, ext).c_str() : path.c_str());
    }
    if (path.empty()) {
        logLine(name_, "%s:Failed to write msg:%s", "saveToLocal",
                UnsentStore::folder(typeIndex_, pri, ext).c_str());
        return false;
    }
    return true;
}

template <class Request>
void RequestMsg<Request>::stamp(int64_t timestamp) {
    request_.set_current_time(static_cast<uint64_t>(timestamp));
    request_.set_start_id(getStartId());
    request_.set_hardware_type(getHardwareType());
}

template class RequestMsg<msg::EnvironmentRequest>;
template class RequestMsg<msg::AppRequest>;
template class RequestMsg<msg::EventRequest>;
template class RequestMsg<msg::PlayRequest>;
template class RequestMsg<msg::MusicPlayRequest>;
template class RequestMsg<msg::WidgetRequest>;

namespace {

// The version rule of the environment message: the text alone when there is one, else the numbers (and
// the build), which the log shows.
void fillEnvVersion(msg::CommonMsg_Version* out, const Version& version) {
    fillVersion(out, version);
    if (version.version.empty()) {
        logLine("EnvMsg", "%s:%d,%d,%d", "fn_BuildVer", version.major, version.minor, version.patch);
    }
}

template <class Repeated>
void addWhenSet(Repeated* props, const std::string& key, const std::string& value, const char* unit = "") {
    if (!value.empty()) {
        addProperty(props, key, value + unit);
    }
}

}  // namespace

EnvMsg::EnvMsg(const Environment& source, int ext, int pri) : RequestMsg(ext, pri, "EnvMsg", 0, "") {
    // A copy, so the collector is only read.
    const Environment env = source;
    const auto& hw = env.hardware;
    request_.set_current_time(static_cast<uint64_t>(env.timestamp));
    request_.set_start_id(getStartId());
    request_.set_hardware_type(getHardwareType());
    if (!env.startId.empty()) {
        request_.set_start_time(static_cast<uint64_t>(env.bootTime));
    }
    if (!hw.vendor.name.empty()) {
        request_.set_product_vendor(hw.vendor.name);
    }
    if (hw.vendor.version.hasRequiredFields()) {
        fillEnvVersion(request_.mutable_build_version(), hw.vendor.version);
    }
    if (!hw.model.empty()) {
        request_.set_product_model(hw.model);
    }
    if (hw.version.hasRequiredFields()) {
        fillEnvVersion(request_.mutable_hardware_version(), hw.version);
    }
    if (!env.network.mac.empty()) {
        request_.set_mac_address(env.network.mac);
    }
    if (env.os.type == 0 || env.os.type == 1) {
        request_.set_os_type(osTypeName(env.os.type));
    }
    request_.set_is_root(env.os.rooted);
    if (env.os.version.hasRequiredFields()) {
        fillEnvVersion(request_.mutable_os_version(), env.os.version);
    }
    if (!env.os.cpVersion.empty()) {
        request_.set_cp_version(env.os.cpVersion);
    }
    if (env.os.kernel.hasRequiredFields()) {
        fillEnvVersion(request_.mutable_kernel_version(), env.os.kernel);
    }
    if (env.os.ui.hasRequiredFields()) {
        fillEnvVersion(request_.mutable_ui_version(), env.os.ui);
    }
    if (!env.network.ip.empty()) {
        request_.set_ip_address(env.network.ip);
    }
    request_.set_network_type(env.networkTypeName());
    // A status never learned (-1) travels as the all-ones unsigned value.
    request_.set_battery_status(static_cast<uint32_t>(hw.battery.status));
    for (const auto& sim : env.cards) {
        auto* card = request_.add_cards();
        if (!sim.imei.empty()) {
            card->set_imei(sim.imei);
            logLine("EnvMsg", "%s:set_imei:%s", "buildMessage", sim.imei.c_str());
        }
        addWhenSet(card->mutable_props(), "fimei", sim.fimei);
        if (!sim.number.empty()) {
            card->set_number(sim.number);
        }
        if (!sim.carrier.empty()) {
            card->set_carrier_operator(sim.carrier);
        }
        if (!sim.networkType.empty()) {
            card->set_network_type(sim.networkType);
        }
    }
    auto* props = request_.mutable_props();
    addWhenSet(props, "release_branch", env.os.releaseBranch);
    addWhenSet(props, "wifi_ssid", env.network.wifiSsid);
    addWhenSet(props, "orvu_uid", env.userId);
    addWhenSet(props, "cpu_version", hw.cpu.version);
    if (hw.cpu.cores >= 1) {
        auto* cores = props->Add();
        cores->set_key("cpu_cores");
        cores->set_intvalue(static_cast<uint32_t>(hw.cpu.cores));
    }
    addWhenSet(props, "cpu_maxFrequency", hw.cpu.maxFrequency, "KHz");
    for (std::size_t i = 0; i < hw.screens.size(); ++i) {
        auto n = std::to_string(i);
        addWhenSet(props, "screen_" + n + "_widthPixel", hw.screens[i].widthPixels);
        addWhenSet(props, "screen_" + n + "_heightPixel", hw.screens[i].heightPixels);
    }
    addWhenSet(props, "memory_capacity", hw.storage.memoryCapacity, "KB");
    addWhenSet(props, "InnerStorage_capacit", hw.storage.inner.capacity, "KB");
    addWhenSet(props, "InnerStorage_totalUsed", hw.storage.inner.used, "KB");
    for (std::size_t i = 0; i < hw.storage.externals.size(); ++i) {
        auto n = std::to_string(i);
        addWhenSet(props, "externalStorage_" + n + "_capacity", hw.storage.externals[i].capacity, "KB");
        addWhenSet(props, "externalStorage_" + n + "totalUsed", hw.storage.externals[i].used, "KB");
    }
    for (std::size_t i = 0; i < hw.cameras.size(); ++i) {
        auto n = std::to_string(i);
        addWhenSet(props, "camera_" + n + "_Loc", hw.cameras[i].location);
        addWhenSet(props, "camera_" + n + "_Pixel", hw.cameras[i].pixels, "WPixel");
    }
    addWhenSet(props, "battery_temperature", hw.battery.temperature);
    addProperty(props, "battery_charging", hw.battery.charging ? "true" : "false");
    addProperty(props, "app_info", env.appInfo);
    valid_ = true;
}

EnvMsg::EnvMsg(const msg::EnvironmentRequest& stored, int ext, int pri)
    : RequestMsg(stored, ext, pri, "EnvMsg", 0, "") {}

AppMsg::AppMsg(App& app, int ext, int pri) : RequestMsg(ext, pri, "AppMsg", 1, "%s:appmsg:%s") {
    bool changed = false;
    if (app.userHolder) {
        request_.set_user_id(app.userId);
        app.userHolder = false;
        changed = true;
    }
    if (app.storeHolder) {
        request_.set_app_store(app.appstore);
        app.storeHolder = false;
        changed = true;
    }
    if (!app.acts.empty()) {
        addActions(request_.mutable_actions(), app.acts);
        app.acts.clear();
        changed = true;
    }
    bool hadProps = !app.props.empty();
    addProperties(request_.mutable_props(), app.props);
    app.props.clear();
    if (!hadProps && !changed) {
        return;
    }
    stamp(app.timestamp);
    request_.set_app_id(app.id);
    addAppIdentity(request_.mutable_props(), app.appVersion(), app.runId);
    valid_ = true;
}

AppMsg::AppMsg(const msg::AppRequest& stored, int ext, int pri)
    : RequestMsg(stored, ext, pri, "AppMsg", 1, "%s:appmsg:%s") {}

EventMsg::EventMsg(const Event& event, int ext, int pri)
    : RequestMsg(ext, pri, "EventMsg", 2, "%s:evtmsg:%s") {
    stamp(event.timestamp);
    request_.set_app_id(event.appId);
    request_.set_event_id(event.id);
    if (!event.widgetId.empty()) {
        request_.set_widget_id(event.widgetId);
    }
    if (!event.pushId.empty()) {
        request_.set_push_id(event.pushId);
    }
    if (event.result != -1) {
        request_.set_result(resultName(event.result));
    }
    addAppIdentity(request_.mutable_props(), event.appVersion(), event.appRunId);
    addProperties(request_.mutable_props(), event.props);
    valid_ = true;
}

EventMsg::EventMsg(const msg::EventRequest& stored, int ext, int pri)
    : RequestMsg(stored, ext, pri, "EventMsg", 2, "%s:evtmsg:%s") {}

VideoPlayMsg::VideoPlayMsg(VideoPlay& play, int ext, int pri)
    : RequestMsg(ext, pri, "VideoPlayMsg", 3, "%s:vpmsg:%s") {
    bool changed = false;
    auto* props = request_.mutable_props();
    if (!play.videoId.empty()) {
        request_.set_vid(play.videoId);
        play.videoId.clear();
        changed = true;
    }
    if (play.videoLength >= 0) {
        request_.set_length(static_cast<uint32_t>(play.videoLength));
        play.videoLength = -1;
        changed = true;
    }
    if (play.type != 0) {
        request_.set_type(playTypeName(play.type));
        play.type = 0;
        changed = true;
    }
    auto moveText = [&](std::string& field, auto setter) {
        if (!field.empty()) {
            setter(field);
            field.clear();
            changed = true;
        }
    };
    moveText(play.bitStream, [&](const std::string& v) { request_.set_stream(v); });
    moveText(play.url, [&](const std::string& v) { request_.set_url(v); });
    moveText(play.from, [&](const std::string& v) { request_.set_from(v); });
    moveText(play.playerVersion, [&](const std::string& v) { addProperty(props, "version", v); });
    moveText(play.station, [&](const std::string& v) { addProperty(props, "station", v); });
    moveText(play.liveId, [&](const std::string& v) { addProperty(props, "liveId", v); });
    if (play.userType != 0) {
        addProperty(props, "userType", userTypeName(play.userType));
        play.userType = 0;
        changed = true;
    }
    if (play.networkModel != 0) {
        addProperty(props, "networkType", networkModelName(play.networkModel));
        play.networkModel = 0;
        changed = true;
    }
    if (!play.caller.empty()) {
        addProperty(props, "caller", play.caller);
    }
    if (!play.acts.empty()) {
        addActions(request_.mutable_actions(), play.acts);
        play.acts.clear();
        changed = true;
    }
    bool hadProps = !play.props.empty();
    addProperties(props, play.props);
    play.props.clear();
    if (!hadProps && !changed) {
        return;
    }
    stamp(play.timestamp);
    request_.set_play_id(play.id);
    request_.set_app_id(play.appId);
    if (!play.widgetId.empty()) {
        request_.set_widget_id(play.widgetId);
    }
    addAppIdentity(props, play.appVersion(), play.appRunId);
    valid_ = true;
}

VideoPlayMsg::VideoPlayMsg(const msg::PlayRequest& stored, int ext, int pri)
    : RequestMsg(stored, ext, pri, "VideoPlayMsg", 3, "%s:vpmsg:%s") {}

MusicPlayMsg::MusicPlayMsg(MusicPlay& play, int ext, int pri)
    : RequestMsg(ext, pri, "MusicPlayMsg", 4, "%s:mpmsg:%s") {
    bool changed = false;
    if (!play.songId.empty() && !play.songIdReported) {
        request_.set_song_id(play.songId);
        play.songIdReported = true;
        changed = true;
    }
    auto moveText = [&](std::string& field, auto setter) {
        if (!field.empty()) {
            setter(field);
            field.clear();
            changed = true;
        }
    };
    moveText(play.albumId, [&](const std::string& v) { request_.set_album_id(v); });
    if (play.musicLength >= 1) {
        request_.set_length(static_cast<uint32_t>(play.musicLength));
        play.musicLength = -1;
        changed = true;
    }
    moveText(play.bitStream, [&](const std::string& v) { request_.set_bit_stream(v); });
    moveText(play.from, [&](const std::string& v) { request_.set_from(v); });
    moveText(play.station, [&](const std::string& v) { request_.set_station_id(v); });
    if (play.nwModel != 0) {
        request_.set_network(networkModelName(play.nwModel));
        play.nwModel = 0;
        changed = true;
    }
    moveText(play.preMusicId, [&](const std::string& v) { request_.set_pre_play_id(v); });
    if (!play.acts.empty()) {
        addActions(request_.mutable_actions(), play.acts);
        play.acts.clear();
        changed = true;
    }
    bool hadProps = !play.props.empty();
    addProperties(request_.mutable_props(), play.props);
    play.props.clear();
    if (!hadProps && !changed) {
        return;
    }
    stamp(play.timestamp);
    request_.set_play_id(play.id);
    request_.set_app_id(play.appId);
    if (!play.widgetId.empty()) {
        request_.set_widget_id(play.widgetId);
    }
    addAppIdentity(request_.mutable_props(), play.appVersion(), play.appRunId);
    valid_ = true;
}

MusicPlayMsg::MusicPlayMsg(const msg::MusicPlayRequest& stored, int ext, int pri)
    : RequestMsg(stored, ext, pri, "MusicPlayMsg", 4, "%s:mpmsg:%s") {}

WidgetMsg::WidgetMsg(const Widget& widget, int ext, int pri)
    : RequestMsg(ext, pri, "WidgetMsg", 5, "%s:wdgmsg:%s") {
    stamp(widget.timestamp);
    request_.set_app_id(widget.appId);
    request_.set_widget_id(widget.id);
    addAppIdentity(request_.mutable_props(), widget.appVersion(), widget.appRunId);
    addProperties(request_.mutable_props(), widget.props);
    valid_ = true;
}

WidgetMsg::WidgetMsg(const msg::WidgetRequest& stored, int ext, int pri)
    : RequestMsg(stored, ext, pri, "WidgetMsg", 5, "%s:wdgmsg:%s") {}

MsgBase* holderFromStored(int typeIndex, const std::string& bytes, int ext, int pri) {
    switch (typeIndex) {
        case 0:
            return rebuilt<msg::EnvironmentRequest>(bytes, ext, pri);
        case 1:
            return rebuilt<msg::AppRequest>(bytes, ext, pri);
        case 2:
            return rebuilt<msg::EventRequest>(bytes, ext, pri);
        case 3:
            return rebuilt<msg::PlayRequest>(bytes, ext, pri);
        case 4:
            return rebuilt<msg::MusicPlayRequest>(bytes, ext, pri);
        case 5:
            return rebuilt<msg::WidgetRequest>(bytes, ext, pri);
        default:
            return nullptr;
    }
}

}  // namespace orlis
