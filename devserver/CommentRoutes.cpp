/*
 * Answers the comment and audio requests by joining JSON fixtures on disk with the comments posted
 * while the process runs. A single entry point matches the path, reads the parameters and fills in
 * a status and a body, or returns false so the caller can try other routes. Listing, liking and
 * posting all build the video's merged lists afresh, so a comment just posted can be paged
 * through, liked or replied to at once. Posted comments are kept in memory only, guarded together
 * with the id counter by one mutex, which audio requests do not take.
 */
#include "devserver/CommentRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <regex>

#include "devserver/FixtureFile.h"
#include "devserver/VoiceSocketServer.h"

namespace {

// An absent parameter and an empty one read the same, so callers test for emptiness only.
std::string commentParam(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// The limit of 18 digits keeps std::stoll in range, so it cannot throw; empty text, "+5" or "12a"
// gives the fallback.
long long commentNumber(const std::string& text, long long fallback) {
    static const std::regex number("^-?[0-9]{1,18}$");
    return std::regex_match(text, number) ? std::stoll(text) : fallback;
}

// Empty text counts as blank too. The unsigned char matters: std::isspace is undefined for the
// negative values that UTF-8 bytes can have as plain char.
bool blankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string commentAnswer(const std::string& code, const std::string& msg) {
    return nlohmann::json{{"code", code}, {"cost", 2}, {"msg", msg}, {"data", nlohmann::json::object()}}
        .dump();
}

}  // namespace

// `voices` may be null: audio then comes from the fixtures alone and voice comments are refused.
CommentRoutes::CommentRoutes(std::filesystem::path fixturesDir, std::shared_ptr<VoiceStore> voices)
    : fixturesDir_(std::move(fixturesDir)), voices_(std::move(voices)) {}

// Reads posted_ without locking, so the caller must hold mutex_.
nlohmann::json CommentRoutes::videoComments(const std::string& vid, const std::string& hostHeader) {
    // Without dots or slashes the name cannot leave the comment folder. A vid that fails the match
    // only goes without a fixture; comments posted to it are still listed.
    static const std::regex safeName("^[A-Za-z0-9_-]{1,64}$");
    nlohmann::json lists = {{"hotComments", nlohmann::json::array()}, {"comments", nlohmann::json::array()}};
    if (std::regex_match(vid, safeName)) {
        if (auto text = readFixtureFile(fixturesDir_ / "comment" / (vid + ".json"))) {
            fillHostPlaceholder(*text, hostHeader);
            // Parsing with exceptions off turns malformed JSON into a value that is not an object,
            // which leaves both lists empty.
            auto fixture = nlohmann::json::parse(*text, nullptr, false);
            if (fixture.is_object()) {
                for (const char* key : {"hotComments", "comments"}) {
                    if (fixture.contains(key) && fixture[key].is_array()) {
                        lists[key] = fixture[key];
                    }
                }
            }
        }
    }
    auto& latest = lists["comments"];
    if (auto found = posted_.find(vid); found != posted_.end()) {
        // Newest first, in front of the fixture's.
        for (const auto& comment : found->second) {
            // Inserting at the front reverses the stored order: posts 900000 and 900001 come out
            // as 900001, 900000, then the fixture's.
            latest.insert(latest.begin(), comment);
        }
    }
    return lists;
}

// Searches both lists and one level of "layers" below each comment. An entry without an id reads
// as -1, so callers pass only ids of 0 or more.
bool CommentRoutes::knownComment(const nlohmann::json& lists, long long id) const {
    for (const char* key : {"hotComments", "comments"}) {
        for (const auto& comment : lists[key]) {
            if (comment.value("commentId", -1LL) == id) {
                return true;
            }
            for (const auto& floor : comment.value("layers", nlohmann::json::array())) {
                if (floor.value("commentId", -1LL) == id) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool CommentRoutes::audioReply(const std::string& id, int& status, std::string& body) const {
    static const std::regex safeName("^[A-Za-z0-9_.-]{1,64}$");
    std::optional<std::string> audio = voices_ ? voices_->find(id) : std::nullopt;
    // Dots are allowed in these names, hence the extra test for "..".
    if (!audio && std::regex_match(id, safeName) && id.find("..") == std::string::npos) {
        audio = readFixtureFile(fixturesDir_ / "comment" / "audio" / (id + ".amr"));
    }
    if (!audio) {
        status = 404;
        body = "{\"status\":\"404\"}";
        return true;
    }
    // A ResponseMessgae written field by field: resultCode 0, auidoId, audioFile.
    auto varint = [](std::uint64_t value) {
        // Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes AC 02.
        // The do-while gives zero its one byte.
        std::string out;
        do {
            auto byte = static_cast<unsigned char>(value & 0x7f);
            value >>= 7;
            out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
        } while (value);
        return out;
    };
    status = 200;
    // The explicit length 2 keeps the zero byte, at which a plain literal would end.
    body = std::string("\x08\x00", 2) + "\x12" + varint(id.size()) + id + "\x1a" + varint(audio->size()) +
           *audio;
    return true;
}

bool CommentRoutes::reply(const httplib::Request& req, int& status, std::string& body) {
    const auto& path = req.path;
    static const std::string audioPrefix = "/audio/get/";
    if (path.rfind(audioPrefix, 0) == 0) {
        return audioReply(path.substr(audioPrefix.size()), status, body);
    }
    if (path != "/tovik/getcomment" && path != "/tovik/addcomment" && path != "/tovik/like") {
        return false;
    }
    status = 200;
    // Held to the end, so that checking a comment, numbering it and storing it are one step for
    // concurrent requests.
    std::lock_guard<std::mutex> lock(mutex_);
    auto vid = commentParam(req, "vid");
    if (path == "/tovik/getcomment") {
        auto lists = videoComments(vid, req.get_header_value("Host"));
        const auto& latest = lists["comments"];
        std::size_t start = 0;
        bool first = commentParam(req, "hot") == "1";
        if (!first) {
            long long cursor = commentNumber(commentParam(req, "cursor"), 0);
            // An unknown cursor leaves start at the end and gives an empty page. With 25 comments
            // and the cursor at index 9, the page holds indexes 10 to 19.
            start = latest.size();
            for (std::size_t i = 0; i < latest.size(); ++i) {
                if (latest[i].value("commentId", -1LL) == cursor) {
                    start = i + 1;
                    break;
                }
            }
        }
        nlohmann::json page = nlohmann::json::array();
        for (std::size_t i = start; i < latest.size() && page.size() < kPageSize; ++i) {
            page.push_back(latest[i]);
        }
        nlohmann::json data = {{"comments", page}, {"total", latest.size()}};
        data["hotComments"] = first ? lists["hotComments"] : nlohmann::json::array();
        body = nlohmann::json{{"status", "200"}, {"data", data}}.dump();
        return true;
    }
    if (path == "/tovik/like") {
        auto lists = videoComments(vid, req.get_header_value("Host"));
        long long id = commentNumber(commentParam(req, "commentid"), -1);
        bool known = id >= 0 && knownComment(lists, id) && !commentParam(req, "touid").empty();
        body = nlohmann::json{{"code", known ? "0" : "100003"}}.dump();
        return true;
    }
    if (req.method != "POST") {
        status = 405;
        body = commentAnswer("100001", "只接受 POST");
        return true;
    }
    auto type = commentParam(req, "type");
    auto text = commentParam(req, "text");
    auto sound = commentParam(req, "soundUrl");
    // A missing or malformed value becomes -1 and is refused below, while 0 passes as a comment
    // that replies to nothing.
    long long toComment = commentNumber(commentParam(req, "toCommentId"), -1);
    if (vid.empty() || toComment < 0 || (type != "0" && type != "1")) {
        body = commentAnswer("100001", "参数错误");
        return true;
    }
    if (type == "0" && blankText(text)) {
        body = commentAnswer("100002", "评论内容不能为空");
        return true;
    }
    if (type == "1" && (sound.empty() || commentParam(req, "token").empty())) {
        body = commentAnswer("100002", "语音评论需要登录和音频");
        return true;
    }
    // A voice comment names an upload this devserver holds, so a client that posts a wrong id is told.
    if (type == "1" && (!voices_ || !voices_->find(sound))) {
        body = commentAnswer("100005", "语音不存在");
        return true;
    }
    if (text.find("违禁") != std::string::npos) {
        body = commentAnswer("900002", "内容不合法");
        return true;
    }
    auto lists = videoComments(vid, req.get_header_value("Host"));
    if (toComment != 0 && !knownComment(lists, toComment)) {
        body = commentAnswer("100004", "回复的评论不存在");
        return true;
    }
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    nlohmann::json comment = {{"commentId", nextId_++},           {"uid", 1000},    {"name", "devserver"},
                              {"type", type == "1" ? 1 : 0},      {"likeCount", 0}, {"commentTime", now},
                              {"layers", nlohmann::json::array()}};
    if (type == "1") {
        comment["soundUrl"] = sound;
        comment["soundSecond"] = commentNumber(commentParam(req, "soundSecond"), 0);
    } else {
        comment["text"] = text;
    }
    // Appended oldest first, the order videoComments relies on.
    posted_[vid].push_back(std::move(comment));
    body = commentAnswer("0", "");
    return true;
}
