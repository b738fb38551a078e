#include "devserver/UserRoutes.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>

#include "devserver/FixtureFile.h"

namespace {

constexpr std::size_t kMaxUploadBytes = 2 * 1024 * 1024;

std::string param(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string randomDigits(int count) {
    std::random_device device;
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + device() % 10);
    }
    return digits;
}

std::string answer(const std::string& code, const std::string& msg) {
    return nlohmann::json{{"code", code}, {"cost", 1}, {"msg", msg}}.dump();
}

}  // namespace

struct UserRoutes::State {
    struct Code {
        std::string code;
        bool expired = false;
    };
    std::map<std::string, Code> codes;
    // token -> profile as the service holds it
    std::map<std::string, nlohmann::json> users;
    // The accounts that logged in before: "<type>:<phone or open id>".
    std::set<std::string> accounts;
    int nextUid = 1000;
    // uid -> the play history the service holds for that user, by album id (or video id for a single
    // record sent one by one); batch rows of single videos carry neither and are only counted.
    std::map<std::string, std::map<std::string, nlohmann::json>> history;
    std::map<std::string, int> singleRows;
    // How many of the next batches are refused (code 9), as a service that cannot take them now.
    int refusedBatches = 0;

    // The uid of the user logged in with `token`; none for an empty or unknown token.
    std::optional<std::string> userOf(const std::string& token) const {
        auto found = users.find(token);
        if (token.empty() || found == users.end()) {
            return std::nullopt;
        }
        auto uid = found->second.value("uid", nlohmann::json());
        return uid.is_number_integer() ? std::to_string(uid.get<long long>())
               : uid.is_string()       ? uid.get<std::string>()
                                       : std::string();
    }
};

UserRoutes::UserRoutes(std::filesystem::path fixturesDir)
    : fixturesDir_(std::move(fixturesDir)), state_(std::make_unique<State>()) {}

UserRoutes::~UserRoutes() = default;

std::optional<std::string> UserRoutes::userOf(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->userOf(token);
}

