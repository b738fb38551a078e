#include "engine/front/entrance/StartupParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/support/TestSupport.h"

namespace {

using core::entrance::loadStartupParams;

json::Value load(const std::string& text, const std::string& configFile = "/nonexistent/vrn.config") {
    json::Value params(json::objectValue);
    std::string local;
    loadStartupParams(text, configFile, params, local);
    return params;
}

TEST(StartupParamsTest, MapsStartKeysToConfigurationKeys) {
    struct Case {
        const char* text;
        const char* key;
        const char* expected;  // nullptr: the key is absent
    };
    const Case cases[] = {
        {"Port=7000&LOG_TYPE=3", "log.type", "3"},
        {"data_dir=%2Fvar%2Fmobile", "core.data.directory", "/var/mobile"},
        {"app_channel=a+b", "core.envoriment.externalAppChannel", "a b"},
        {"proxy=x=y", "core.envoriment.globalProxyUrl", "x=y"},
        {"log_file=/tmp/a.log ", "log.file", "/tmp/a.log"},
        {"channel_max_count=4", "logic.channel.channelCapacity", "4"},
        {"auto_active=true", "core.entrance.hlsServer.autoActive", "true"},
        {"unknown_key=1", "unknown_key", nullptr},
        {"address=127.0.0.2", "core.envoriment.listenAddress", "127.0.0.2"},
        {"peer_address=127.0.0.3", "core.envoriment.peerListenAddress", "127.0.0.3"},
        {"time_host=127.0.0.1%3A8080", "logic.auth.timeHost", "127.0.0.1:8080"},
        {"download_save_wait=60000", "core.envoriment.downloadSaveWait", "60000"},
    };
    for (const auto& c : cases) {
        json::Value params = load(c.text);
        if (c.expected == nullptr) {
            EXPECT_FALSE(params.isMember(c.key)) << c.text;
        } else {
            EXPECT_EQ(params[c.key].asString(), c.expected) << c.text;
        }
    }
}

TEST(StartupParamsTest, ReadsThePortFromPortOrHttpPort) {
    struct Case {
        const char* text;
        int port;
    };
    const Case cases[] = {
        {"Port=7000&LOG_TYPE=3", 7000},
        {"port=&http_port=7001", 0},
        {"http_port=7001", 7001},
        {"log_type=3", 0},
    };
    for (const auto& c : cases) {
        json::Value params = load(c.text);
        ASSERT_EQ(params["core.entrance.hlsServer.port"].type(), json::intValue) << c.text;
        EXPECT_EQ(params["core.entrance.hlsServer.port"].asInt(), c.port) << c.text;
    }
}

TEST(StartupParamsTest, ConfigurationFileInTheDataFolderOverridesTheText) {
    testing_support::TempHome home(false);
    testing_support::writeFile(home.path() / "vrn.config", "port=6991&app_id=5\nport=1\n");
    json::Value params(json::objectValue);
    params["logic.channel.playedHistoryKey"] = json::Value("*");
    std::string local;
    loadStartupParams("port=7000&app_id=3&data_dir=" + home.path().string(), "", params, local);
    EXPECT_EQ(local, "port=6991&app_id=5");
    EXPECT_EQ(params["core.entrance.hlsServer.port"].asInt(), 6991);
    EXPECT_EQ(params["core.envoriment.externalAppId"].asString(), "5");
    EXPECT_EQ(params["logic.channel.playedHistoryKey"].asString(), "*");
}

TEST(StartupParamsTest, SharedStorageIsNotReadWithoutADataFolder) {
    json::Value params(json::objectValue);
    std::string local = "stale";
    loadStartupParams("port=7000", "", params, local);
    EXPECT_TRUE(local.empty());
    EXPECT_EQ(params["core.entrance.hlsServer.port"].asInt(), 7000);
}

TEST(StartupParamsTest, RedactionHidesTheUserPartOfAddresses) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"port=1&proxy=http://user:secret@10.0.0.1:3128", "port=1&proxy=http://***@10.0.0.1:3128"},
        {"proxy=http%3A%2F%2Fuser%3Asecret%40proxy%3A8080", "proxy=http://***@proxy:8080"},
        {"port=6990&data_dir=/tmp/x", "port=6990&data_dir=/tmp/x"},
        {"proxy=http://host/path@x", "proxy=http://host/path@x"},
        {"port=1&download_meta_secret=abc%26def&x=2", "port=1&download_meta_secret=***&x=2"},
        {"link_protect=1&link_secret=s3", "link_protect=1&link_secret=***"},
        {"kwal_session_key=0a1b&kwal_tenant_id=31&kwal_credential=dTpw",
         "kwal_session_key=***&kwal_tenant_id=31&kwal_credential=***"},
        {"signature_suffix=abc&stream_key=k&stream_keys=7:s",
         "signature_suffix=***&stream_key=***&stream_keys=***"},
        // Only the names themselves are secrets, not names that begin with them.
        {"link_secrets=1", "link_secrets=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::entrance::redactStartupText(c.text), c.expected) << c.text;
}

// Every secret start value, by its name and the configuration key it is taken as.
const std::pair<const char*, const char*> kSecrets[] = {
    {"download_meta_secret", "core.envoriment.downloadMetaSecret"},
    {"link_secret", "logic.auth.linkSecret"},
    {"kwal_session_key", "logic.gslb.kwalSessionKey"},
    {"kwal_credential", "logic.gslb.kwalCredential"},
    {"signature_suffix", "logic.channel.signatureSuffix"},
    {"stream_key", "logic.channel.streamDefaultKey"},
    {"stream_keys", "logic.channel.streamKeys"},
};

// The spellings of a name that the start text's reader takes for it: any case, blanks around it.
std::vector<std::string> spellingsOf(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    std::string capital = name;
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    return {name, upper, capital, " " + name, name + " ", "\t" + name + " "};
}

TEST(StartupParamsTest, RedactionHidesEverySpellingOfASecretTheReaderTakes) {
    for (const auto& [name, key] : kSecrets) {
        for (const std::string& spelling : spellingsOf(name)) {
            const std::string text = "port=1&" + spelling + "=hush%2Dhush&app_id=3";
            SCOPED_TRACE(text);
            // The reader takes the spelling for the secret ...
            EXPECT_EQ(load(text)[key].asString(), "hush-hush");
            // ... and the log line shows the name as it was written, but not the value.
            EXPECT_EQ(core::entrance::redactStartupText(text), "port=1&" + spelling + "=***&app_id=3");
        }
    }
}

}  // namespace
