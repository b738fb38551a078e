/*
 * Checks how an enciphered property-list resource, a key and a bundle info dictionary become
 * hosts, player ids and request parameters. Most tests build a private instance through loaded(),
 * so the constructor has to decipher and parse what the helper enciphered; two use the shared
 * instance, which takes its settings from the main bundle. A resource that can't be read ends in
 * configurationError(), while a readable one with unusable sections just leaves those sections
 * unset. Network status, radio, city and machine name are process-wide, so tests that change them
 * set them back before they end.
 */
#include "App/API/TovikAPI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "App/API/QVDeviceInfo.h"
#include "App/API/QVLocationManager.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UTF8.h"
#include "platform/net/DeviceInfo.h"
#include "platform/net/Reachability.h"
#include "platform/net/TelephonyNetworkInfo.h"
#include "platform/uikit/UIScreen.h"
#include "tests/App/API/ApiTestEnvironment.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

// Info dictionary handed to the instances built here; "appv" is expected to be its "2.3".
const nlohmann::json kInfo = {{"CFBundleShortVersionString", "2.3"}};

// Enciphers the list and constructs with the same key, so a caller needs to supply only JSON. It
// does not look at configurationError(); a test that depends on a clean load asserts that itself.
std::unique_ptr<TovikAPI> loaded(const nlohmann::json& plist) {
    return std::make_unique<TovikAPI>(api_test::encipheredConfig(plist, api_test::testKey()),
                                      api_test::testKey(), kInfo);
}

TEST(TovikAPI, LoadsHostsPlayerIdsAndCommonParameters) {
    auto api = loaded(api_test::testConfiguration("http://127.0.0.1:1"));
    ASSERT_FALSE(api->configurationError());
    ASSERT_TRUE(api->_hosts);
    EXPECT_EQ(api->_hosts->search, "http://127.0.0.1:1");
    EXPECT_EQ(api->_hosts->recommand, "http://127.0.0.1:1");
    EXPECT_EQ(api->_hosts->audioSocketHost, "127.0.0.1");
    EXPECT_EQ(api->_hosts->audioSocketPort, 8080);
    // Asserted before the fields are read, because dereferencing an unset section would be
    // undefined. The ids are compared as text, "0" included.
    ASSERT_TRUE(api->_player);
    EXPECT_EQ(api->_player->platid, "3");
    EXPECT_EQ(api->_player->netdisk, "12");
    EXPECT_EQ(api->_player->live, "0");
    EXPECT_EQ(api->_player->splatid, "0");
    auto params = api->params();
    EXPECT_EQ(params["appv"], "2.3");  // the bundle's version wins over the resource's
    EXPECT_EQ(params["channel"], "dev");
    EXPECT_EQ(params["num"], "12");
    EXPECT_EQ(params["imei"], "");
    EXPECT_EQ(params["os"], "iOS");
    EXPECT_EQ(params["bd"], "iPhone");
    EXPECT_EQ(params["token"], "");
    // Only the presence of "xh" is checked, since its value depends on the machine name; the
    // device facts test fixes that name and checks the text.
    EXPECT_EQ(params.count("xh"), 1u);
}

