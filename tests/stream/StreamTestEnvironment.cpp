#include "tests/stream/StreamTestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "App/API/QVSettings.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "stream/QVLocalExtractParser.h"
#include "stream/QVStreamSecrets.h"
#include "tests/support/TestSupport.h"

namespace stream_test {

namespace {

constexpr const char* kConfigKeyHex = "0f0e0d0c0b0a09080706050403020100";

std::unique_ptr<testing_support::TempHome> gHome;
std::unique_ptr<DevServer> gServer;

std::string configKey() {
    return std::string("\x0f\x0e\x0d\x0c\x0b\x0a\x09\x08\x07\x06\x05\x04\x03\x02\x01\x00", 16);
}

std::string configResource(const std::string& host) {
    nlohmann::json hosts = nlohmann::json::object();
    for (const char* key :
         {"search", "back", "rec", "feedback", "user", "audio", "play", "share", "stat", "security_play"}) {
        hosts[key] = host;
    }
    nlohmann::json plist = {
        {"common-params", {{"appv", "2.1.0"}, {"imei", "device-imei"}, {"clientos", "ios"}}},
        {"hosts", hosts},
        {"player-params",
         {{"platid", kPlatid},
          {"splatid", kSplatid},
          {"nets_splatid", kNetsSplatid},
          {"live_splatid", kLiveSplatid}}},
    };
    std::string xml;
    EXPECT_TRUE(PropertyListSerialization::dataWithPropertyList(plist, PropertyListFormat::XML, xml));
    return AESCipher::encrypt(xml, configKey()).value();
}

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        gHome = std::make_unique<testing_support::TempHome>();
        UserDefaults::resetStandardUserDefaults();
        gServer = std::make_unique<DevServer>();
        ASSERT_TRUE(gServer->start(0));
        RunLoop::main().bindToCurrentThread();

        auto bundleDir = gHome->path() / "bundle";
        std::filesystem::create_directories(bundleDir);
        testing_support::writeFile(bundleDir / "Config.dat", configResource(gServer->baseURL()));
        // The app's page-extraction rule and bridge, as its bundle ships them.
        for (const char* name : {"final_extract.js", "bridge_code.js"}) {
            std::filesystem::copy_file(testing_support::sourceDir() / "App" / "Resources" / name,
                                       bundleDir / name);
        }
        Bundle::setMainBundle(std::make_shared<Bundle>(bundleDir.string()));
        QVSettings::set(QVSettings::kConfigKey, std::string(kConfigKeyHex));
        // The answer's time-out also covers starting the page process, slow on a loaded machine.
        QVSettings::set(QVLocalExtractParser::kScriptTimeoutSetting, std::string("5"));
        QVSettings::set(QVLocalExtractParser::kResponseTimeoutSetting, std::string("15"));
        resetSettings();
    }
    void TearDown() override {
        gServer->stop();
        gServer.reset();
        Bundle::setMainBundle(nullptr);
        gHome.reset();
    }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

void resetSettings() {
    QVSettings::set(qv_stream_secrets::kSignSalt, std::string(kSalt));
    QVSettings::set(qv_stream_secrets::kReplyKey, std::string(kReplyKey));
    QVSettings::set(qv_stream_secrets::kLegacyReplyKey, std::string(kLegacyKey));
    Reachability::setNetworkStatus(ReachableViaWiFi);
}

DevServer::Override statusOverride(int status) {
    DevServer::Override replyOverride;
    replyOverride.status = status;
    return replyOverride;
}

DevServer::Override bodyOverride(const std::string& body) {
    DevServer::Override replyOverride;
    replyOverride.body = body;
    return replyOverride;
}

DevServer::Override delayOverride(double seconds) {
    DevServer::Override replyOverride;
    replyOverride.delaySeconds = seconds;
    return replyOverride;
}

DevServer& server() {
    return *gServer;
}

bool runMainLoopUntil(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, 60);
}

std::map<std::string, std::string> decodeQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (!query.empty() && start <= query.size()) {
        auto end = query.find('&', start);
        auto pair = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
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

}  // namespace stream_test