bool UserRoutes::reply(const httplib::Request& req, int& status, std::string& body) {
    const auto& path = req.path;
    static const char* kPaths[] = {"/tovik/smcode",         "/tovik/login",
                                   "/tovik/logout",         "/tovik/modifyuser",
                                   "/tovik/fileupload",     "/sns/oauth2/access_token",
                                   "/sns/userinfo",         "/dev/sms/code",
                                   "/dev/sms/expire",       "/dev/user",
                                   "/2/users/show.json",    "/tovik/batchplayrecord",
                                   "/tovik/syncplayrecord", "/dev/history",
                                   "/dev/history/refuse",   "/dev/session"};
    bool ours = false;
    for (const char* known : kPaths) {
        ours = ours || path == known;
    }
    if (!ours) {
        return false;
    }
    auto secretsText = readFixtureFile(fixturesDir_ / "user" / "secrets.json");
    auto secrets = nlohmann::json::parse(secretsText.value_or("{}"), nullptr, false);
    auto secret = [&](const char* key) {
        return secrets.is_object() ? secrets.value(key, "") : std::string();
    };
    status = 200;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& state = *state_;
    auto phone = param(req, "phone_number");

    if (path == "/tovik/smcode") {
        if (phone.empty()) {
            body = answer("100001", "手机号不能为空");
            return true;
        }
        state.codes[phone] = {randomDigits(6), false};
        body = answer("0", "");
    } else if (path == "/dev/sms/code") {
        auto found = state.codes.find(phone);
        body = found == state.codes.end() ? "{}" : nlohmann::json{{"code", found->second.code}}.dump();
    } else if (path == "/dev/sms/expire") {
        auto found = state.codes.find(phone);
        if (found != state.codes.end()) {
            found->second.expired = true;
        }
        body = "{}";
    } else if (path == "/dev/user") {
        auto found = state.users.find(param(req, "token"));
        body = found == state.users.end() ? "{}" : found->second.dump();
    } else if (path == "/tovik/login") {
        auto type = param(req, "type");
        nlohmann::json profile;
        if (type == "0") {
            auto found = state.codes.find(phone);
            if (found == state.codes.end() || found->second.code != param(req, "sm_code")) {
                body = answer("100010", "验证码错误");
                return true;
            }
            if (found->second.expired) {
                body = answer("100011", "验证码已失效");
                return true;
            }
            state.codes.erase(found);
            // A phone account starts with the head picture of the famous person it was matched to.
            profile = {{"nick_name", "用户" + phone.substr(phone.size() > 4 ? phone.size() - 4 : 0)},
                       {"sex", 2},
                       {"img_url", "http://" + req.get_header_value("Host") + "/img/head/3.png"}};
        } else if (type == "1" || type == "2" || type == "3") {
            auto salt = secret("loginSalt");
            auto openid = param(req, "openid");
            if (openid.empty() || param(req, "signature") != md5Hex(salt + openid + salt)) {
                body = answer("100020", "签名错误");
                return true;
            }
            auto sex = param(req, "sex");
            profile = {{"nick_name", param(req, "user_name")},
                       {"sex", sex.empty() ? 2 : std::atoi(sex.c_str())},
                       {"img_url", param(req, "img_url")}};
        } else {
            body = answer("100002", "登录类型错误");
            return true;
        }
        auto token = "tk-" + randomDigits(16);
        profile["uid"] = state.nextUid++;
        profile["token"] = token;
        profile["age"] = "0";
        // 0 marks the first login of an account.
        bool first = state.accounts.insert(type + ":" + (type == "0" ? phone : param(req, "openid"))).second;
        profile["is_first"] = first ? 0 : 1;
        state.users[token] = profile;
        body = nlohmann::json{{"code", "0"}, {"cost", 1}, {"msg", ""}, {"data", profile}}.dump();
    } else if (path == "/dev/session") {
        // Test support: `token` becomes a session of user `uid`, as a login would make it.
        state.users[param(req, "token")] = {{"uid", param(req, "uid")}, {"token", param(req, "token")}};
        body = "{}";
    } else if (path == "/dev/history/refuse") {
        state.refusedBatches = std::atoi(param(req, "count").c_str());
        body = "{}";
    } else if (path == "/dev/history") {
        auto uid = state.userOf(param(req, "token"));
        auto rows = nlohmann::json::array();
        if (uid) {
            for (const auto& [key, row] : state.history[*uid]) {
                rows.push_back(row);
            }
        }
        body = nlohmann::json{{"rows", rows}, {"singles", uid ? state.singleRows[*uid] : 0}}.dump();
    } else if (path == "/tovik/batchplayrecord" || path == "/tovik/syncplayrecord") {
        bool batch = path == "/tovik/batchplayrecord";
        auto sent = batch ? nlohmann::json::parse(req.body, nullptr, false) : nlohmann::json();
        // The token travels in the body beside the records, or in the address.
        auto token = batch && sent.is_object() && sent.contains("token") && sent["token"].is_string()
                         ? sent["token"].get<std::string>()
                         : param(req, "token");
        auto uid = state.userOf(token);
        if (!uid) {
            body = nlohmann::json{{"code", "100005"}, {"cost", 1}, {"msg", "登录已失效"}}.dump();
            return true;
        }
        auto& held = state.history[*uid];
        if (batch && state.refusedBatches > 0) {
            --state.refusedBatches;
            body = nlohmann::json{{"code", "9"}, {"cost", 1}, {"msg", "稍后再试"}}.dump();
            return true;
        }
        if (!batch) {
            auto key = param(req, "aid").empty() ? param(req, "id") : param(req, "aid");
            held[key] = {{"aid", param(req, "aid")},
                         {"vid", param(req, "id")},
                         {"cid", param(req, "cid")},
                         {"playTime", param(req, "playtime")}};
            body = nlohmann::json{{"code", "0"}, {"cost", 3}, {"data", ""}}.dump();
            return true;
        }
        if (!sent.is_object() || !sent.contains("data") || !sent["data"].is_array()) {
            body = nlohmann::json{{"code", "100003"}, {"cost", 1}, {"msg", "参数错误"}}.dump();
            return true;
        }
        for (const auto& row : sent["data"]) {
            if (!row.is_object()) {
                continue;
            }
            auto aid = row.value("aid", nlohmann::json()).is_string() ? row["aid"].get<std::string>() : "";
            bool remove = row.value("action", nlohmann::json()) == 1;
            if (aid.empty()) {
                state.singleRows[*uid] += remove ? 0 : 1;
            } else if (remove) {
                held.erase(aid);
            } else {
                held[aid] = row;
            }
        }
        body = nlohmann::json{{"code", "0"}, {"cost", 3}, {"data", ""}}.dump();
    } else if (path == "/tovik/logout") {
        state.users.erase(param(req, "token"));
        body = nlohmann::json{{"code", "0"}, {"cost", 1}, {"data", nlohmann::json::object()}}.dump();
    } else if (path == "/tovik/modifyuser") {
        auto found = state.users.find(param(req, "token"));
        if (found == state.users.end()) {
            body = nlohmann::json{{"code", 100005}, {"msg", "登录已失效"}}.dump();
            return true;
        }
        for (const char* key : {"nick_name", "gender", "age", "img"}) {
            if (req.has_param(key)) {
                found->second[key] = req.get_param_value(key);
            }
        }
        body = nlohmann::json{{"code", 0}, {"cost", 1}, {"msg", ""}}.dump();
    } else if (path == "/tovik/fileupload") {
        if (req.method != "POST" || !req.has_file("upload")) {
            status = 400;
            body = nlohmann::json{{"state", 0}, {"msg", "no upload part"}}.dump();
            return true;
        }
        auto part = req.get_file_value("upload");
        if (part.content_type != "image/jpeg" || part.content.size() > kMaxUploadBytes ||
            part.content.rfind("\xFF\xD8", 0) != 0) {
            status = 400;
            body = nlohmann::json{{"state", 0}, {"msg", "not a JPEG picture"}}.dump();
            return true;
        }
        body = nlohmann::json{{"state", 1},
                              {"file", "http://" + req.get_header_value("Host") + "/dev/bytes/" +
                                           std::to_string(part.content.size())}}
                   .dump();
    } else if (path == "/sns/oauth2/access_token") {
        if (param(req, "appid") != secret("wechatAppId") || param(req, "secret") != secret("wechatSecret") ||
            param(req, "code") != secret("wechatAuthCode") ||
            param(req, "grant_type") != "authorization_code") {
            body = nlohmann::json{{"errcode", 40029}, {"errmsg", "invalid code"}}.dump();
            return true;
        }
        body = nlohmann::json{{"access_token", secret("wechatAccessToken")},
                              {"expires_in", 7200},
                              {"refresh_token", "wx-refresh"},
                              {"openid", secret("wechatOpenId")},
                              {"scope", "snsapi_userinfo"}}
                   .dump();
    } else if (path == "/2/users/show.json") {
        if (param(req, "access_token") != secret("weiboAccessToken") ||
            param(req, "uid") != secret("weiboUid")) {
            body = nlohmann::json{{"error", "invalid_access_token"}, {"error_code", 21332}}.dump();
            return true;
        }
        auto user = readFixtureFile(fixturesDir_ / "user" / "weibo-user.json").value_or("{}");
        fillHostPlaceholder(user, req.get_header_value("Host"));
        body = user;
    } else if (path == "/sns/userinfo") {
        if (param(req, "access_token") != secret("wechatAccessToken") ||
            param(req, "openid") != secret("wechatOpenId")) {
            body = nlohmann::json{{"errcode", 40003}, {"errmsg", "invalid openid"}}.dump();
            return true;
        }
        auto user = readFixtureFile(fixturesDir_ / "user" / "wechat-user.json").value_or("{}");
        fillHostPlaceholder(user, req.get_header_value("Host"));
        body = user;
    }
    return true;
}
