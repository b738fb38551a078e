/*
 * Checks where log lines go and what they contain, by pointing the process-wide logger at a string
 * stream and at a log file in a temporary home. Tests log through QVLogger, the logger itself or
 * the QV_LOG_ERROR macro and then search both outputs for marker texts. The last test runs the
 * redactor alone over a table of addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "App/API/LevelledLogger.h"
#include "App/API/LogRedactor.h"
#include "App/API/QVLogger.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

// Lends the shared default logger to one test. SetUp saves its settings and TearDown restores
// them, since the instance outlives the fixture.
class LoggingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = LevelledLogger::defaultInstance().settings();
        LevelledLogger::defaultInstance().setConsoleStream(&console_);
        // Runs on the test thread, which is the thread the "[main]" test below expects to be named
        // so.
        QVLogger::setup();
        logFile_ = std::filesystem::path(Sandbox::libraryDirectory()) / "Tovika.log";
        // Starts each test without a log file, so that what file() returns was logged by the test
        // itself.
        std::filesystem::remove(logFile_);
    }
    void TearDown() override {
        // The logger must let go of the stream before the fixture, which owns `console_`, is
        // destroyed.
        LevelledLogger::defaultInstance().setConsoleStream(nullptr);
        LevelledLogger::defaultInstance().setup(saved_);
    }
    // A file that was never created reads as empty text, so a test needn't tell "no file" from
    // "nothing logged".
    std::string file() const { return std::filesystem::exists(logFile_) ? ts::readFile(logFile_) : ""; }

    // Made with the fixture and therefore before SetUp, where the library directory is looked up.
    ts::TempHome home_;
    std::ostringstream console_;
    std::filesystem::path logFile_;
    LevelledLogger::Settings saved_;
};

TEST_F(LoggingTest, InfoToConsoleErrorAlsoToFileDebugNowhere) {
    QVLogger::info([] { return std::optional<std::string>("info-line"); }, "player", "OvPlayer.cpp", 12);
    QVLogger::error([] { return std::optional<std::string>("error-line"); }, "load", "TovikAPI.cpp", 34);
    LevelledLogger::defaultInstance().log(LogLevel::debug, "debug-line", "f", "F.cpp", 1);
    EXPECT_NE(console_.str().find("info-line"), std::string::npos);
    EXPECT_NE(console_.str().find("error-line"), std::string::npos);
    EXPECT_EQ(console_.str().find("debug-line"), std::string::npos);
    EXPECT_EQ(file().find("info-line"), std::string::npos);
    EXPECT_NE(file().find("error-line"), std::string::npos);
    // The line in the file names its place as file and line number, here "TovikAPI.cpp:34", and
    // the function as well.
    EXPECT_NE(file().find("TovikAPI.cpp:34"), std::string::npos);
    EXPECT_NE(file().find("load"), std::string::npos);
}

// Set up at launch on the main thread, the logger names that thread "main"; another thread keeps its own
// name.
TEST_F(LoggingTest, LinesOfTheThreadThatSetItUpSayMain) {
    QVLogger::info([] { return std::optional<std::string>("main-line"); }, "f", "F.cpp", 1);
    // Joined at once, so nothing else writes to `console_` while it is read below.
    std::thread([] {
        QVLogger::info([] { return std::optional<std::string>("worker-line"); }, "f", "F.cpp", 2);
    }).join();
    std::istringstream lines(console_.str());
    std::string mainLine;
    std::string workerLine;
    for (std::string line; std::getline(lines, line);) {
        // Picks the lines by their text, not their position, so other output in between does no
        // harm.
        if (line.find("main-line") != std::string::npos) {
            mainLine = line;
        } else if (line.find("worker-line") != std::string::npos) {
            workerLine = line;
        }
    }
    EXPECT_NE(mainLine.find("[main] "), std::string::npos) << mainLine;
    // Needed before the next check: an empty string has no "[main] " either and would pass it.
    ASSERT_FALSE(workerLine.empty());
    EXPECT_EQ(workerLine.find("[main] "), std::string::npos) << workerLine;
}

TEST_F(LoggingTest, ClosureReturningNothingLogsNothing) {
    // Uses the error level, which normally reaches both outputs, so that both can be checked for
    // silence.
    QVLogger::error([] { return std::nullopt; }, "f", "F.cpp", 1);
    EXPECT_TRUE(console_.str().empty());
    EXPECT_TRUE(file().empty());
}

TEST_F(LoggingTest, QueryValuesOfAddressesNeverReachTheLog) {
    // Goes through the macro to show that masking happens on the normal logging path. Only the
    // values are replaced: the host, the path, the parameter names and the fragment stay readable,
    // and the short value of `r` is masked just like the token.
    QV_LOG_ERROR("GET https://127.0.0.1:8/tovik/playlist?token=secret-token&r=1#frag failed");
    EXPECT_EQ(console_.str().find("secret-token"), std::string::npos);
    EXPECT_EQ(file().find("secret-token"), std::string::npos);
    EXPECT_NE(file().find("https://127.0.0.1:8/tovik/playlist?token=***&r=***#frag failed"),
              std::string::npos);
}

TEST(LogRedactor, MasksEveryQueryValue) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (auto c : {Case{"no address a=b", "no address a=b"},
                   Case{"http://h/p?token=t&x=", "http://h/p?token=***&x=***"},
                   Case{"see \"http://h/?a=1&b\" and https://k/?c=2 done",
                        "see \"http://h/?a=***&b\" and https://k/?c=*** done"},
                   Case{"http://h/p=1", "http://h/p=1"},
                   // Schemes of any case and kind, and passwords before the host.
                   Case{"HTTP://h/p?token=t", "HTTP://h/p?token=***"},
                   Case{"Https://h/?sign=s", "Https://h/?sign=***"},
                   Case{"ws://h:9/chat?token=t&u=1", "ws://h:9/chat?token=***&u=***"},
                   Case{"at wss://h/s?k=v now", "at wss://h/s?k=*** now"},
                   Case{"rtmp://user:pw@h/live?key=k", "rtmp://user:***@h/live?key=***"},
                   Case{"http://user@h/?a=1", "http://user@h/?a=***"}, Case{"x=1 ://h/?a=1", "x=1 ://h/?a=1"},
                   Case{"1http://h/?a=1", "1http://h/?a=***"}}) {
        EXPECT_EQ(LogRedactor::redactURLQueries(c.in), c.out);
    }
}

}  // namespace
