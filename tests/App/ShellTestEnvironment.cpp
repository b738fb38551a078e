/*
 * Gives the shell's tests a temporary home, a local devserver and an encrypted configuration that
 * names that server for each service. A global googletest environment builds all this once before
 * the first test and takes it down after the last. The accessors at the end hand out the shared
 * server and home, so they are valid only between those two moments.
 */
#include "tests/App/ShellTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/QVSettings.h"
#include "App/GlobalSingleton.h"
#include "Scenes/ScenesRegistration.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stream/StreamRegistration.h"
#include "tests/support/TestSupport.h"

namespace shell_test {

namespace {

// Must spell the same 16 bytes that shellConfig encrypts with, since the app gets the key from the
// settings in this form.
constexpr const char* kShellTestKeyHex = "0f0e0d0c0b0a09080706050403020100";

std::unique_ptr<testing_support::TempHome> gShellHome;
std::unique_ptr<DevServer> gShellServer;

std::string shellConfig(const std::string& host) {
    nlohmann::json hosts = nlohmann::json::object();
    // All ten service names lead to the one devserver, so whichever the app asks, the request
    // stays local.
    for (const char* key :
         {"search", "back", "rec", "feedback", "user", "audio", "play", "share", "stat", "security_play"}) {
        hosts[key] = host;
    }
    hosts["audio_socket_host"] = "127.0.0.1";
    hosts["audio_socket_port"] = "0";
    nlohmann::json plist = {
        {"common-params", {{"appv", "0.0.1"}}},
        {"hosts", hosts},
        {"player-params", {{"platid", 1}, {"nets_splatid", 2}, {"live_splatid", 3}, {"splatid", 4}}}};
    std::string xml;
    EXPECT_TRUE(PropertyListSerialization::dataWithPropertyList(plist, PropertyListFormat::XML, xml));
    std::string key;
    // Counts down from 15 to 0, which gives the raw bytes in the order of the hex text above.
    for (int i = 15; i >= 0; --i) {
        key.push_back(static_cast<char>(i));
    }
    return AESCipher::encrypt(xml, key).value();
}

class ShellEnvironment : public ::testing::Environment {
  public:
    // The order matters: the home exists before the defaults are reset, the server runs before its
    // address goes into the configuration, and the bundle folder is filled before it becomes the
    // main bundle.
    void SetUp() override {
        gShellHome = std::make_unique<testing_support::TempHome>();
        UserDefaults::resetStandardUserDefaults();
        RunLoop::main().bindToCurrentThread();
        gShellServer = std::make_unique<DevServer>();
        ASSERT_TRUE(gShellServer->start(0));
        auto bundleDir = gShellHome->path() / "bundle";
        std::filesystem::create_directories(bundleDir);
        testing_support::writeFile(bundleDir / "Config.dat", shellConfig(gShellServer->baseURL()));
        std::filesystem::copy_file(testing_support::sourceDir() / "App" / "Resources" / "menu.json",
                                   bundleDir / "menu.json");
        Bundle::setMainBundle(std::make_shared<Bundle>(bundleDir.string()));
        QVSettings::set(QVSettings::kConfigKey, std::string(kShellTestKeyHex));
        // The engines the app starts ask the devserver for the server time, so the first channel opens at
        // once; their scheduling and node services are a loopback port where nothing answers, so no request
        // leaves the machine.
        QVSettings::set(GlobalSingleton::kEngineTimeHostSetting,
                        "127.0.0.1:" + std::to_string(gShellServer->port()));
        QVSettings::set(GlobalSingleton::kEngineGslbHostSetting, "127.0.0.1:9");
        QVSettings::set(GlobalSingleton::kEngineSelectorHostSetting, "127.0.0.1:9");
        registerScenes();
        registerStream();
    }
    void TearDown() override {
        for (const char* setting :
             {GlobalSingleton::kEngineTimeHostSetting, GlobalSingleton::kEngineGslbHostSetting,
              GlobalSingleton::kEngineSelectorHostSetting}) {
            QVSettings::set(setting, std::nullopt);
        }
        gShellServer->stop();
        gShellServer.reset();
        // The bundle lies inside the temporary home, so it is let go before the home.
        Bundle::setMainBundle(nullptr);
        gShellHome.reset();
    }
};

// Runs while the program's globals are initialised, so the environment is registered before any
// test starts. Googletest takes ownership of it, which is why nothing here deletes it.
[[maybe_unused]] auto* const gShellEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

DevServer& server() {
    return *gShellServer;
}

const std::filesystem::path& home() {
    return gShellHome->path();
}

bool runUntil(const std::function<bool()>& done) {
    // Turns the main run loop, which SetUp bound to its own thread, so tests call this from that
    // same thread.
    return RunLoop::main().runUntil(done, 60);
}

}  // namespace shell_test
