// The engine daemon driven from outside, as a person with curl would: start, ask, signal, exit code.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

std::string vrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

TEST(VrndTest, AnswersOnLoopbackAndStopsOnSigterm) {
    testing_support::TempHome home(false);
    std::string dir = home.path().string();
    std::string params = "port=0&data_dir=" + dir + "&log_type=4&log_file=" + dir + "/vrn.log";
    testing_support::VrndProcess daemon(vrndBinary(), params, true);
    std::string started;
    int port = daemon.readPort(&started);
    ASSERT_GT(port, 0);
    // The terminal shows the daemon's own line, not the engine's echo of the start text typed into it.
    EXPECT_EQ(started.find("Start service"), std::string::npos) << started;
    // The daemon announces its port once it listens; the answer is awaited on that condition.
    testing_support::VrndReply reply;
    while ((reply = testing_support::vrndGet("127.0.0.1", port, "/state/ok")).status == 0) {
    }
    EXPECT_EQ(reply.status, 200);
    ASSERT_GE(reply.body.size(), 2u);
    EXPECT_EQ(reply.body.substr(reply.body.size() - 2), "OK");

    // A second daemon on the same data folder says the engine is running and leaves.
    std::string second;
    testing_support::VrndProcess other(vrndBinary(), params, true);
    EXPECT_EQ(other.readPort(&second), 0);
    EXPECT_EQ(other.wait(), 1);
    EXPECT_NE(second.find("already running"), std::string::npos) << second;

    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    EXPECT_EQ(daemon.wait(), 0);
    std::string log = testing_support::readFile(home.path() / "vrn.log");
    size_t exiting = log.find("Exiting....");
    size_t threadExit = log.find("Thread exit");
    size_t exited = log.find("]Exited");
    ASSERT_NE(exiting, std::string::npos);
    EXPECT_LT(exiting, threadExit);
    EXPECT_LT(threadExit, exited);
}

TEST(VrndTest, RefusesAMissingParameterText) {
    std::string out;
    EXPECT_NE(testing_support::runCommand(std::string(PALVUE_BIN_DIR) + "/vrnd 2>&1", &out), 0);
    EXPECT_NE(out.find("usage"), std::string::npos);
}

// The start text spells each secret start value in every way the engine's reader takes it: no value
// shows in the log file or in what "/log/text" and "/log/pipe" answer.
TEST(VrndTest, NoSpellingOfASecretStartValueReachesTheLog) {
    const char* names[] = {"download_meta_secret", "link_secret", "kwal_session_key", "kwal_credential",
                           "signature_suffix",     "stream_key",  "stream_keys"};
    std::string params;
    std::vector<std::string> values;
    for (const std::string name : names) {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        std::string capital = name;
        capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
        for (const std::string& spelling :
             {name, upper, capital, " " + name, name + " ", "\t" + name + " "}) {
            values.push_back("hush" + std::to_string(100 + values.size()) + "z");
            params += "&" + spelling + "=" + values.back();
        }
    }
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", home.path(), params);
    ASSERT_GT(engine.port, 0);
    std::string logged;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        logged = testing_support::readFile(home.path() / "vrn.log");
        return logged.find("Startup with params") != std::string::npos;
    }));
    const std::pair<const char*, std::string> answers[] = {
        {"vrn.log", logged},
        {"/log/text", engine.get("/log/text?limit=100000").body},
        {"/log/pipe", engine.get("/log/pipe?limit=100000").body},
    };
    for (const auto& [where, text] : answers) {
        // The start line is there, with the names as written.
        EXPECT_NE(text.find("Startup with params"), std::string::npos) << where;
        EXPECT_NE(text.find("LINK_SECRET=***"), std::string::npos) << where;
        for (const auto& value : values)
            EXPECT_EQ(text.find(value), std::string::npos) << where << ": " << value;
    }
}

}  // namespace

#endif