// A string in place of the hosts and the array [1,2] in place of the player ids are skipped one by
// one: the resource as a whole still reads, so there is no error.
TEST(TovikAPI, SectionsOfTheWrongTypeAreSkipped) {
    auto api = loaded({{"hosts", "nope"}, {"player-params", {1, 2}}});
    EXPECT_FALSE(api->configurationError());
    EXPECT_FALSE(api->_hosts);
    EXPECT_FALSE(api->_player);
    EXPECT_TRUE(api->params().empty());
    QVLocationManager::sharedInstance().setCity("北京");
    Reachability::setNetworkStatus(NotReachable);
    // params() was empty just before, so the keys found here are exactly the ones a refresh adds
    // by itself, without help from the resource.
    auto refreshed = api->refreshedParams();
    // The result is already a copy, so the process-wide values can go back before the checks.
    Reachability::setNetworkStatus(ReachableViaWiFi);
    QVLocationManager::sharedInstance().setCity("");
    std::vector<std::string> keys;
    for (const auto& [key, value] : refreshed) {
        keys.push_back(key);
    }
    // Compared in iteration order, so the parameters have to come out sorted by key.
    EXPECT_EQ(keys, (std::vector<std::string>{"city", "nt", "r", "token"}));
    EXPECT_EQ(refreshed["city"], "北京");
    // suffix() is asked after the refresh and must still give the value that went out as "r".
    EXPECT_EQ(refreshed["r"], api->suffix());
    EXPECT_EQ(refreshed["nt"], "NO NET");
}

TEST(TovikAPI, DeviceFactsOfTheCommonParameters) {
    auto savedMachine = DeviceInfo::machine();
    DeviceInfo::setMachine("iPhone7,2");
    // Width 375 and height 667 give "667_375" below: the resolution names the height first.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    auto params = loaded(api_test::testConfiguration("h"))->params();
    // The parameters were copied out of the temporary instance, so the saved machine name can
    // return before the checks.
    DeviceInfo::setMachine(savedMachine);
    EXPECT_EQ(params["resolution"], "667_375");
    EXPECT_EQ(params["clientos"], DeviceInfo::systemName() + DeviceInfo::systemVersion());
    EXPECT_EQ(params["osv"], DeviceInfo::systemVersion());
    EXPECT_EQ(params["xh"], "iPhone 6");
    EXPECT_EQ(params["auid"], DeviceInfo::identifierForVendor());
    EXPECT_EQ(params["lc"], params["auid"]);
    EXPECT_FALSE(params["auid"].empty());

    // A device without an identifier sends neither "auid" nor "lc".
    QVDeviceInfo::setSources({[] {
                                  QVDeviceInfo::Facts facts;
                                  facts.systemName = "A";
                                  facts.systemVersion = "B";
                                  return facts;
                              },
                              nullptr, nullptr});
    auto anonymous = loaded(api_test::testConfiguration("h"))->params();
    // Takes the made-up facts away so that they don't reach later tests.
    QVDeviceInfo::setSources({});
    EXPECT_FALSE(anonymous.count("auid"));
    EXPECT_FALSE(anonymous.count("lc"));
    EXPECT_EQ(anonymous["clientos"], "AB");
}

// Reachability decides before the radio does: LTE is also set in the WiFi and the unreachable
// rows, yet they give "WiFi" and "NO NET". Only on the cellular network does the radio choose,
// with LTE as "4G", HSDPA as "3G" and an empty name falling to "2G".
TEST(TovikAPI, NetworkTypeFollowsReachabilityAndRadio) {
    struct NetCase {
        NetworkStatus status;
        const char* radio;
        const char* nt;
    };
    for (auto c :
         {NetCase{ReachableViaWiFi, CTRadioAccessTechnologyLTE, "WiFi"},
          NetCase{ReachableViaWWAN, CTRadioAccessTechnologyLTE, "4G"},
          NetCase{ReachableViaWWAN, CTRadioAccessTechnologyHSDPA, "3G"}, NetCase{ReachableViaWWAN, "", "2G"},
          NetCase{NotReachable, CTRadioAccessTechnologyLTE, "NO NET"}}) {
        // Both values are set before the instance is built, so construction and refresh see the
        // same row.
        Reachability::setNetworkStatus(c.status);
        TelephonyNetworkInfo::setCurrentRadioAccessTechnology(c.radio);
        auto api = loaded(api_test::testConfiguration("h"));
        EXPECT_EQ(api->refreshedParams()["nt"], c.nt) << c.status << " " << c.radio;
    }
    // Leaves WiFi and LTE behind rather than the last row's unreachable network, which later tests
    // in this process would otherwise read.
    Reachability::setNetworkStatus(ReachableViaWiFi);
    TelephonyNetworkInfo::setCurrentRadioAccessTechnology(CTRadioAccessTechnologyLTE);
}

