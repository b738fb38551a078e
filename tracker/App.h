#pragma once
// The app record: one run of one app (name, run id, version, signed-in user, store, properties and the
// app actions since the last report). No lock: one thread at a time, the report included.

#include <cstdint>
#include <string>
#include <vector>

#include "tracker/Action.h"
#include "tracker/Version.h"

namespace orlis {

// The id the tracker reports for a user: a one-way digest of what the caller gives, so that a session
// token handed in as a user id never leaves the device. "" and "-" stay as they are.
std::string reportableUserId(const std::string& given);

struct App {
    bool userHolder = false;
    bool storeHolder = false;
    std::string id;
    std::string runId;
    Version version;
    std::string userId;
    int64_t timestamp = 0;
    std::string appstore;
    PropertyMap props;
    std::vector<Action> acts;

    // Name, a new run id, the time now.
    void initialise(const std::string& name);
    void setSignedUserId(const std::string& user);
    void setAppStore(int code);
    void setChannel(const std::string& channel);
    void setStartFrom(const std::string& from);
    void addProp(const std::string& key, const std::string& value);
    void addPropCode(int code, const std::string& value);
    void addStats(const std::string& key, const std::string& value);
    void addStatsCode(int code, const std::string& value);
    void run() { acts.emplace_back("run"); }
    void ready() { acts.emplace_back("ready"); }
    void deactive(const std::string& des = {});
    void exit(const std::string& des = {});
    void login(const std::string& user);
    void logout();
    std::string appVersion() const { return version.reportText(); }
};

}  // namespace orlis
