/*
 * Answers the favourites endpoints with JSON built from per-user lists held in memory. A request
 * passes the path filter, has its token resolved to a user id through the callback, and only then
 * takes the lock under which the fixture is loaded once, the user's list is found or seeded, and
 * one branch per path reads or edits it. Edits last as long as the object does, since nothing is
 * written back to the fixture.
 */
#include "devserver/FavoriteRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/FixtureFile.h"

namespace {

// The largest page a list request may ask for.
constexpr long kMaxLimit = 200;

// Callers cannot tell a missing parameter from an empty one; both arrive as "" and are handled by
// their empty checks.
std::string favorParam(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// The whole text has to be a number: "", "12a" and a value too large for long all give the
// fallback, while "-5" parses, so callers limit the range themselves.
long favorNumber(const std::string& text, long fallback) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// With no data given the envelope still carries an empty object: favorCode("20001") gives
// {"code":"20001","cost":1,"data":{}}.
std::string favorCode(const std::string& code, nlohmann::json data = nlohmann::json::object()) {
    return nlohmann::json{{"code", code}, {"cost", 1}, {"data", std::move(data)}}.dump();
}

// The "type" of a request or a batch entry as text, whether it came as a number or as text.
std::string typeText(const nlohmann::json& value) {
    // An add stores the type as a number while a query brings it as text, so both 1 and "1" must
    // become "1" to compare equal. Other kinds of value, fractions included, become "".
    if (value.is_number_integer()) {
        return std::to_string(value.get<long long>());
    }
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

// Read and changed only with the owner's mutex held.
struct FavoriteRoutes::State {
    // user id -> favourites, newest first; each holds at least "id" and "content_type".
    std::map<std::string, std::vector<nlohmann::json>> lists;
    // Set at the first attempt to load the fixture, whether or not that attempt found anything.
    bool loaded = false;
    std::vector<nlohmann::json> seed;
    nlohmann::json catalogue = nlohmann::json::object();

    // A user seen for the first time gets a copy of the seed, so later edits stay with that user.
    // The seed must be loaded before the first call, or the user would keep an empty list. The
    // reference stays good when other users are added, because map nodes do not move.
    std::vector<nlohmann::json>& listOf(const std::string& uid) {
        auto found = lists.find(uid);
        if (found == lists.end()) {
            found = lists.emplace(uid, seed).first;
        }
        return found->second;
    }
};

FavoriteRoutes::FavoriteRoutes(std::filesystem::path fixturesDir, UserOfToken userOf)
    : fixturesDir_(std::move(fixturesDir)), userOf_(std::move(userOf)), state_(std::make_unique<State>()) {}

FavoriteRoutes::~FavoriteRoutes() = default;

bool FavoriteRoutes::reply(const httplib::Request& req, int& status, std::string& body) {
    const auto& path = req.path;
    static const char* kPaths[] = {"/tovik/checkcollection",  "/tovik/addcollection",
                                   "/tovik/removecollection", "/tovik/batchcollection",
                                   "/tovik/collectionlist",   "/tovik/collectionidlist"};
    // Paths match exactly; for any other path, status and body are left untouched.
    if (std::none_of(std::begin(kPaths), std::end(kPaths),
                     [&](const char* known) { return path == known; })) {
        return false;
    }
    // Refusals also go out with HTTP 200; the outcome is told by "code" in the body.
    status = 200;
    nlohmann::json batch;
    std::string token = favorParam(req, "token");
    if (path == "/tovik/batchcollection") {
        // Parsing without exceptions turns a malformed body into a discarded value, which is not
        // an object. The query's token is then kept, and the branch below answers "10001" if that
        // token is valid. A text token in the body wins over the query's.
        batch = nlohmann::json::parse(req.body, nullptr, false);
        if (batch.is_object() && batch.contains("token") && batch["token"].is_string()) {
            token = batch["token"].get<std::string>();
        }
    }
    // Asked before this service's own lock is taken, so the two services never wait on each other.
    auto uid = userOf_ ? userOf_(token) : std::nullopt;
    if (!uid) {
        body = nlohmann::json{{"code", "100005"}, {"cost", 1}, {"msg", "登录已失效"}}.dump();
        return true;
    }
    // Held until the return, because `list` and the iterators found in it point into the shared
    // state.
    std::lock_guard<std::mutex> lock(mutex_);
    auto& state = *state_;
    // Loading waits for the first request with a valid session. The flag is set before reading, so
    // a missing or malformed fixture is not tried again and leaves the seed and the catalogue
    // empty.
    if (!state.loaded) {
        state.loaded = true;
        auto fixture = nlohmann::json::parse(
            readFixtureFile(fixturesDir_ / "user" / "favorites.json").value_or("{}"), nullptr, false);
        if (fixture.is_object()) {
            if (auto seed = fixture.find("seed"); seed != fixture.end() && seed->is_array()) {
                state.seed.assign(seed->begin(), seed->end());
            }
            if (auto catalogue = fixture.find("catalogue");
                catalogue != fixture.end() && catalogue->is_object()) {
                state.catalogue = *catalogue;
            }
        }
    }

    auto& list = state.listOf(*uid);
    // A favourite is identified by id and type together, so one id may be held once under each of
    // two types. The lambda searches the list as it stands at the call, and its iterator is void
    // after an insert or erase.
    auto position = [&](const std::string& id, const std::string& type) {
        return std::find_if(list.begin(), list.end(), [&](const nlohmann::json& entry) {
            return entry.value("id", "") == id &&
                   typeText(entry.value("content_type", nlohmann::json())) == type;
        });
    };

    if (path == "/tovik/checkcollection") {
        bool held = position(favorParam(req, "id"), favorParam(req, "type")) != list.end();
        body = favorCode("0", {{"existing", held ? 0 : 1}});
    } else if (path == "/tovik/addcollection") {
        auto type = favorParam(req, "type");
        std::string id;
        // The type decides which parameter names the favourite: for type "1", aid=7 with vid=9
        // gives "7", and vid=9 alone gives "9".
        if (type == "1") {
            id = favorParam(req, "aid").empty() ? favorParam(req, "vid") : favorParam(req, "aid");
        } else if (type == "4") {
            id = favorParam(req, "tid");
        } else {
            id = favorParam(req, "vid");
        }
        // A type that is not a number falls back to 0 and so fails the same 1 to 6 range check.
        if (id.empty() || favorNumber(type, 0) < 1 || favorNumber(type, 0) > 6) {
            body = favorCode("10001");
            return true;
        }
        // Checked before the insert, so an add does not create a second entry for a pair already
        // held.
        if (position(id, type) != list.end()) {
            body = favorCode("20001");
            return true;
        }
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // Starts from a copy of the catalogue's entry, or an empty object for an unknown id. The
        // request's fields are written afterwards and so replace catalogue fields of the same
        // name.
        nlohmann::json entry = state.catalogue.value(id, nlohmann::json::object());
        entry["id"] = id;
        entry["content_type"] = favorNumber(type, 2);
        entry["gvid"] = favorParam(req, "vid");
        entry["create_time"] = std::to_string(now);
        // Without "cid" the catalogue's category stays; a "cid" that is not a number is stored as
        // 1.
        if (auto cid = favorParam(req, "cid"); !cid.empty()) {
            entry["category_id"] = favorNumber(cid, 1);
        }
        if (auto source = favorParam(req, "source"); !source.empty()) {
            entry["source"] = source;
        }
        // Inserting at the front keeps the list newest first, the order in which the list route
        // pages through it.
        list.insert(list.begin(), entry);
        body = favorCode("0", {{"id", id}, {"time", std::to_string(now)}});
    } else if (path == "/tovik/removecollection") {
        auto found = position(favorParam(req, "id"), favorParam(req, "type"));
        if (found == list.end()) {
            body = favorCode("00002");
        } else {
            list.erase(found);
            body = favorCode("0");
        }
    } else if (path == "/tovik/batchcollection") {
        if (!batch.is_object() || !batch.contains("data") || !batch["data"].is_array()) {
            body = favorCode("10001");
            return true;
        }
        // Counts what was really erased. Entries that are malformed or not held are passed over
        // without failing the batch: of three entries, one held, one not held and one lacking
        // "relatedId", the reply says removed 1 with code "0".
        long removed = 0;
        for (const auto& entry : batch["data"]) {
            if (!entry.is_object() || !entry.contains("relatedId") || !entry["relatedId"].is_string()) {
                continue;
            }
            // Searched afresh for each entry, since the previous erase invalidated older
            // iterators. A pair named twice is removed and counted once.
            auto found = position(entry["relatedId"].get<std::string>(),
                                  typeText(entry.value("type", nlohmann::json())));
            if (found != list.end()) {
                list.erase(found);
                ++removed;
            }
        }
        body =
            nlohmann::json{{"code", "0"}, {"cost", 1}, {"msg", ""}, {"data", {{"removed", removed}}}}.dump();
    } else if (path == "/tovik/collectionlist") {
        // A negative start becomes 0, and limit is 20 when absent and held to 0 through kMaxLimit.
        // With 45 favourites, start=40 and limit=20 return indexes 40 to 44; a start past the end
        // returns no items.
        long start = std::max(0L, favorNumber(favorParam(req, "start"), 0));
        long limit = std::clamp(favorNumber(favorParam(req, "limit"), 20), 0L, kMaxLimit);
        nlohmann::json items = nlohmann::json::array();
        for (long i = start; i < static_cast<long>(list.size()) && i < start + limit; ++i) {
            items.push_back(list[static_cast<std::size_t>(i)]);
        }
        // The count is that of the whole list, not of this page, so a client can tell whether more
        // remain.
        body = nlohmann::json{{"status", "200"}, {"data_count", list.size()}, {"items", items}}.dump();
        // The posters are the devserver's own pictures, at the address the app reached it by.
        fillHostPlaceholder(body, req.get_header_value("Host"));
    } else {
        // Only entries of type 1 are listed, whether the type is stored as a number or as text.
        nlohmann::json aids = nlohmann::json::array();
        for (const auto& entry : list) {
            if (typeText(entry.value("content_type", nlohmann::json())) == "1") {
                aids.push_back(entry.value("id", ""));
            }
        }
        body = nlohmann::json{{"status", "200"}, {"aids", aids}}.dump();
    }
    return true;
}