// A port is taken from text only: "+8080" gives 8080, but the JSON number 8080 gives 0. Text must
// be a number to its end, so "80x" gives 0. 70000 lies above 65535, the highest port, and gives 0
// instead of wrapping to 4464.
TEST(TovikAPI, PortTexts) {
    struct PortCase {
        nlohmann::json value;
        int port;
    };
    for (const auto& c : {PortCase{"+8080", 8080}, PortCase{8080, 0}, PortCase{nullptr, 0}, PortCase{"-0", 0},
                          PortCase{"-5", 0}, PortCase{"70000", 0}, PortCase{"80x", 0}}) {
        nlohmann::json hosts = {{"search", "s"}};
        // A null row leaves the key out altogether, so it covers a missing port and not a JSON
        // null.
        if (!c.value.is_null()) {
            hosts["audio_socket_port"] = c.value;
        }
        auto api = loaded({{"hosts", hosts}});
        ASSERT_TRUE(api->_hosts);
        EXPECT_EQ(api->_hosts->audioSocketPort, c.port) << c.value.dump();
    }
}

// The resource is outside text: whatever kinds and bytes its extra parameters hold, every parameter comes
// out as UTF-8 text that a request can send.
TEST(TovikAPI, CommonParametersOfAnyKindOrBrokenTextBecomeText) {
    // U+FFFD, the replacement character, in UTF-8; each broken byte below is expected to turn into
    // one of these.
    const std::string r = "\xEF\xBF\xBD";
    auto config = api_test::testConfiguration("h");
    // Broken bytes are placed in a value, in a key and inside a list, since each takes its own way
    // to text. 0xFF and 0xFE can't occur in UTF-8, and 0xC3 opens a two-byte character that is cut
    // off here.
    config["common-params"] = {{"bad", std::string("a\xff")},
                               {std::string("k\xfe"), "v"},
                               {"list", {std::string("x\xc3"), 1}},
                               {"dict", {{"k", true}}},
                               {"flag", true},
                               {"n", 7}};
    auto api = loaded(config);
    ASSERT_FALSE(api->configurationError());
    auto params = api->params();
    EXPECT_EQ(params["bad"], "a" + r);
    EXPECT_EQ(params["k" + r], "v");
    // Containers become JSON text. By default nlohmann's dump throws on broken UTF-8, so text
    // nested in a list has to be repaired as well.
    EXPECT_EQ(params["list"], "[\"x" + r + "\",1]");
    EXPECT_EQ(params["dict"], R"({"k":true})");
    // A bare true becomes "1", whereas the true inside the dictionary above keeps its JSON
    // spelling.
    EXPECT_EQ(params["flag"], "1");
    EXPECT_EQ(params["n"], "7");
    EXPECT_EQ(params["appv"], "2.3");
    for (const auto& [key, value] : api->refreshedParams()) {
        EXPECT_TRUE(isValidUTF8(key)) << key;
        EXPECT_TRUE(isValidUTF8(value)) << key;
    }
}

// A binary property list with U+0000 in UTF-16 text (here a key) is a configuration error like any other
// unreadable resource, not a stop inside the property-list library.
TEST(TovikAPI, BinaryResourceWithNulInUTF16TextIsAConfigurationError) {
    // The length is passed because the bytes include NULs, where a string built from the bare
    // literal would end.
    const std::string plist(
        "bplist00\xD1\x01\x02\x61\x00\x00\x51v\x08\x0b\x0e"
        "\x00\x00\x00\x00\x00\x00\x01\x01"
        "\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x10",
        51);
    // Enciphered with the right key, so deciphering succeeds and the error has to come from
    // reading the list.
    TovikAPI api(AESCipher::encrypt(plist, api_test::testKey()).value(), api_test::testKey(), kInfo);
    EXPECT_TRUE(api.configurationError());
    EXPECT_FALSE(api._hosts);
}

