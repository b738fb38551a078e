#include "tracker/TrackerTables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace orlis {

namespace {

template <size_t N>
std::string tableEntry(const std::array<const char*, N>& table, int code, int first = 0) {
    int at = code - first;
    if (at < 0 || at >= static_cast<int>(N)) {
        return {};
    }
    return table[static_cast<size_t>(at)];
}

const std::array<const char*, 31> kPropertyKeys = {
    "url",      "input",    "searchEgine", "from",    "to",          "des",      "failType",  "fileName",
    "fileType", "fileSize", "folderName",  "appName", "packageName", "provider", "starttime", "endtime",
    "vid",      "gid",      "perc",        "show",    "content",     "type",     "method",    "wName",
    "path",     "scName",   "num",         "class",   "res",         "op",       "source"};

// The maker's own apps and partners' apps by code; the last row is this application. The reserved list
// differs from the table in one entry, as the collector's list always has.
const std::array<const char*, 27> kAppNames = {
    "app_orvu_video",   "app_orvu_music",  "app_orvu_live",   "app_orvu_store",   "app_orvu_browser",
    "app_orvu_news",    "app_orvu_reader", "app_orvu_sports", "app_orvu_cloud",   "app_orvu_mail",
    "app_orvu_weather", "app_orvu_game",   "app_orvu_shop",   "app_orvu_tv",      "app_orvu_remote",
    "app_orvu_kids",    "app_orvu_photo",  "app_orvu_search", "app_orvu_account", "app_orvu_pay",
    "app_orvu_phone",   "app_orvu_tools",  "app_orvu_assist", "app_partner_map",  "app_partner_chat",
    "app_partner_car",  "Palvue"};
const std::array<const char*, 27> kReservedAppNames = {
    "app_orvu_video",   "app_orvu_music",  "app_orvu_live",   "app_orvu_market",  "app_orvu_browser",
    "app_orvu_news",    "app_orvu_reader", "app_orvu_sports", "app_orvu_cloud",   "app_orvu_mail",
    "app_orvu_weather", "app_orvu_game",   "app_orvu_shop",   "app_orvu_tv",      "app_orvu_remote",
    "app_orvu_kids",    "app_orvu_photo",  "app_orvu_search", "app_orvu_account", "app_orvu_pay",
    "app_orvu_phone",   "app_orvu_tools",  "app_orvu_assist", "app_partner_map",  "app_partner_chat",
    "app_partner_car",  "Palvue"};
// The phone system's own components and apps; every name is also reserved.
const std::array<const char*, 37> kComponentNames = {
    "Desktop",         "Browser",    "FileManagement", "Message",       "Phone",         "Photo",
    "LockBar",         "NoticeBar",  "ControlCenter",  "SystemSetting", "AppManagement", "DialPanel",
    "Calendar",        "Notepaper",  "Calculator",     "Weather",       "Map",           "Clock",
    "Email",           "Wallpaper",  "Recorder",       "Video",         "Contacts",      "Telecontroller",
    "Music",           "SIMCardApp", "Download",       "Feedback",      "SystemUpgrade", "RecordMemo",
    "Camera",          "Calling",    "VoiceAssist",    "Sports",        "OvStoreMobile", "Dezirid",
    "PackageInstaller"};
const std::array<const char*, 31> kAppStores = {
    "360",          "baidu",      "wadoujia",    "AndroidMarket", "anzhi",       "googleplay", "91zhushou",
    "xiaomi",       "tencentyyb", "yingyonghui", "jifeng",        "Nduo",        "mobileMM",   "youyi",
    "woshangcheng", "3GAnroid",   "mumayi",      "163App",        "sogoumarket", "sogoutools", "paojiao",
    "taobao",       "ovStore",    "nearme",      "coolmart",      "gioneestore", "huawei",     "samsung",
    "meizu",        "vivo",       "htcstore"};
const std::array<const char*, 7> kNetworkModels = {"2G", "3G", "4G", "LTE", "Auto", "Wifi", "Wired"};
const std::array<const char*, 5> kPlayTypes = {"demand", "live", "carousels", "cache", "local"};
const std::array<const char*, 3> kUserTypes = {"male", "female", "child"};
const std::array<const char*, 2> kStartTypes = {"auto", "manual"};
const std::array<const char*, 4> kOperations = {"click", "slide", "drag", "double_click"};
const std::array<const char*, 5> kBufferCauses = {"BlockNormalPlay", "InitPlay", "Drag", "SwitchStation",
                                                  "SwitchBitStream"};
const std::array<const char*, 74> kFailureCodes = {
    "1",   "2",   "3",   "4",   "5",   "6",   "10",  "11",  "12",  "13",  "14",  "15",  "50",  "51",  "52",
    "53",  "54",  "100", "101", "102", "103", "104", "150", "151", "152", "153", "154", "200", "201", "420",
    "421", "422", "423", "429", "450", "451", "452", "453", "459", "460", "461", "462", "463", "469", "470",
    "471", "472", "473", "474", "479", "480", "481", "482", "483", "487", "488", "489", "540", "541", "542",
    "543", "549", "550", "551", "552", "553", "554", "555", "558", "559", "560", "561", "998", "999"};
const std::array<const char*, 4> kPlayModes = {"single", "Circle", "Random", "Order"};
const std::array<const char*, 69> kEventIds = {
    "expose",      "click",      "install",   "uninstall", "upgrade",    "download",     "jump",
    "sync",        "upload",     "searchRes", "book",      "unbook",     "follow",       "exception",
    "push",        "sort",       "Desktop",   "remove",    "open",       "unopen",       "close",
    "back",        "switchMode", "connect",   "share",     "switchMess", "switchApp",    "set",
    "intercept",   "reminder",   "receive",   "mute",      "answer",     "hangup",       "loseConn",
    "callback",    "shortcut",   "photo",     "record",    "filter",     "unlock",       "showNoticebar",
    "clearMemory", "timeout",    "comment",   "up",        "down",       "popup",        "top",
    "add",         "callout",    "copy",      "move",      "send",       "delete",       "compress",
    "decompress",  "rename",     "create",    "switch",    "subscrible", "unsubscrible", "accept",
    "refuse",      "notsure",    "play",      "update",    "refresh",    "glide"};
const std::array<const char*, 3> kResults = {"Success", "Failed", "Canceled"};

const std::vector<std::string>& bitStreams() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> rows = {
            "flv_350",        "_3gp_320X240", "flv_enp",      "chinafilm_350", "flv_vip",
            "flv_live",       "union_low",    "union_high",   "mp4_800",       "flv_1000",
            "flv_1300",       "flv_720p",     "mp4_1080p",    "flv_1080p6m",   "mp4_350",
            "mp4_1300",       "mp4_800_db",   "mp4_1300_db",  "mp4_720p_db",   "mp4_1080p6m_db",
            "flv_yuanhua",    "mp4_yuanhua",  "flv_720p_3d",  "mp4_720p_3d",   "flv_1080p6m_3d",
            "mp4_1080p6m_3d", "flv_1080p_3d", "mp4_1080p_3d", "flv_1080p3m",   "flv_4k",
            "flv_4k_265",     "flv_3m_3d",    "h265_flv_800", "h265_flv_1300", "h265_flv_720p",
            "h265_flv_1080p", "mp4_720p",     "mp4_1080p3m",  "mp4_1080p6m",   "mp4_4k",
            "mp4_4k_15m",     "flv_180",      "mp4_180",      "mp4_4k_db",     "baseline_marlin",
            "baseline_access"};
        const char* sizes[] = {
            "_180",        "_350",        "_800",         "_1300",  "_720p",     "_1080p3m",  "_1080p6m",
            "_1080p15m",   "_4k",         "_4k15m",       "_4k30m", "_800_db",   "_1300_db",  "_720p_db",
            "_1080p3m_db", "_1080p6m_db", "_1080p15m_db", "_4k_db", "_4k15m_db", "_4k30m_db", "_720p_3d",
            "_1080p3m_3d", "_1080p6m_3d", "_1080p15m_3d", "_4k_3d", "_4k15m_3d", "_4k30m_3d"};
        for (const char* size : sizes) {
            rows.push_back(std::string(size) + "_marlin");
            rows.push_back(std::string(size) + "_access");
        }
        for (const char* row :
             {"mp4_180_logo", "mp4_350_logo", "mp4_800_logo", "mp4_180_h265", "mp4_350_h265", "mp4_800_h265",
              "mp4_1300_h265", "mp4_720p_h265", "mp4_1080p3m_h265", "mp4_1080p6m_h265", "mp4_2k_h265",
              "mp4_4k_m_h265", "mp4_4k_h_h2h65"}) {
            rows.push_back(row);
        }
        return rows;
    }();
    return table;
}

