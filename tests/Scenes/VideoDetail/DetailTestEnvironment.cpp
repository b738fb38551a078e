#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/API/QVHTTPClient.h"
#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "Scenes/VideoDetail/QVDetailsRequest.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKitDiagnostics.h"
#include "tests/support/TestSupport.h"

namespace detail_test {

namespace {

constexpr const char* kKeyHex = "0f0e0d0c0b0a09080706050403020100";

std::unique_ptr<testing_support::TempHome> gHome;
std::unique_ptr<DevServer> gServer;
std::shared_ptr<Bundle> gBundle;

const char* const kPictures[] = {
    "正在播放三角",
    "12-1 半屏播放页_剧集下载展开icon",
    "12-1 半屏播放页_剧集下载收起icon",
    "14-3 半屏播放剧集选集更多箭头",
    "14-3 半屏播放剧集选集关闭",
    "14-1 全屏播放综艺选集展开icon",
    "14-1 全屏播放综艺选集收起icon",
    "14-1 全屏播放综艺选集当前播放icon",
    "14-4 半屏播放页综艺选集半屏综艺当前播放",
    "6-2-1 顶部功能区半屏评论icon",
    "6-2-1 顶部功能区半屏评论点击icon",
    "6-2-1 顶部功能区半屏下载icon",
    "6-2-1 顶部功能区半屏下载点击icon",
    "6-2-1 顶部功能区半屏收藏 icon",
    "6-2-1 顶部功能区半屏收藏点击icon",
    "6-2-1 顶部功能区半屏收藏成功icon ",
    "6-2-1 顶部功能区半屏分享icon",
    "6-2-1 顶部功能区半屏分享点击icon ",
    "6-3 半屏互动操作条下载至灰",
    "13-9-4 半屏数据获取异常半屏数据获取异常",
    "15-18直播通用模块直播_推荐",
};

std::string keyBytes() {
    std::string key;
    for (int i = 15; i >= 0; --i) {
        key.push_back(static_cast<char>(i));
    }
    return key;
}

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        gHome = std::make_unique<testing_support::TempHome>();
        gServer = std::make_unique<DevServer>();
        ASSERT_TRUE(gServer->start(0));
        RunLoop::main().bindToCurrentThread();

        nlohmann::json hosts = nlohmann::json::object();
        for (const char* key :
             {"search", "back", "rec", "feedback", "user", "audio", "play", "share", "stat"}) {
            hosts[key] = gServer->baseURL();
        }
        nlohmann::json config = {
            {"common-params", {{"appv", "2.1.0"}, {"channel", "loopback"}, {"num", 12}}},
            {"hosts", hosts},
            {"player-params", {{"platid", 3}}},
        };
        std::string xml;
        ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(config, PropertyListFormat::XML, xml));
        auto dir = gHome->path() / "bundle";
        std::filesystem::create_directories(dir);
        testing_support::writeFile(dir / "Config.dat", AESCipher::encrypt(xml, keyBytes()).value());
        nlohmann::json manifest = nlohmann::json::object();
        for (const char* name : kPictures) {
            manifest[name] = {40, 40};
        }
        testing_support::writeFile(dir / "ImageManifest.json", manifest.dump());
        // The app's page-extraction rule and bridge, as its bundle ships them.
        for (const char* name : {"final_extract.js", "bridge_code.js"}) {
            std::filesystem::copy_file(testing_support::sourceDir() / "App" / "Resources" / name, dir / name);
        }
        gBundle = std::make_shared<Bundle>(dir.string());
        Bundle::setMainBundle(gBundle);
        QVSettings::set(QVSettings::kConfigKey, std::string(kKeyHex));
        // The engines the app starts ask the devserver for the server time, so the first channel opens at
        // once; their scheduling and node services are a loopback port where nothing answers, so no request
        // leaves the machine.
        QVSettings::set(GlobalSingleton::kEngineTimeHostSetting,
                        "127.0.0.1:" + std::to_string(gServer->port()));
        QVSettings::set(GlobalSingleton::kEngineGslbHostSetting, "127.0.0.1:9");
        QVSettings::set(GlobalSingleton::kEngineSelectorHostSetting, "127.0.0.1:9");
        // Loaded now, while the detail bundle is the main bundle.
        TovikAPI::sharedInstance();
    }
    void TearDown() override {
        for (const char* setting :
             {GlobalSingleton::kEngineTimeHostSetting, GlobalSingleton::kEngineGslbHostSetting,
              GlobalSingleton::kEngineSelectorHostSetting}) {
            QVSettings::set(setting, std::nullopt);
        }
        gServer->stop();
        gServer.reset();
        Bundle::setMainBundle(nullptr);
        gBundle.reset();
        gHome.reset();
    }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

