// The engine daemon driven from outside, as a person with curl would: start, ask, signal, exit code.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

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

}  // namespace

#endif
