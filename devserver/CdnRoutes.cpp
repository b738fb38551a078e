#include "devserver/CdnRoutes.h"

#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>

#include "devserver/FixtureFile.h"

namespace {

std::mutex& cdnMutex() {
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& cdnFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::string& challengeSecret() {
    static std::string secret;
    return secret;
}

// Challenges given and not yet answered, oldest first.
std::deque<std::string>& openChallenges() {
    static std::deque<std::string> challenges;
    return challenges;
}

// Enough for every request a test or a few players have in flight; older ones are forgotten.
constexpr size_t kMaxOpenChallenges = 1024;

constexpr const char* kChallengePrefix = "\"palvue-cdn-";

std::string currentChallengeSecret() {
    std::lock_guard<std::mutex> lock(cdnMutex());
    return challengeSecret();
}

// Standard Base64 with padding; empty for text that is not Base64.
std::string base64Decoded(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) {
        return std::string();
    }
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            if (i + 2 < text.size()) {
                return std::string();
            }
            break;
        }
        const size_t value = alphabet.find(text[i]);
        if (value == std::string::npos) {
            return std::string();
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

// Whether the "Authorization" value is an answer made with the secret to a challenge of the CDN's form,
// and that challenge.
bool answeredChallenge(const std::string& authorization, const std::string& secret, std::string& challenge) {
    if (authorization.rfind("Basic ", 0) != 0) {
        return false;
    }
    const std::string answer = base64Decoded(authorization.substr(6));
    const size_t colon = answer.find(':');
    const size_t dash = answer.rfind('-');
    if (colon == std::string::npos || dash == std::string::npos || dash < colon) {
        return false;
    }
    const std::string digest = answer.substr(0, colon);
    challenge = answer.substr(colon + 1, dash - colon - 1);
    const std::string number = answer.substr(dash + 1);
    if (challenge.rfind(kChallengePrefix, 0) != 0 || challenge.back() != '"' || number.empty() ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    return digest == md5Hex(challenge + "|" + number + "|" + secret);
}

std::filesystem::path currentCdnFolder() {
    std::lock_guard<std::mutex> lock(cdnMutex());
    return cdnFolder();
}

// The folder's playlist with every segment line made an absolute address under `media` on this server.
std::string absolutePlaylist(const std::string& playlist, const std::string& origin,
                             const std::string& media = "/cdn/media/") {
    std::istringstream lines(playlist);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        bool uri = !line.empty() && line[0] != '#' && line.find("://") == std::string::npos;
        out += (uri ? origin + media + line : line) + "\n";
    }
    return out;
}

// Whether a segment request carries the engine's signature as the play service checks it: "vrn" 1022, a
// "vrnkey" that is the MD5 of the "vrnid", "splatid", "vrn" and "vrntm" values (each followed by a comma)
// and the shared suffix, and a "vrntm" (the signing time plus 300 s) that has not passed.
bool signedByEngine(const httplib::Request& req) {
    if (req.get_param_value("vrn") != "1022" || !req.has_param("vrnkey")) {
        return false;
    }
    std::string text;
    for (const char* key : {"vrnid", "splatid", "vrn", "vrntm"}) {
        text += req.get_param_value(key) + ",";
    }
    if (req.get_param_value("vrnkey") != md5Hex(text + kEngineSignatureSuffix)) {
        return false;
    }
    const std::string expiry = req.get_param_value("vrntm");
    char* end = nullptr;
    const long long until = std::strtoll(expiry.c_str(), &end, 10);
    return !expiry.empty() && *end == '\0' && until >= static_cast<long long>(std::time(nullptr));
}

// An outside site's server: the media's playlist and segments, no signature asked.
bool serveSiteRoute(const httplib::Request& req, std::string& body, std::string& contentType) {
    auto folder = currentCdnFolder();
    if (folder.empty()) {
        return false;
    }
    static const std::regex file("^/site/media/([A-Za-z0-9_-][A-Za-z0-9_.-]*)$");
    std::smatch match;
    if (std::regex_match(req.path, match, file)) {
        auto data = readFixtureFile(folder / match[1].str());
        if (!data) {
            return false;
        }
        body = std::move(*data);
        contentType = match[1].str().ends_with(".m3u8") ? "application/x-mpegURL" : "video/MP2T";
        return true;
    }
    if (!req.path.ends_with(".m3u8")) {
        return false;
    }
    auto playlist = readFixtureFile(folder / "index.m3u8");
    if (!playlist) {
        return false;
    }
    body = absolutePlaylist(*playlist, "http://" + req.get_header_value("Host"), "/site/media/");
    contentType = "application/x-mpegURL";
    return true;
}

}  // namespace

void setCdnChallengeSecret(const std::string& secret) {
    std::lock_guard<std::mutex> lock(cdnMutex());
    challengeSecret() = secret;
}

bool answersCdnChallenge(const std::string& authorization, const std::string& secret) {
    std::string challenge;
    return answeredChallenge(authorization, secret, challenge);
}

std::string newCdnChallenge() {
    static std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::lock_guard<std::mutex> lock(cdnMutex());
    std::string challenge = kChallengePrefix;
    for (int i = 0; i < 4; ++i) {
        const uint32_t bits = device();
        for (int shift = 28; shift >= 0; shift -= 4)
            challenge += kHex[(bits >> shift) & 0xf];
    }
    challenge += '"';
    auto& open = openChallenges();
    open.push_back(challenge);
    if (open.size() > kMaxOpenChallenges)
        open.pop_front();
    return challenge;
}

bool takeCdnChallengeAnswer(const std::string& authorization, const std::string& secret) {
    std::string challenge;
    if (!answeredChallenge(authorization, secret, challenge))
        return false;
    std::lock_guard<std::mutex> lock(cdnMutex());
    auto& open = openChallenges();
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (*it == challenge) {
            open.erase(it);
            return true;
        }
    }
    return false;
}

void setCdnMediaFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(cdnMutex());
    cdnFolder() = folder;
}

bool serveCdnRoute(const httplib::Request& req, httplib::Response& res, std::string& body,
                   std::string& contentType) {
    if (req.path.rfind("/site/", 0) == 0) {
        return serveSiteRoute(req, body, contentType);
    }
    if (req.path.rfind("/cdn/", 0) != 0) {
        return false;
    }
    auto folder = currentCdnFolder();
    if (folder.empty()) {
        return false;
    }
    // Segment names are letters, digits, "_", "-" and "." only, so they cannot leave the folder.
    static const std::regex file("^/cdn/media/([A-Za-z0-9_-][A-Za-z0-9_.-]*)$");
    std::smatch match;
    // The maker's addresses get their parameters appended as they are, so an address without a query ends
    // its path with them ("main.m3u8&p1=0..."); the CDN reads the path up to them.
    std::string path = req.path.substr(0, req.path.find('&'));
    std::string host = "http://" + req.get_header_value("Host");
    if (path.ends_with(".m3u8") && !req.path.ends_with(".m3u8") && req.get_param_value("format") == "1") {
        // The engine takes such an address for a scheduling request and asks where the playlist lies.
        bool expired = path.rfind("/cdn/expired/", 0) == 0;
        std::string playlist = host + (expired ? "/cdn/expired/index.m3u8" : "/cdn/media/index.m3u8");
        body = "{\"ercode\":0,\"errinfo\":\"\",\"forcegslb\":7200,\"location\":\"" + playlist +
               "\",\"nodelist\":[{\"name\":\"PRIMARY\",\"location\":\"" + playlist + "\"}]}";
        contentType = "application/json";
        return true;
    }
    if (path.ends_with(".m3u8") && path.rfind("/cdn/expired/", 0) == 0) {
        // An address that has expired: its playlist lists nothing any more.
        body = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-ENDLIST\n";
        contentType = "application/x-mpegURL";
        return true;
    }
    if (path.ends_with(".m3u8")) {
        auto playlist = readFixtureFile(folder / "index.m3u8");
        if (!playlist) {
            return false;
        }
        body = absolutePlaylist(*playlist, host);
        contentType = "application/x-mpegURL";
        return true;
    }
    if (std::regex_match(path, match, file)) {
        if (!signedByEngine(req)) {
            res.status = 403;
            body = "403 - Request not signed";
            contentType = "text/plain";
            return true;
        }
        const std::string secret = currentChallengeSecret();
        if (!secret.empty() && !takeCdnChallengeAnswer(req.get_header_value("Authorization"), secret)) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=" + newCdnChallenge());
            body = "401 - Challenge not answered";
            contentType = "text/plain";
            return true;
        }
        auto data = readFixtureFile(folder / match[1].str());
        if (!data) {
            return false;
        }
        body = std::move(*data);
        contentType = "video/MP2T";
        return true;
    }
    return false;
}
