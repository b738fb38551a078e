/*
 * Builds the world the comment tests share, once before the first test, and takes it down after
 * the last. A GoogleTest environment fills three globals with a temporary home, a running server
 * and a bundle. The order matters: the server's base URL goes into the configuration, which is
 * encrypted into the bundle's folder before that bundle becomes the main one and TovikAPI is first
 * asked for.
 */
#include "tests/Scenes/Comment/CommentTestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSupport.h"

namespace comment_test {

namespace {

constexpr const char* kCommentKeyHex = "0f0e0d0c0b0a09080706050403020100";
constexpr const char* kCommentPictures[] = {
    "13-10 半屏语音提示评论未发送", "13-10 半屏语音提示loading 1", "13-10 半屏语音提示loading 2",
    "13-10 半屏语音提示loading 3",  "13-10 半屏语音提示loading 4", "13-10 半屏语音提示loading 5",
    "13-10 半屏语音提示loading 6",  "13-10 半屏语音提示loading 7", "13-10 半屏语音提示loading 8",
    "13-10 半屏语音提示loading",    "15-9 半屏-评论评论已听",      "15-9 半屏-评论语音评论icon",
    "15-9 半屏-评论声音播放01",     "15-9 半屏-评论声音播放02",    "15-9 半屏-评论声音播放03",
    "15-9 半屏-评论展开箭头"};

// Null until SetUp has run and again after TearDown. They are pointers so that TearDown can end
// them in its own order.
std::unique_ptr<testing_support::TempHome> gCommentHome;
std::unique_ptr<DevServer> gCommentServer;
std::shared_ptr<Bundle> gCommentBundle;

class CommentEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        gCommentHome = std::make_unique<testing_support::TempHome>();
        gCommentServer = std::make_unique<DevServer>();
        // Port 0 lets the system pick a free port. If the start fails, ASSERT_TRUE leaves SetUp
        // here and the rest is not built.
        ASSERT_TRUE(gCommentServer->start(0));
        RunLoop::main().bindToCurrentThread();
        nlohmann::json hosts = nlohmann::json::object();
        // All hosts lead to the one server, so the tests tell requests apart by their path.
        for (const char* key :
             {"search", "back", "rec", "feedback", "user", "audio", "play", "share", "stat"}) {
            hosts[key] = gCommentServer->baseURL();
        }
        nlohmann::json config = {
            {"common-params", {{"appv", "2.1.0"}, {"channel", "loopback"}, {"blank", "   "}, {"num", " 7 "}}},
            {"hosts", hosts},
            {"player-params", {{"platid", 3}}},
        };
        std::string xml;
        ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(config, PropertyListFormat::XML, xml));
        auto dir = gCommentHome->path() / "bundle";
        std::filesystem::create_directories(dir);
        std::string key;
        // Sixteen bytes from 15 down to 0, the length of an AES-128 key. The last is a zero byte,
        // which std::string keeps because it does not end at zeros.
        for (int i = 15; i >= 0; --i) {
            key.push_back(static_cast<char>(i));
        }
        testing_support::writeFile(dir / "Config.dat", AESCipher::encrypt(xml, key).value());
        // The comment views' pictures, as named assets of the bundle.
        nlohmann::json manifest = nlohmann::json::object();
        for (const char* name : kCommentPictures) {
            manifest[name] = {15, 15};
        }
        testing_support::writeFile(dir / "ImageManifest.json", manifest.dump());
        gCommentBundle = std::make_shared<Bundle>(dir.string());
        Bundle::setMainBundle(gCommentBundle);
        QVSettings::set(QVSettings::kConfigKey, std::string(kCommentKeyHex));
        TovikAPI::sharedInstance();
    }
    void TearDown() override {
        gCommentServer->stop();
        gCommentServer.reset();
        // The main bundle is unset before the last reference held here is dropped.
        Bundle::setMainBundle(nullptr);
        gCommentBundle.reset();
        gCommentHome.reset();
    }
};

// The initializer registers the environment before main runs the tests. GoogleTest takes ownership
// of it, so nothing here deletes it.
[[maybe_unused]] auto* const gCommentEnvironment =
    ::testing::AddGlobalTestEnvironment(new CommentEnvironment);

}  // namespace

// Valid only between SetUp and TearDown; outside them the pointer is null.
DevServer& server() {
    return *gCommentServer;
}

bool runMainLoopUntil(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, 120);
}

// For example "a=1+2&b" gives a as "1 2" and b as an empty string. A repeated name keeps its last
// value, and a closing '&' adds no entry.
std::map<std::string, std::string> decodeForm(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('&', start);
        auto pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto eq = pair.find('=');
        // Plus signs become spaces before the percent decoding, so an encoded plus, %2B, stays a
        // plus. One character replaces another, so the position in eq still fits.
        for (auto& c : pair) {
            c = c == '+' ? ' ' : c;
        }
        // Without '=' eq is npos and the whole pair is the name. Text that cannot be decoded
        // becomes "<bad>", so a comparison in a test fails visibly.
        auto key = removingPercentEncoding(pair.substr(0, eq)).value_or("<bad>");
        out[key] =
            eq == std::string::npos ? "" : removingPercentEncoding(pair.substr(eq + 1)).value_or("<bad>");
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace comment_test
