#include "Scenes/Stat/QVStatRecords.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/TovikAPI.h"

namespace {

constexpr const char* kStatRecordVersion = "1.0";
constexpr const char* kStatPlaceholder = "-";

bool statUserLoggedIn() {
    auto user = TovikAPI::storedUser();
    return user && user->token;
}

// Every record starts here, so the process's constants are taken at its first record, whatever its kind.
std::string statRecordVersion() {
    QVStatRecordConstants::shared();
    return kStatRecordVersion;
}

double statMillisecondsNow() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

const QVStatRecordConstants& QVStatRecordConstants::shared() {
    static const QVStatRecordConstants constants = [] {
        QVStatRecordConstants made;
        made.deviceId = QVDeviceInfo::currentFacts().deviceIdentifier.value_or(kStatPlaceholder);
        made.screen = QVDeviceInfo::statResolution();
        made.userAtStart = statUserLoggedIn() ? "0" : "1";
        return made;
    }();
    return constants;
}

std::string statRecordUserId() {
    auto user = TovikAPI::storedUser();
    if (!user || !user->token || !user->userId) {
        return kStatPlaceholder;
    }
    return std::to_string(*user->userId);
}

std::string statRecordLoginFlag() {
    return statUserLoggedIn() ? "0" : "1";
}

std::string statEventTimeText(double milliseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", milliseconds);
    std::string written(text);
    if (written.find_first_of(".e") == std::string::npos) {
        written += ".0";
    }
    return written;
}

std::string statEventId() {
    return QVStatRecordConstants::shared().deviceId + "_" + statEventTimeText(statMillisecondsNow());
}

std::string statActionTime(Serializable::Date when) {
    auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    auto seconds = sinceEpoch / 1000;
    auto millis = sinceEpoch % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03d+0000", date, static_cast<int>(millis));
    return text;
}

Serializable::Fields QVStatPageClickItem::fields() const {
    auto all = QVStatPageExposureItem::fields();
    auto afterUser =
        std::find_if(all.begin(), all.end(), [](const auto& field) { return field.first == "uid"; });
    all.insert(afterUser == all.end() ? afterUser : afterUser + 1, {"acode", acode});
    return all;
}

QVStatRecommendItem::QVStatRecommendItem() {
    acode = "4";
}

QVStatPageExposureItem::QVStatPageExposureItem()
    : ver(statRecordVersion()),
      type("action"),
      uid(statRecordUserId()),
      extend(kStatPlaceholder),
      cid(kStatPlaceholder),
      aid(kStatPlaceholder),
      vid(kStatPlaceholder),
      aeid(statEventId()),
      pageid(kStatPlaceholder),
      ref(kStatPlaceholder),
      seid(kStatPlaceholder),
      area(kStatPlaceholder),
      bucket(kStatPlaceholder),
      rank(kStatPlaceholder),
      topic_id(kStatPlaceholder),
      ranklist_id(kStatPlaceholder),
      act_time(statActionTime(std::chrono::system_clock::now())) {}

Serializable::Fields QVStatPageExposureItem::fields() const {
    return {{"ver", ver},          {"type", type}, {"uid", uid},           {"extend", extend},
            {"cid", cid},          {"aid", aid},   {"vid", vid},           {"aeid", aeid},
            {"pageid", pageid},    {"ref", ref},   {"seid", seid},         {"area", area},
            {"bucket", bucket},    {"rank", rank}, {"topic_id", topic_id}, {"ranklist_id", ranklist_id},
            {"act_time", act_time}};
}

QVStatPlayItem::QVStatPlayItem()
    : ver(statRecordVersion()),
      type("play"),
      uid(statRecordUserId()),
      ac(kStatPlaceholder),
      timing(kStatPlaceholder),
      ut(kStatPlaceholder),
      peid(statEventId()),
      cid(kStatPlaceholder),
      aid(kStatPlaceholder),
      vid(kStatPlaceholder),
      live_id(kStatPlaceholder),
      vlen(kStatPlaceholder),
      retry(kStatPlaceholder),
      play_type(kStatPlaceholder),
      code_rate(kStatPlaceholder),
      pageid(kStatPlaceholder),
      ref(kStatPlaceholder),
      player_version(kStatPlaceholder),
      extend(kStatPlaceholder),
      topic_id(kStatPlaceholder),
      ranklist_id(kStatPlaceholder),
      seid(kStatPlaceholder) {}

Serializable::Fields QVStatPlayItem::fields() const {
    return {{"ver", ver},
            {"type", type},
            {"uid", uid},
            {"ac", ac},
            {"timing", timing},
            {"ut", ut},
            {"peid", peid},
            {"cid", cid},
            {"aid", aid},
            {"vid", vid},
            {"live_id", live_id},
            {"vlen", vlen},
            {"retry", retry},
            {"play_type", play_type},
            {"code_rate", code_rate},
            {"pageid", pageid},
            {"ref", ref},
            {"player_version", player_version},
            {"extend", extend},
            {"topic_id", topic_id},
            {"ranklist_id", ranklist_id},
            {"seid", seid}};
}

QVStatQueryItem::QVStatQueryItem()
    : ver(statRecordVersion()),
      type("search"),
      uid(statRecordUserId()),
      seid(kStatPlaceholder),
      sa(kStatPlaceholder),
      pos(kStatPlaceholder),
      extend(kStatPlaceholder),
      kw(kStatPlaceholder),
      pn(kStatPlaceholder),
      input(kStatPlaceholder) {}

Serializable::Fields QVStatQueryItem::fields() const {
    return {{"ver", ver}, {"type", type},     {"uid", uid}, {"seid", seid}, {"sa", sa},
            {"pos", pos}, {"extend", extend}, {"kw", kw},   {"pn", pn},     {"input", input}};
}

QVStatEnvirInfoItem::QVStatEnvirInfoItem()
    : ver(statRecordVersion()),
      type("env"),
      uid(statRecordUserId()),
      ilu(statRecordLoginFlag()),
      reso(QVStatRecordConstants::shared().screen),
      br(kStatPlaceholder),
      inu(QVStatRecordConstants::shared().userAtStart) {}

Serializable::Fields QVStatEnvirInfoItem::fields() const {
    return {{"ver", ver},   {"type", type}, {"uid", uid}, {"ilu", ilu},
            {"reso", reso}, {"br", br},     {"inu", inu}};
}

QVStatErrorItem::QVStatErrorItem()
    : ver(statRecordVersion()),
      type("play"),
      uid(statRecordUserId()),
      errType("pl"),
      errcode(kStatPlaceholder),
      nt("WiFi"),
      aid(kStatPlaceholder),
      vid(kStatPlaceholder),
      cid(kStatPlaceholder),
      reso(QVStatRecordConstants::shared().screen),
      br(kStatPlaceholder),
      errorProperty(kStatPlaceholder),
      topic_id(kStatPlaceholder),
      ranklist_id(kStatPlaceholder),
      live_id(kStatPlaceholder),
      ctime(kStatPlaceholder),
      seid(kStatPlaceholder),
      peid(statEventId()) {}

Serializable::Fields QVStatErrorItem::fields() const {
    return {{"ver", ver},
            {"type", type},
            {"uid", uid},
            {"errType", errType},
            {"errcode", errcode},
            {"nt", nt},
            {"aid", aid},
            {"vid", vid},
            {"cid", cid},
            {"reso", reso},
            {"br", br},
            {"errorProperty", errorProperty},
            {"topic_id", topic_id},
            {"ranklist_id", ranklist_id},
            {"live_id", live_id},
            {"ctime", ctime},
            {"seid", seid},
            {"peid", peid}};
}
