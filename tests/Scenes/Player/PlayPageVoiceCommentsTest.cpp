/*
 * Checks how voices in comments share the sound with the video: a tap on a voice lowers the
 * video's volume to 0.2, and the volume returns to 1.0 when the voice stops, fails or gives way to
 * a recording. A tap on a footer's or floor's play button leads to the page, which plays a local
 * file or fetches the voice from the devserver. The tests then compare the comment's playingKey,
 * the button's state and the video player's volume, which must agree. Replies from the devserver
 * are awaited by running the main loop, while playback moves only as the manual clock is advanced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVCommentContentRequest_Comments.h"
#include "Scenes/Comment/QVAudioInfo.h"
#include "Scenes/Comment/QVAudioPlayer.h"
#include "Scenes/Comment/QVCommentContentCell.h"
#include "Scenes/Comment/QVCommentFooterView.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "devserver/DevServer.h"
#include "platform/avfoundation/AVPlayer.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/uikit/UITableView.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using play_page_test::PlayPageTest;

// Names both the fixture file, with ".amr" added, and the last part of the service's /audio/get/
// path.
constexpr const char* kServiceVoice = "orvu12-voice-1";

class PlayPageVoiceComments : public PlayPageTest {
  protected:
    void SetUp() override {
        PlayPageTest::SetUp();
        detail_test::server().clearRequests();
        // Overrides stay in the shared devserver until cleared. This is done before and after each
        // test, or one test's 20-second delay would slow the next one's fetches.
        detail_test::server().clearOverrides();
        // A voice recorded on this device: the service's fixture, as a local file.
        recording = home.path() / "recording.amr";
        std::filesystem::copy_file(
            DevServer::defaultFixturesDir() / "comment/audio" / (std::string(kServiceVoice) + ".amr"),
            recording);
        show();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // three without checking them again.
        ASSERT_TRUE(page->commentList && page->commentTableView && page->player);
        // The table has no sections while the page has no details model, so even an empty one is
        // needed for comments to show.
        page->detailsModel = std::make_shared<QVDetailsItemsModel>();
        // The video's own player, whose volume the voices lower.
        page->player->setPlayer(AVPlayer::playerWithPlayerItem(nullptr));
        auto& entries = page->commentList->commentContentArray;
        // Entry i is table section i, and sections 0 and 1 are not comments. resize() fills new
        // slots with null pointers, which the loop replaces while keeping entries that already
        // exist. The first comment added is then section 2.
        entries.resize(2);
        for (auto& entry : entries) {
            entry = entry ? entry : std::make_shared<QVCommentContentRequest_Comments>();
        }
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        PlayPageTest::TearDown();
    }

    // A comment of `type` without floors, its voice at `address`, shown in section 2.
    QVCommentPtr addComment(std::optional<std::int64_t> type, const std::string& address) {
        auto comment = std::make_shared<QVCommentContentRequest_Comments>();
        comment->commentIdKey = 70;
        comment->typeKey = type;
        comment->textKey = "一条评论";
        comment->soundUrlKey = address;
        comment->soundSecondKey = 3;
        // Makes the list of floors present but empty, which differs from leaving the optional
        // unset.
        comment->layersKey.emplace();
        page->commentList->commentContentArray.push_back(comment);
        // The footer can be looked up only after the table has been reloaded and laid out with the
        // new comment.
        page->commentTableView->reloadData();
        window->layoutIfNeeded();
        return comment;
    }

    std::shared_ptr<QVCommentFooterView> footerOf(long section) {
        return std::dynamic_pointer_cast<QVCommentFooterView>(
            page->commentTableView->footerViewForSection(section));
    }

    // Reads the AVPlayer that SetUp gave the page, not the player of the voice: 1.0 is the whole
    // volume, 0.2 the lowered one.
    float videoVolume() const { return page->player->player()->volume(); }

    // The write bar holds its delegate weakly. The tests call the delegate directly, in place of
    // the bar's own recording controls.
    std::shared_ptr<QVWriteCommentViewDelegate> bar() const {
        return page->writeCommentView->delegate.lock();
    }

    // A file address is played from disk, so playingKey is set within the tap and no main loop run
    // is needed.
    std::string localVoice() const { return "file://" + recording.string(); }

    // A member, so the folder exists before SetUp copies the recording into it and remains until
    // after TearDown.
    testing_support::TempHome home{false};
    std::filesystem::path recording;
};

TEST_F(PlayPageVoiceComments, RecordingOverAPlayingVoiceGivesTheVideoItsWholeVolumeBack) {
    auto comment = addComment(1, localVoice());
    auto footer = footerOf(2);
    ASSERT_TRUE(footer);
    footer->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(comment->playingKey);
    ASSERT_FLOAT_EQ(videoVolume(), 0.2f);

    auto button = footer->soundView->playButton;
    bar()->recordVoiceComments();
    EXPECT_FALSE(comment->playingKey);
    EXPECT_FALSE(button->isSelected());
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f) << "no voice plays while recording";

    // The recording is sent through the devserver's voice service and the video plays on at its volume.
    page->commentList->voiceHost = "127.0.0.1";
    // The voice service listens on a port of its own, apart from the devserver's HTTP port. Host
    // and port must be set before the recording is sent.
    page->commentList->voicePort = static_cast<std::uint16_t>(detail_test::server().voicePort());
    bar()->sendVoiceComment(QVAudioInfo{localVoice(), 2.4});
    auto sent = page->commentList->commentContentArray[2];
    // The sent comment takes index 2 ahead of the older one. If it had not been inserted, the
    // entry read here would still be the old comment.
    ASSERT_NE(sent, comment);
    // stateKey is 1 while the sending is under way, so the wait ends with any outcome.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return sent->stateKey != 1; }));
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
    // Eight seconds exceed both the 3-second voice and the 2.4-second recording, so anything still
    // due from the interrupted voice would have changed the volume by now.
    pass(8);
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
    EXPECT_FALSE(comment->playingKey);
}

TEST_F(PlayPageVoiceComments, RecordingCancelsAVoiceStillOnItsWay) {
    DevServer::Override slow;
    // Keeps the reply back long enough for the recording to begin while the fetch is still open.
    slow.delaySeconds = 20;
    const std::string path = std::string("/audio/get/") + kServiceVoice;
    detail_test::server().setOverride(path, slow);
    auto comment = addComment(1, kServiceVoice);
    auto footer = footerOf(2);
    ASSERT_TRUE(footer);
    footer->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The request must have reached the devserver first, otherwise there would be no fetch under
    // way to cancel.
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return !detail_test::server().requestsFor(path).empty(); }));
    // The volume falls at the tap, before any sound has arrived, so cancelling has to restore it
    // even though nothing has played.
    EXPECT_FLOAT_EQ(videoVolume(), 0.2f);

    bar()->recordVoiceComments();
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
    // Either the fetch is given up, or its voice arrives and plays during the recording.
    auto abandoned = [&] {
        auto logged = detail_test::server().requestsFor(path);
        return !logged.empty() && logged.front().abandoned;
    };
    // Waiting for either outcome ends the wait early when the voice plays after all. The next line
    // then tells which of the two happened.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return abandoned() || comment->playingKey; }));
    EXPECT_TRUE(abandoned());
    EXPECT_FALSE(comment->playingKey);
    EXPECT_FALSE(footer->soundView->playButton->isSelected());
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
}

// A voice that cannot be had, whether its fetch fails or it names no audio, leaves no voice playing: the
// video has its whole volume back.
TEST_F(PlayPageVoiceComments, AVoiceThatCannotBeHadGivesTheVideoItsWholeVolumeBack) {
    // The voice service has no such voice, and answers 404.
    const std::string path = "/audio/get/no-such-voice";
    auto comment = addComment(1, "no-such-voice");
    auto footer = footerOf(2);
    ASSERT_TRUE(footer);
    footer->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FLOAT_EQ(videoVolume(), 0.2f);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return videoVolume() == 1.0f; }));
    // Shows that the voice was really asked for, so the volume came back through the failed reply
    // and not because the tap was ignored.
    EXPECT_FALSE(detail_test::server().requestsFor(path).empty());
    EXPECT_FALSE(comment->playingKey);

    // Without an address there is nothing to fetch, so the result is checked right after the tap,
    // without running the main loop.
    comment->soundUrlKey.reset();
    footer->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(comment->playingKey);
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
}

TEST_F(PlayPageVoiceComments, AChainThatReachesAVoiceFloorWithoutAnAddressEndsAtTheWholeVolume) {
    // A voice of a fifth of a second, then a voice floor that names no audio.
    auto shortVoice = home.path() / "short.wav";
    // 1600 samples lasting a fifth of a second means 8000 samples a second.
    testing_support::writeFile(shortVoice, AmrWavConverter::wavBytes(std::vector<std::int16_t>(1600, 1000)));
    auto first = std::make_shared<QVCommentContentRequest_Comments>();
    first->typeKey = 1;
    first->soundUrlKey = "file://" + shortVoice.string();
    first->soundSecondKey = 1;
    // A voice by its type, but soundUrlKey is left unset. The chain must end here without marking
    // this floor as playing.
    auto second = std::make_shared<QVCommentContentRequest_Comments>();
    second->typeKey = 1;
    auto comment = addComment(0, "");
    comment->layersKey = std::vector<QVCommentPtr>{first, second};
    // addComment() has already loaded the table with no floors. The two added since become rows
    // only through another reload and layout.
    page->commentTableView->reloadData();
    window->layoutIfNeeded();
    // Floors are the rows of their comment's section, so row 0 of section 2 is the first floor.
    auto cell = std::dynamic_pointer_cast<QVCommentContentCell>(
        page->commentTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 2)));
    ASSERT_TRUE(cell && cell->soundView);
    cell->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(first->playingKey);
    EXPECT_FLOAT_EQ(videoVolume(), 0.2f);
    // The voice plays on the page's clock until its end.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        // Each check of the condition moves the manual clock by 0.1 seconds. Without this the
        // voice would never reach its end.
        pass(0.1);
        return !first->playingKey;
    }));
    EXPECT_FALSE(second->playingKey);
    EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
}

TEST_F(PlayPageVoiceComments, OnlyACommentTheTapPlaysShowsAVoiceBubble) {
    struct Case {
        std::optional<std::int64_t> type;
        bool voice;
    };
    // Type 1 alone counts as a voice. An unset type, 0 and 2 show text, although each comment here
    // has a playable address.
    const Case cases[] = {{1, true}, {std::nullopt, false}, {0, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? std::to_string(*c.type) : std::string("no type"));
        // Drops the previous case's comment, so that the new one is section 2 again.
        page->commentList->commentContentArray.resize(2);
        auto comment = addComment(c.type, localVoice());
        auto footer = footerOf(2);
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->soundView->isHidden(), !c.voice);
        EXPECT_EQ(footer->commentLabel->isHidden(), c.voice);
        // Both sides are booleans: the footer must be 51.5 high for a voice and any other height
        // for text.
        EXPECT_EQ(page->commentTableView->rectForFooterInSection(2).size.height == 51.5, c.voice);
        // What the footer offers to play, the page plays.
        footer->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // The action is sent straight to the button, so it arrives even when the bubble is hidden.
        // For text comments the page itself must decline to play.
        EXPECT_EQ(comment->playingKey, c.voice);
        EXPECT_FLOAT_EQ(videoVolume(), c.voice ? 0.2f : 1.0f);
        if (c.voice) {
            // A second tap stops the voice, which also leaves nothing playing when the next case
            // begins.
            footer->soundView->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
            EXPECT_FALSE(comment->playingKey);
            EXPECT_FLOAT_EQ(videoVolume(), 1.0f);
        }
    }
}

}  // namespace
