#pragma once
// What the statistics host received: every GET at a devserver's root, its query taken apart into decoded
// pairs in the order sent (a key sent twice shows twice), and the keys every request carries anyway.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/API/TovikAPI.h"
#include "devserver/DevServer.h"
#include "platform/foundation/URLComponents.h"

namespace stat_test {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

inline QueryPairs queryPairs(const std::string& query) {
    QueryPairs pairs;
    auto components = URLComponents::componentsWithString("http://collector/?" + query);
    if (!components) {
        return pairs;
    }
    for (const auto& item : components->queryItems()) {
        pairs.emplace_back(item.name, item.value.value_or(""));
    }
    return pairs;
}

// Points the statistics host at `collector`; the host it replaced.
inline std::string pointStatHostAt(const DevServer& collector) {
    auto& hosts = TovikAPI::sharedInstance()._hosts;
    if (!hosts) {
        hosts.emplace();
    }
    auto saved = hosts->stat;
    hosts->stat = collector.baseURL();
    return saved;
}

inline std::vector<QueryPairs> collected(const DevServer& server) {
    std::vector<QueryPairs> records;
    for (const auto& request : server.requestsFor("/")) {
        if (request.method == "GET") {
            records.push_back(queryPairs(request.query));
        }
    }
    return records;
}

inline std::map<std::string, std::string> asMap(const QueryPairs& pairs) {
    return {pairs.begin(), pairs.end()};
}

inline std::vector<std::string> keysOf(const QueryPairs& pairs) {
    std::vector<std::string> keys;
    for (const auto& pair : pairs) {
        keys.push_back(pair.first);
    }
    return keys;
}

// The keys of the common parameters that have a value, which every request carries before its own.
inline std::set<std::string> commonKeys() {
    std::set<std::string> keys;
    for (const auto& [key, value] : TovikAPI::sharedInstance().refreshedParams()) {
        if (!value.empty()) {
            keys.insert(key);
        }
    }
    return keys;
}

// The keys a record of `fields` sent with `extra` must carry: the common ones, its fields and the extras.
inline std::multiset<std::string> expectedKeys(const std::vector<std::string>& fields,
                                               const std::vector<std::string>& extra = {}) {
    std::set<std::string> keys = commonKeys();
    keys.insert(fields.begin(), fields.end());
    keys.insert(extra.begin(), extra.end());
    return {keys.begin(), keys.end()};
}

inline std::multiset<std::string> sentKeys(const QueryPairs& pairs) {
    auto keys = keysOf(pairs);
    return {keys.begin(), keys.end()};
}

// The field lists of the seven record kinds, in declaration order.
inline const std::vector<std::string> kClickFields{
    "ver",    "type", "uid",  "acode", "extend", "cid",  "aid",      "vid",         "aeid",
    "pageid", "ref",  "seid", "area",  "bucket", "rank", "topic_id", "ranklist_id", "act_time"};
inline const std::vector<std::string> kExposureFields{
    "ver", "type", "uid",  "extend", "cid",  "aid",      "vid",         "aeid",    "pageid",
    "ref", "seid", "area", "bucket", "rank", "topic_id", "ranklist_id", "act_time"};
inline const std::vector<std::string> kPlayFields{
    "ver",    "type",     "uid",         "ac",    "timing",    "ut",        "peid",   "cid", "aid",
    "vid",    "live_id",  "vlen",        "retry", "play_type", "code_rate", "pageid", "ref", "player_version",
    "extend", "topic_id", "ranklist_id", "seid"};
inline const std::vector<std::string> kQueryFields{"ver", "type",   "uid", "seid", "sa",
                                                   "pos", "extend", "kw",  "pn",   "input"};
inline const std::vector<std::string> kEnvirFields{"ver", "type", "uid", "ilu", "reso", "br", "inu"};
inline const std::vector<std::string> kErrorFields{
    "ver",  "type", "uid",           "errType",  "errcode",     "nt",      "aid",   "vid",  "cid",
    "reso", "br",   "errorProperty", "topic_id", "ranklist_id", "live_id", "ctime", "seid", "peid"};

}  // namespace stat_test
