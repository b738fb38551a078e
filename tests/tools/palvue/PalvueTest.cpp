// The headless app driven by event scripts against a devserver of the test's own: the screens it prints,
// a drag that opens the side menu, and a failing step that stops it with a non-zero exit naming the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "devserver/DevServer.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"
#include "tools/mkconfig/ConfigFile.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// Used twice: SetUp enciphers the config with it and run() hands it to palvue in
// PALVUE_CONFIG_KEY. The two uses must agree, or the app cannot read the Config.dat written for
// it.
constexpr const char* kPalvueKeyHex = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";

// SetUp lays out a bundle directory and run() starts palvue on it. googletest builds a new fixture
// for each test, so tests share no server or home, but several run() calls within one test share
// both, and what one run leaves there the next one meets.
class PalvueTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef PALVUE_HAS_PALVUE
        // GTEST_SKIP returns from SetUp, so neither the steps below nor the test body run.
        GTEST_SKIP() << "palvue is built only with the application shell";
#endif
        // Port 0 lets the system pick a free port. The server has to be up before the config is
        // enciphered, since baseURL() goes into it.
        ASSERT_TRUE(server.start(0));
        auto plist = ts::readFile(ts::sourceDir() / "tools" / "mkconfig" / "loopback-config.plist");
        std::string message;
        auto cipher =
            ConfigFile::encipher(plist, *ConfigFile::keyFromHex(kPalvueKeyHex), server.baseURL(), &message);
        ASSERT_TRUE(cipher) << message;
        fs::create_directories(home.path() / "bundle");
        ts::writeFile(home.path() / "bundle" / "Config.dat", *cipher);
        fs::copy_file(ts::sourceDir() / "App" / "Resources" / "menu.json",
                      home.path() / "bundle" / "menu.json");
    }
    // Returns the status of the command and leaves what it printed in output. The script file is
    // rewritten on each call.
    int run(const std::string& script, std::string& output) {
        auto file = home.path() / "script.txt";
        ts::writeFile(file, script);
        // The key is set as a shell prefix, so it reaches this one command and not the test's own
        // environment. With 2>&1 a failure message is found in output whichever stream it went to.
        std::string command = "PALVUE_CONFIG_KEY=" + std::string(kPalvueKeyHex) + " " +
                              (fs::path(PALVUE_BIN_DIR) / "palvue").string() + " --home " +
                              (home.path() / "home").string() + " --bundle " +
                              (home.path() / "bundle").string() + " --script " + file.string() + " 2>&1";
        return ts::runCommand(command, &output);
    }

    ts::TempHome home{false};
    DevServer server;
};

// The last step would fail if it ran, so a zero status also proves that quit ends the script at
// once.
TEST_F(PalvueTest, ScriptOpensTheMenuByDraggingAndPrintsTheScreens) {
    std::string output;
    int status =
        run("expect screen AdViewController\n"
            "wait 4\n"
            "expect screen QVFallsViewController\n"
            "drag 2 300 200 300 0.3\n"
            "wait 0.5\n"
            "expect menu open\n"
            "dump screens\n"
            "quit\n"
            "expect screen NeverReached\n",
            output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("screen: AdViewController"), std::string::npos) << output;
    EXPECT_NE(output.find("screen: QVFallsViewController"), std::string::npos) << output;
    EXPECT_NE(output.find("screen: side menu over QVFallsViewController"), std::string::npos) << output;
    EXPECT_NE(output.find("QVRevealViewController menu open content x 255"), std::string::npos) << output;
    EXPECT_NE(output.find("palvue: done"), std::string::npos) << output;
    // The app can only know this server's address from the enciphered config, so a request here
    // shows that the config was read.
    EXPECT_FALSE(server.requestsFor("/tovik/channellist").empty());
}

TEST_F(PalvueTest, HelpPrintsTheOptionsAndTheScriptLanguage) {
    std::string output;
    int status = ts::runCommand((fs::path(PALVUE_BIN_DIR) / "palvue").string() + " --help 2>&1", &output);
    EXPECT_EQ(status, 0) << output;
    // An entry with a newline at both ends has to match a whole line of the help, so a changed
    // argument list fails too.
    for (const char* line :
         {"usage: palvue", "\n  tap LABEL\n", "\n  scroll SECONDS X1 Y1 X2 Y2 until TEXT\n",
          "\n  expect layout portrait|landscape\n", "\n  quit\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
    }
}

TEST_F(PalvueTest, AFailedStepStopsWithItsLineNamed) {
    std::string output;
    int status = run("# start\nwait 0.1\nexpect text 没有这个\nquit\n", output);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("failed at line 3: expect text 没有这个: nothing shows \"没有这个\""),
              std::string::npos)
        << output;
    status = run("frobnicate\n", output);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("failed at line 1: frobnicate: unknown command"), std::string::npos) << output;
    status = run("expect played 1\n", output);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("failed at line 1: expect played 1: no play page or movie page on screen"),
              std::string::npos)
        << output;
}

TEST_F(PalvueTest, AFreshInstallsFirstCardOpensItsWebPage) {
    std::string output;
    int status = run(ts::readFile(ts::sourceDir() / "tools" / "palvue" / "web-page.txt"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("screen: QVWebViewController \"长歌\""), std::string::npos) << output;
    // Counted before the next run, which taps the same card against the same server and could add
    // a request.
    EXPECT_EQ(server.requestsFor("/dev/page/h5-a130").size(), 1u);

    // The title found has to be quoted in the message, which shows that the page did open and only
    // its title differed.
    status =
        run("expect screen AdViewController\nwait 4\ntap 长歌\nwait 1\nexpect page 另一个标题\n", output);
    EXPECT_NE(status, 0);
    EXPECT_NE(
        output.find("failed at line 5: expect page 另一个标题: the page is titled \"长歌 第1集 - 网页播放\""),
        std::string::npos)
        << output;
    // A new process starts with no web page open, so the step fails for want of a page, not for a
    // wrong title.
    status = run("expect page 长歌\n", output);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("failed at line 1: expect page 长歌: no web page on screen"), std::string::npos)
        << output;
}

// Another program on the engine's usual port answers "/state/ok" too: the check goes to the port our engine
// really holds, and the move is told.
TEST_F(PalvueTest, TheEngineCheckGoesToOurEngineWhenItsPortIsTaken) {
    // When some other program holds the port already, it plays the squatter's part.
    DevServer squatter;
    // Has to come before run(), so that the port is already held when palvue starts. False means
    // that another program holds it.
    bool ours = squatter.start(6990);
    DevServer::Override ok;
    ok.status = 200;
    // With the same answer from both sides, a check sent to the wrong port would still pass, so
    // only the squatter's request log can tell them apart.
    ok.body = "OK";
    squatter.setOverride("/state/ok", ok);
    std::string output;
    int status = run("expect engine /state/ok\nquit\n", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("port 6990 is taken"), std::string::npos) << output;
    // Only a squatter started here has a log that would show a stray request.
    if (ours) {
        EXPECT_TRUE(squatter.requestsFor("/state/ok").empty()) << "the check reached the other program";
    }
}

}  // namespace