template <size_t N>
bool contains(const std::array<const char*, N>& table, const std::string& text) {
    return std::any_of(table.begin(), table.end(), [&](const char* row) { return text == row; });
}

}  // namespace

std::string propertyKeyName(int code) {
    return tableEntry(kPropertyKeys, code);
}

bool isReservedKey(const std::string& key) {
    if (key == "searchEngine") {
        return true;
    }
    return key != "searchEgine" && contains(kPropertyKeys, key);
}

std::string appName(int code) {
    return tableEntry(kAppNames, code);
}

bool isReservedAppName(const std::string& name) {
    return contains(kReservedAppNames, name);
}

std::string componentName(int code) {
    return tableEntry(kComponentNames, code);
}

bool isReservedComponentName(const std::string& name) {
    return contains(kComponentNames, name);
}

std::string appStoreName(int code) {
    return tableEntry(kAppStores, code);
}

void addRecordProp(std::map<std::string, std::string>& props, const std::string& key,
                   const std::string& value) {
    props.emplace(isReservedKey(key) ? "ERR:" + key : key, value);
}

void addRecordPropCode(std::map<std::string, std::string>& props, int code, const std::string& value) {
    props.emplace(propertyKeyName(code), value);
}

std::string networkModelName(int code) {
    return tableEntry(kNetworkModels, code, 1);
}

std::string bitStreamName(int code) {
    const auto& table = bitStreams();
    if (code < 0 || code >= static_cast<int>(table.size())) {
        return {};
    }
    return table[static_cast<size_t>(code)];
}

std::string playTypeName(int code) {
    return tableEntry(kPlayTypes, code, 1);
}

std::string userTypeName(int code) {
    return tableEntry(kUserTypes, code, 1);
}

std::string startTypeName(int code) {
    return tableEntry(kStartTypes, code);
}

std::string operationName(int code) {
    return tableEntry(kOperations, code, 1);
}

std::string bufferCauseName(int code) {
    return tableEntry(kBufferCauses, code, 1);
}

std::string failureCodeName(int code) {
    return tableEntry(kFailureCodes, code, 1);
}

std::string playModeName(int code) {
    return tableEntry(kPlayModes, code);
}

std::string eventIdName(int code) {
    return tableEntry(kEventIds, code);
}

std::string resultName(int code) {
    return tableEntry(kResults, code);
}

std::string osTypeName(int code) {
    return code == 1 ? "iOS" : code == 0 ? "Android" : "";
}

}  // namespace orlis
