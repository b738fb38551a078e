/*
 * Runs the built mkconfig and palvue-run programs through shell commands and judges them by exit
 * status, output and the files they leave. The first test has openssl undo the encryption, so the
 * format is checked by a program independent of mkconfig; the second holds the refusals to their
 * exit codes. Both mkconfig tests write into a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/foundation/PropertyListSerialization.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// A key for tests only; it protects nothing.
const std::string kKeyHex = "00112233445566778899aabbccddeeff";

std::string mkconfig() {
    return (fs::path(PALVUE_BIN_DIR) / "mkconfig").string();
}

TEST(MkconfigTest, OutputDecipheredByOpenSslIsTheLoopbackList) {
    std::string openssl = ts::findTool("openssl");
    if (openssl.empty()) {
        SKIP_FOR_MISSING_TOOL() << "openssl not installed";
    }
    ts::TempHome home(false);
    fs::path out = home.path() / "Config.dat";
    fs::path template_ = ts::sourceDir() / "tools" / "mkconfig" / "loopback-config.plist";
    std::string command = "PALVUE_CONFIG_KEY=" + kKeyHex + " " + mkconfig() + " --in " + template_.string() +
                          " --out " + out.string() + " --devserver http://127.0.0.1:4321";
    ASSERT_EQ(ts::runCommand(command), 0);
    std::string cipher = ts::readFile(out);
    // AES works on blocks of 16 bytes, so the ciphertext has a multiple of that length; the word
    // plist would show up if the list had been written unencrypted.
    EXPECT_EQ(cipher.size() % 16, 0u);
    EXPECT_EQ(cipher.find("plist"), std::string::npos);

    std::string plain;
    // openssl checks and strips the padding by default, so a zero exit also shows that mkconfig
    // pads as openssl expects.
    ASSERT_EQ(ts::runCommand(openssl + " enc -d -aes-128-ecb -K " + kKeyHex + " -in " + out.string(), &plain),
              0);
    nlohmann::json root;
    ASSERT_TRUE(PropertyListSerialization::propertyListWithData(plain, root));
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root["hosts"]["search"], "http://127.0.0.1:4321");
    EXPECT_EQ(root["hosts"]["security_play"], "http://127.0.0.1:4321");
    EXPECT_EQ(root["hosts"]["audio_socket_host"], "127.0.0.1");
    EXPECT_EQ(root["player-params"]["platid"], 1);
    EXPECT_TRUE(root["common-params"].is_object());
}

TEST(MkconfigTest, RefusesMissingKeysAndListsThatAreNotDictionaries) {
    ts::TempHome home(false);
    fs::path dictionary = home.path() / "dict.plist";
    fs::path array = home.path() / "array.plist";
    fs::path junk = home.path() / "junk.plist";
    // Its bytes are written with an explicit length of 51, since a string built from the literal
    // alone would end at the first zero byte.
    fs::path nulKey = home.path() / "nul-key.plist";
    ts::writeFile(dictionary, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    ts::writeFile(array, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    ts::writeFile(junk, "hosts = nothing");
    // A binary list whose one key is UTF-16 text holding U+0000.
    ts::writeFile(nulKey, std::string("bplist00\xD1\x01\x02\x61\x00\x00\x51v\x08\x0b\x0e"
                                      "\x00\x00\x00\x00\x00\x00\x01\x01"
                                      "\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00"
                                      "\x00\x00\x00\x00\x00\x00\x00\x10",
                                      51));
    struct Case {
        std::string input;
        std::string keyArgument;
        int status;
    };
    // Key trouble gives 2: no key, 31 digits, then 32 characters of which the last is no hex
    // digit. With a good key, an unusable list gives 1.
    const Case cases[] = {
        {dictionary.string(), "", 2},
        {dictionary.string(), "--key-hex 00112233445566778899aabbccddeef", 2},
        {dictionary.string(), "--key-hex 00112233445566778899aabbccddeefg", 2},
        {array.string(), "--key-hex " + kKeyHex, 1},
        {junk.string(), "--key-hex " + kKeyHex, 1},
        {nulKey.string(), "--key-hex " + kKeyHex, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " " + c.keyArgument);
        fs::path out = home.path() / "Config.dat";
        // A key in the developer's own environment would make the case without a key succeed, so
        // it is taken out.
        std::string command = "env -u PALVUE_CONFIG_KEY " + mkconfig() + " --in " + c.input + " --out " +
                              out.string() + " " + c.keyArgument + " 2>/dev/null";
        EXPECT_EQ(ts::runCommand(command), c.status);
        // The cases share one output path, so this also vouches that the next case starts without
        // a file.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(PalvueRunTest, ReachesTheDevserverThroughTheHttpStack) {
#ifndef PALVUE_HAS_RUN
    // GTEST_SKIP leaves the test, so the program is not run where it was not built.
    GTEST_SKIP() << "palvue-run is built only with the App layers";
#endif
    std::string output;
    ASSERT_EQ(ts::runCommand((fs::path(PALVUE_BIN_DIR) / "palvue-run").string(), &output), 0);
    EXPECT_EQ(output.rfind("devserver listening on http://127.0.0.1:", 0), 0u) << output;
    // The first product request goes through the API configuration (hosts from a loopback Config.dat)
    // and the GET request frame; the fixture's index is 3.
    EXPECT_NE(output.find("search host http://127.0.0.1:"), std::string::npos) << output;
    EXPECT_NE(output.find("/tovik/getindex -> index 3"), std::string::npos) << output;
}

}  // namespace