// No resource at all is not an error, even without a key. A resource without a key is one, as the
// next test shows.
TEST(TovikAPI, NoResourceGivesAnEmptyConfiguration) {
    TovikAPI api(std::nullopt, std::nullopt, kInfo);
    EXPECT_FALSE(api.configurationError());
    EXPECT_FALSE(api._hosts);
    EXPECT_TRUE(api.params().empty());
}

TEST(TovikAPI, UnreadableResourceIsAConfigurationError) {
    auto good = api_test::encipheredConfig(api_test::testConfiguration("h"), api_test::testKey());
    // Sixteen characters are a valid AES-128 key length, so this key is wrong by its value and not
    // by its size.
    EXPECT_TRUE(TovikAPI(good, std::string("fedcba9876543210"), kInfo).configurationError());
    EXPECT_TRUE(TovikAPI(good, std::nullopt, kInfo).configurationError());
    // Five bytes can't be enciphered text, which comes in whole 16-byte blocks.
    EXPECT_TRUE(TovikAPI(std::string("short"), api_test::testKey(), kInfo).configurationError());
    auto notPlist = AESCipher::encrypt("not a plist", api_test::testKey()).value();
    EXPECT_TRUE(TovikAPI(notPlist, api_test::testKey(), kInfo).configurationError());
    std::string arrayPlist;
    // A well-formed list whose root is an array: deciphering and parsing both work, and the error
    // comes from the root not being a dictionary.
    ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(nlohmann::json::array({1}),
                                                                PropertyListFormat::XML, arrayPlist));
    EXPECT_TRUE(
        TovikAPI(AESCipher::encrypt(arrayPlist, api_test::testKey()).value(), api_test::testKey(), kInfo)
            .configurationError());
}

// Guards the resource format against an independent implementation. loaded() alone could not show
// a mistake that enciphering and deciphering share, because the two would cancel out.
TEST(TovikAPI, ResourceEncipheredByOpenSSLReadsBackTheSameHosts) {
    auto openssl = ts::findTool("openssl");
    if (openssl.empty()) {
        SKIP_FOR_MISSING_TOOL() << "openssl is not installed";
    }
    ts::TempHome dir(false);
    auto plist = api_test::testConfiguration("http://127.0.0.1:4242");
    std::string xml;
    ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(plist, PropertyListFormat::XML, xml));
    ts::writeFile(dir.path() / "config.plist", xml);
    auto out = dir.path() / "Config.dat";
    // With -K openssl takes the raw key in hex, so it derives nothing from a password and writes
    // no salt header. It pads the last block by default, and the reader has to remove that
    // padding.
    ASSERT_EQ(ts::runCommand(openssl + " enc -aes-128-ecb -K " + api_test::kTestKeyHex + " -in " +
                             (dir.path() / "config.plist").string() + " -out " + out.string()),
              0);
    TovikAPI fromOpenSSL(ts::readFile(out), api_test::testKey(), kInfo);
    auto ours = loaded(plist);
    ASSERT_TRUE(fromOpenSSL._hosts && ours->_hosts);
    EXPECT_EQ(fromOpenSSL._hosts->play, "http://127.0.0.1:4242");
    EXPECT_EQ(fromOpenSSL._hosts->play, ours->_hosts->play);
    EXPECT_EQ(fromOpenSSL._hosts->user, ours->_hosts->user);
    EXPECT_EQ(fromOpenSSL._hosts->audioSocketPort, ours->_hosts->audioSocketPort);
    EXPECT_EQ(fromOpenSSL.params(), ours->params());
}

