// A message voice plays through the comments' fetch and player: the audio service's voice is fetched into a
// WAV of its own and played to its end; a stop in between leaves nothing playing and never reports an end.
#include <gtest/gtest.h>

#include "Scenes/Message/MsgVoiceViews.h"
#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class MsgVoicePlaying : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearRequests();
    }
};

TEST_F(MsgVoicePlaying, AVoiceIsFetchedFromTheAudioServiceAndPlayedToItsEnd) {
    auto player = MsgVoicePlayer::make();
    ASSERT_TRUE(player);
    int ends = 0;
    player->play("orvu12-voice-1", [&] { ++ends; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return ends == 1; }));
    EXPECT_EQ(detail_test::server().requestsFor("/audio/get/orvu12-voice-1").size(), 1u);
}

TEST_F(MsgVoicePlaying, AStoppedVoiceNeverReportsAnEnd) {
    auto player = MsgVoicePlayer::make();
    ASSERT_TRUE(player);
    int ends = 0;
    player->play("orvu12-voice-1", [&] { ++ends; });
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return !detail_test::server().requestsFor("/audio/get/orvu12-voice-1").empty(); }));
    player->stop();
    // A second voice plays through to its end while the first stays silent.
    int secondEnds = 0;
    player->play("orvu12-voice-1", [&] { ++secondEnds; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return secondEnds == 1; }));
    EXPECT_EQ(ends, 0);
}

}  // namespace