DevServer& server() {
    return *gServer;
}

void answer(const std::string& path, const std::string& body) {
    DevServer::Override override;
    override.body = body;
    gServer->setOverride(path, override);
}

void useDetailBundle() {
    Bundle::setMainBundle(gBundle);
}

bool runMainLoopUntil(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, 60);
}

bool runMainLoopInSlicesUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        RunLoop::main().runFor(0.02);
    }
    return true;
}

void openSession(const std::string& token, std::int64_t uid) {
    bool done = false;
    QVHTTPClient::defaultClient().request(
        "GET", server().baseURL() + "/dev/session", {{"token", token}, {"uid", std::to_string(uid)}},
        QVHTTPClient::ParameterEncoding::URL, {}, 10,
        [&](const std::optional<std::string>&, auto, auto) { done = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return done; }));
}

void drainMainQueue() {
    RunLoop::main().runUntilIdle();
}

std::map<std::string, std::string> decodeQuery(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('&', start);
        auto pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto eq = pair.find('=');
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

QVDetailsItemsModelPtr makeAlbum(long episodes, std::int64_t categoryId, const std::set<long>& unloaded,
                                 const std::set<long>& failed) {
    auto album = std::make_shared<QVDetailsItemsModel>();
    album->id = "album";
    album->categoryId = categoryId;
    album->videoNum = episodes;
    long pageSize = categoryId == 1 || categoryId == 3 ? 60 : 10;
    for (long n = 1; n <= episodes; ++n) {
        long page = (n - 1) / pageSize;
        auto episode = std::make_shared<QVDetailsItemsVideosModel>();
        if (failed.count(page)) {
            episode = QVDetailsItemsVideosModel::errorPlaceholder();
        } else if (!unloaded.count(page)) {
            episode->order = std::to_string(n);
            episode->gvid = "g" + std::to_string(n);
            episode->title = "第" + std::to_string(n) + "集";
        }
        album->videos.push_back(episode);
        if ((n - 1) % pageSize == 0) {
            album->pageTitles.push_back(std::to_string(n) + "-" +
                                        std::to_string(std::min(episodes, n + pageSize - 1)));
        }
    }
    return album;
}

QVDetailsItemsModelPtr loadAlbum(const std::map<std::string, nlohmann::json>& parameters) {
    auto request = std::make_shared<QVDetailsRequest>();
    request->dynamicParameters = parameters;
    QVDetailsItemsModelPtr album;
    bool done = false;
    request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        done = true;
        if (model.has_value()) {
            album = std::any_cast<QVDetailsItemsModelPtr>(model);
        }
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
    if (album) {
        while (static_cast<std::int64_t>(album->videos.size()) < album->videoNum) {
            album->videos.push_back(std::make_shared<QVDetailsItemsVideosModel>());
        }
    }
    return album;
}

bool showsPlayingMark(const QVEpisodeBaseButtonPtr& button) {
    auto image = button->backgroundImageForState(UIControlStateNormal);
    return image && image->name() == "正在播放三角";
}

DiagnosticsRecorder::DiagnosticsRecorder() {
    previous_ =
        UIKitDiagnostics::setHandler([this](const std::string& message) { reports.push_back(message); });
}

DiagnosticsRecorder::~DiagnosticsRecorder() {
    UIKitDiagnostics::setHandler(previous_);
}

}  // namespace detail_test