// In a merge the later map wins, so "b" goes from "2" to "4", but an empty text doesn't replace an
// earlier value and "a" stays "1".
TEST(TovikAPI, MergeAndStringify) {
    EXPECT_EQ(TovikAPI::mergeParams({{{"a", "1"}, {"b", "2"}}, {{"a", ""}, {"c", "3"}}, {{"b", "4"}}}),
              (QVTextParams{{"a", "1"}, {"b", "4"}, {"c", "3"}}));
    QVParams values = {{"s", "a b&c"}, {"i", 7}, {"f", 2.5}, {"w", 3.0}, {"t", true}, {"l", {1}}};
    // The flag turns percent-encoding on: the space becomes %20 and the brackets of the list %5B
    // and %5D, while "&" stays as it is. The pairs in the last argument join the result.
    auto encoded = TovikAPI::stringifyParams(&values, true, {{"keep", "x"}});
    EXPECT_EQ(encoded["s"], "a%20b&c");
    EXPECT_EQ(encoded["i"], "7");
    EXPECT_EQ(encoded["f"], "2.5");
    // A whole floating-point number loses its fraction: 3.0 is sent as "3", while 2.5 stays "2.5".
    EXPECT_EQ(encoded["w"], "3");
    EXPECT_EQ(encoded["t"], "1");
    EXPECT_EQ(encoded["l"], "%5B1%5D");
    EXPECT_EQ(encoded["keep"], "x");
    EXPECT_EQ(TovikAPI::stringifyParams(&values, false)["s"], "a b&c");
}

// Text counts only if all of it is a number with an optional sign, so " 42" and "42a" give the
// fallback, as does a value too large for 64 bits. A JSON 2.9 is cut to 2, not rounded.
// safeString() converts nothing: the number 1 gives the fallback.
TEST(TovikAPI, SafeIntAndSafeString) {
    struct IntCase {
        nlohmann::json value;
        std::int64_t result;
    };
    for (const auto& c :
         {IntCase{"+42", 42}, IntCase{"-7", -7}, IntCase{" 42", -1}, IntCase{"42a", -1}, IntCase{12, 12},
          IntCase{2.9, 2}, IntCase{nlohmann::json::array(), -1}, IntCase{"99999999999999999999", -1}}) {
        EXPECT_EQ(TovikAPI::safeInt(&c.value, -1), c.result) << c.value.dump();
    }
    EXPECT_EQ(TovikAPI::safeInt(nullptr, 5), 5);
    nlohmann::json text = "t", number = 1;
    EXPECT_EQ(TovikAPI::safeString(&text, "f"), "t");
    EXPECT_EQ(TovikAPI::safeString(&number, "f"), "f");
}

TEST(TovikAPI, RefreshAndCopyAreSafeAcrossThreads) {
    auto& api = TovikAPI::sharedInstance();
    // Taken before any thread starts; a copy caught halfway through a refresh would show another
    // count or an empty "r".
    auto expectedKeys = api.refreshedParams().size();
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                // Odd rounds read through the instance and even ones through the static call, and
                // both must give the same number of parameters.
                auto copy = (i % 2) ? api.refreshedParams() : TovikAPI::commonParams();
                if (copy.size() != expectedKeys || copy["r"].empty()) {
                    ++bad;
                }
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        api.refreshCommonParams();
        if (api.params().size() != expectedKeys) {
            ++bad;
        }
    }
    // The threads hold references to locals of this test, so they must end before it returns. No
    // ASSERT may stand between their start and this loop, as an early return would destroy
    // joinable threads and end the process.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

TEST(TovikAPI, SharedInstanceReadsTheMainBundlesResource) {
    auto& api = TovikAPI::sharedInstance();
    ASSERT_TRUE(api._hosts);
    EXPECT_EQ(api._hosts->search, api_test::server().baseURL());
    // The version here is the main bundle's, not the "2.3" of kInfo.
    EXPECT_EQ(TovikAPI::appVersion(), "9.9.1");
}

}  // namespace
