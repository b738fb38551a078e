#include "devserver/StreamRoutes.h"

#include "devserver/FixtureFile.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>

namespace {

// A flat string member of a small JSON object, enough for the secrets fixture.
std::string jsonText(const std::string& json, const std::string& key) {
    std::smatch match;
    std::regex pattern("\"" + key + "\"\\s*:\\s*\"([^\"]*)\"");
    return std::regex_search(json, match, pattern) ? match[1].str() : std::string();
}

std::string base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// "{{base64:TEXT}}" in a fixture stands for TEXT in base64, as some services send their addresses.
void encodeBase64Marks(std::string& text) {
    static const std::string open = "{{base64:";
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        auto end = text.find("}}", at + open.size());
        if (end == std::string::npos) {
            return;
        }
        auto encoded = base64(text.substr(at + open.size(), end - at - open.size()));
        text.replace(at, end + 2 - at, encoded);
        at += encoded.size();
    }
}

std::string encipher(const std::string& plain, const std::string& key) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    std::string out(plain.size() + 32, '\0');
    int written = 0;
    int tail = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &tail);
    out.resize(static_cast<std::size_t>(written + tail));
    return base64(out);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool servePlayAddress(const std::filesystem::path& dir, const httplib::Request& req, httplib::Response& res,
                      std::string& body, std::string& contentType) {
    auto secrets = readFixtureFile(dir / "secrets.json").value_or("");
    auto param = [&req](const char* name) { return req.has_param(name) ? req.get_param_value(name) : ""; };
    std::string gvid = param("gvid");
    bool legacy = req.has_param("src");
    std::string key = jsonText(secrets, legacy ? "legacyKey" : "replyKey");
    std::string kind = legacy                       ? "legacy"
                       : req.has_param("format")    ? "other"
                       : req.has_param("unique_id") ? "nets"
                                                    : "orvu";
    if (!legacy && param("key") != md5Hex(gvid + jsonText(secrets, "salt") + param("platid"))) {
        res.status = 403;
        body = "{\"status\":\"403\"}";
        return true;
    }
    // Video ids of the fixtures are letters, digits, "_" and "-" only, so they cannot leave the folder.
    // The Nth answer for an id may have a fixture of its own ("KIND-GVID.N.json"), as addresses change
    // from one answer to the next.
    std::optional<std::string> fixture;
    if (std::regex_match(gvid, std::regex("[A-Za-z0-9_-]+"))) {
        std::size_t answer = 0;
        {
            static std::mutex mutex;
            static std::map<std::string, std::size_t> answers;
            std::lock_guard<std::mutex> lock(mutex);
            answer = ++answers[kind + "-" + gvid];
        }
        fixture = readFixtureFile(dir / (kind + "-" + gvid + "." + std::to_string(answer) + ".json"));
        if (!fixture) {
            fixture = readFixtureFile(dir / (kind + "-" + gvid + ".json"));
        }
    }
    if (!fixture) {
        fixture = readFixtureFile(dir / (kind + ".json"));
    }
    if (!fixture || key.size() != 16) {
        res.status = 404;
        body = "{\"status\":\"404\"}";
        return true;
    }
    replaceAll(*fixture, "{{host}}", "http://" + req.get_header_value("Host"));
    encodeBase64Marks(*fixture);
    body = encipher(*fixture, key);
    contentType = "text/plain; charset=utf-8";
    return true;
}

}  // namespace

bool serveStreamRoute(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                      httplib::Response& res, std::string& body, std::string& contentType) {
    if (req.path == "/tovik/geturl") {
        return servePlayAddress(fixturesDir / "geturl", req, res, body, contentType);
    }
    static const std::regex page("^/dev/page/([A-Za-z0-9_-]+)$");
    std::smatch match;
    if (std::regex_match(req.path, match, page)) {
        if (auto fixture = readFixtureFile(fixturesDir / "pages" / (match[1].str() + ".html"))) {
            replaceAll(*fixture, "{{host}}", "http://" + req.get_header_value("Host"));
            body = std::move(*fixture);
            contentType = "text/html; charset=utf-8";
        } else {
            res.status = 404;
            body = "{\"status\":\"404\"}";
        }
        return true;
    }
    return false;
}
