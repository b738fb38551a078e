/*
 * Checks the configuration tool against openssl: both encipher the same list, and the two
 * resources, opened with the same key, must give equal hosts and player ids. The tool fills in the
 * host itself, while the openssl side gets a copy of the list filled in here by hand. Without
 * openssl installed the test is skipped.
 */
#include <gtest/gtest.h>

#include "App/API/TovikAPI.h"
#include "tests/App/API/ApiTestEnvironment.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"
#include "tools/mkconfig/ConfigFile.h"

namespace {

namespace ts = testing_support;

// The tool's resource and one enciphered independently by openssl from the same list read back alike.
TEST(ConfigFileRoundTrip, ToolAndOpenSSLResourcesGiveTheSameHosts) {
    auto openssl = ts::findTool("openssl");
    if (openssl.empty()) {
        SKIP_FOR_MISSING_TOOL() << "openssl is not installed";
    }
    const std::string host = "http://127.0.0.1:4711";
    auto source = ts::readFile(ts::sourceDir() / "tools" / "mkconfig" / "loopback-config.plist");
    ASSERT_FALSE(source.empty());
    std::string message;
    auto fromTool = ConfigFile::encipher(source, api_test::testKey(), host, &message);
    ASSERT_TRUE(fromTool) << message;

    ts::TempHome dir(false);
    std::string plain = source;
    // Each search starts again at the front, so the loop ends only because the host text doesn't
    // contain the placeholder.
    for (auto at = plain.find(ConfigFile::kDevserverPlaceholder); at != std::string::npos;
         at = plain.find(ConfigFile::kDevserverPlaceholder)) {
        plain.replace(at, std::string(ConfigFile::kDevserverPlaceholder).size(), host);
    }
    ts::writeFile(dir.path() / "plain.plist", plain);
    auto out = dir.path() / "Config.dat";
    ASSERT_EQ(ts::runCommand(openssl + " enc -aes-128-ecb -K " + api_test::kTestKeyHex + " -in " +
                             (dir.path() / "plain.plist").string() + " -out " + out.string()),
              0);

    // Both instances get the same version, so they can differ only through their resources.
    const nlohmann::json info = {{"CFBundleShortVersionString", "1.0"}};
    TovikAPI tool(*fromTool, api_test::testKey(), info);
    TovikAPI independent(ts::readFile(out), api_test::testKey(), info);
    ASSERT_FALSE(tool.configurationError());
    ASSERT_FALSE(independent.configurationError());
    ASSERT_TRUE(tool._hosts && independent._hosts);
    // Pointers avoid copying the two sections; both were asserted to be set, which the dereference
    // needs.
    for (const auto* hosts : {&*tool._hosts, &*independent._hosts}) {
        EXPECT_EQ(hosts->search, host);
        EXPECT_EQ(hosts->user, host);
        EXPECT_EQ(hosts->securityPlay, host);
    }
    // These values come from the list file and not from the host given above, so the two instances
    // are compared with each other.
    EXPECT_EQ(tool._hosts->audioSocketHost, independent._hosts->audioSocketHost);
    EXPECT_EQ(tool._hosts->audioSocketPort, independent._hosts->audioSocketPort);
    ASSERT_TRUE(tool._player && independent._player);
    EXPECT_EQ(tool._player->platid, independent._player->platid);
    EXPECT_EQ(tool._player->live, independent._player->live);
}

}  // namespace
