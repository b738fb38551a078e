/*
 * Fills in the app record: identity, user, store and properties go into its fields, while
 * lifecycle events append time-stamped actions. Both ways of setting a user go through the same
 * digest, so the record holds only the reported form of an id. Keys added here with emplace keep
 * their first value.
 */
#include "tracker/App.h"

#include <openssl/evp.h>

#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

std::string reportableUserId(const std::string& given) {
    if (given.empty() || given == "-") {
        return given;
    }
    // Part of every digest: changing this text would make each known user report as a new one.
    static const std::string salt = "palvue-tracker-user:";
    std::string input = salt + given;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string text = "u";
    // Half of the 32 SHA-256 bytes are used, two hex digits each (0xA7 gives "a7"), so a digested
    // id has 33 characters with its "u".
    for (unsigned int i = 0; i < 16 && i < size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

void App::initialise(const std::string& name) {
    id = name;
    runId = newIdentifier();
    userHolder = false;
    storeHolder = false;
    timestamp = nowMs();
}

void App::setSignedUserId(const std::string& user) {
    userId = reportableUserId(user);
    // Only an empty id counts as no user; "-" passes through unchanged and sets the flag.
    userHolder = !userId.empty();
}

void App::setAppStore(int code) {
    appstore = appStoreName(code);
    storeHolder = true;
}

void App::setChannel(const std::string& channel) {
    if (!channel.empty()) {
        props.emplace("channel", channel);
    }
}

void App::setStartFrom(const std::string& from) {
    if (!from.empty()) {
        props.emplace("startFrom", from);
    }
}

void App::addProp(const std::string& key, const std::string& value) {
    addRecordProp(props, key, value);
}

void App::addPropCode(int code, const std::string& value) {
    addRecordPropCode(props, code, value);
}

void App::addStats(const std::string& key, const std::string& value) {
    // A reserved key is still recorded, but under a marked name.
    props.emplace(isReservedKey(key) ? "ERR:stats_" + key : "stats_" + key, value);
}

void App::addStatsCode(int code, const std::string& value) {
    props.emplace("stats_" + propertyKeyName(code), value);
}

void App::deactive(const std::string& des) {
    acts.emplace_back("deactive");
    acts.back().des = des;
}

void App::exit(const std::string& des) {
    acts.emplace_back("exit");
    acts.back().des = des;
}

void App::login(const std::string& user) {
    std::string reported = reportableUserId(user);
    acts.emplace_back("login");
    acts.back().des = reported;
    userId = reported;
    userHolder = !reported.empty();
}

void App::logout() {
    acts.emplace_back("logout");
    // Taken before the clear below, so the action still names who logged out.
    acts.back().des = userId;
    userId.clear();
    userHolder = false;
}

}  // namespace orlis
