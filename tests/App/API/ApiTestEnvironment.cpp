/*
 * Builds the sandbox home, the devserver and the main bundle before the first test and takes them
 * down after the last, through a gtest global environment that registers itself. The configuration
 * travels from testConfiguration(), which needs the running server's address, through
 * encipheredConfig() into the bundle's Config.dat, and its key goes into the settings. The
 * fixtures reach the same server through server(), which dereferences a global and so works only
 * between SetUp and TearDown.
 */
#include "tests/App/API/ApiTestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "App/API/QVSettings.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace api_test {

namespace {

std::unique_ptr<testing_support::TempHome> gHome;
std::unique_ptr<DevServer> gServer;

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        gHome = std::make_unique<testing_support::TempHome>();
        UserDefaults::resetStandardUserDefaults();
        gServer = std::make_unique<DevServer>();
        // Port 0 lets the system choose a free port, so baseURL() is read only after this call. A
        // failed start leaves SetUp here, before a configuration is written.
        ASSERT_TRUE(gServer->start(0));
        // The thread that runs the tests becomes the main loop's thread; runMainLoopUntil() later
        // runs the loop from there.
        RunLoop::main().bindToCurrentThread();

        auto bundleDir = gHome->path() / "bundle";
        std::filesystem::create_directories(bundleDir);
        testing_support::writeFile(bundleDir / "Config.dat",
                                   encipheredConfig(testConfiguration(gServer->baseURL()), testKey()));
        auto bundle = std::make_shared<Bundle>(bundleDir.string());
        bundle->setInfoDictionaryValue("CFBundleShortVersionString", "9.9.1");
        Bundle::setMainBundle(bundle);
        // Holds the same sixteen bytes as testKey(), which enciphered the file above, but spelled
        // as hex. The two must change together or Config.dat can't be deciphered.
        QVSettings::set(QVSettings::kConfigKey, std::string(kTestKeyHex));
    }
    void TearDown() override {
        // The server object exists even if its start failed, so stop() can be called either way.
        // The home goes last because the bundle directory lies inside it.
        gServer->stop();
        gServer.reset();
        Bundle::setMainBundle(nullptr);
        gHome.reset();
    }
};

// The initialiser runs before main(), early enough for gtest to call SetUp ahead of the first
// test. gtest takes ownership of the pointer and deletes it.
[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

std::string testKey() {
    // The explicit length matters: the first byte is zero, so building the string from the bare
    // literal would stop there and give an empty key.
    return std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
}

nlohmann::json testConfiguration(const std::string& host) {
    nlohmann::json hosts = nlohmann::json::object();
    // Every service gets the same address, so a test tells requests apart by path, not by host.
    for (const char* key :
         {"search", "back", "rec", "feedback", "user", "audio", "play", "share", "stat", "security_play"}) {
        hosts[key] = host;
    }
    hosts["audio_socket_host"] = "127.0.0.1";
    hosts["audio_socket_port"] = "+8080";
    return {
        {"common-params", {{"appv", "0.0.1"}, {"channel", "dev"}, {"num", 12}}},
        {"hosts", hosts},
        {"player-params", {{"platid", 3}, {"nets_splatid", "12"}, {"live_splatid", "1a"}, {"splatid", {1}}}},
    };
}

std::string encipheredConfig(const nlohmann::json& plist, const std::string& key) {
    std::string xml;
    // EXPECT instead of ASSERT, because a fatal assertion needs a function that returns void. A
    // failed encryption shows up on the next line, where value() throws.
    EXPECT_TRUE(PropertyListSerialization::dataWithPropertyList(plist, PropertyListFormat::XML, xml));
    return AESCipher::encrypt(xml, key).value();
}

DevServer& server() {
    return *gServer;
}

bool runMainLoopUntil(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, 60);
}

std::map<std::string, std::string> decodeForm(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    // `start` may equal the size: after a trailing '&', as in "a=1&", one last empty pair is still
    // read. Empty text skips the loop and gives an empty map.
    while (start <= text.size() && !text.empty()) {
        auto end = text.find('&', start);
        auto pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto eq = pair.find('=');
        // Only the first '=' splits, so "a=1=2" gives the value "1=2", and a pair without '=' is a
        // key with an empty value. Text that can't be decoded becomes "<bad>", so that a
        // comparison in a test fails visibly.
        auto key = removingPercentEncoding(pair.substr(0, eq)).value_or("<bad>");
        auto value =
            eq == std::string::npos ? "" : removingPercentEncoding(pair.substr(eq + 1)).value_or("<bad>");
        // A repeated key keeps its last value; a test that counts duplicates has to look at the
        // query items themselves.
        out[key] = value;
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace api_test
