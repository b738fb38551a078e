#include <gtest/gtest.h>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/VisibleAlert.h"
#include "tests/Scenes/Search/SearchTestPage.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

class VoiceSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        world.open();
        AlertRegistry::reset();
    }
    // The clock and the input file belong to the whole process. A test that stops early on a
    // failed assertion would otherwise leave the next one with a clock that stands still.
    void TearDown() override {
        RunLoop::main().setManualClock(false);
        AVAudioRecorder::setInputFile(std::nullopt);
        AlertRegistry::reset();
        world.close();
    }

    // Opens voice search from the page's strip, after something was typed.
    std::shared_ptr<QVSearchSiriView> openFromStrip() {
        // Text is typed first so that a test can see the overlay empty the field when it opens.
        world.view->searchBarView->searchField->setText("typed");
        world.view->searchMenuView->siriButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        return currentSiriView();
    }

    // Builds a result in the recognizer's shape, where the words are the keys and the values are
    // not used: heard({"芈月传"}) gives [{"芈月传": ""}].
    static nlohmann::json heard(std::initializer_list<const char*> keys) {
        nlohmann::json words = nlohmann::json::object();
        for (const char* key : keys) {
            words[key] = "";
        }
        return nlohmann::json::array({words});
    }

    search_test::SearchPageWorld world;
};

// Follows one recognition from the opened overlay to the result list: placeholder words are passed
// over, the first real word ends listening, and the search runs with that word.
TEST_F(VoiceSearch, TheFirstWordHeardIsShownAsRecognisedThenSearched) {
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->superview(), world.view);
    EXPECT_EQ(world.view->searchBarView->searchField->text(), "");
    EXPECT_TRUE(world.view->searchBarView->isHidden());
    EXPECT_TRUE(world.view->searchContentView->isHidden());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("FromVoice"), "FromVoice");
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Begining);
    EXPECT_EQ(overlay->recognizedText, "");
    EXPECT_EQ(IFlySpeechUtility::lastInitialisation(), "appid=5a1c3e07");
    auto recognizer = IFlyRecognizerView::lastMade();
    ASSERT_NE(recognizer, nullptr);
    EXPECT_TRUE(recognizer->isListening());
    // Compares the order in which the parameters were set as well as their names.
    EXPECT_EQ(recognizer->parameterOrder(),
              (std::vector<std::string>{"domain", "vad_bos", "asr_ptt", "sample_rate", "result_type"}));

    // Both keys are spellings of null, so there is no word to search and the overlay goes on
    // listening.
    recognizer->deliverResult(heard({"null", "(null)"}), true);
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Begining);
    EXPECT_TRUE(recognizer->isListening());

    // "NULL" is passed over in the same result that holds a real word, so a placeholder doesn't
    // spoil the word beside it.
    recognizer->deliverResult(heard({"NULL", "远山"}), false);
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Ended);
    EXPECT_FALSE(recognizer->isListening());
    // With the delegate gone, later results no longer reach the overlay and can't start a second
    // search.
    EXPECT_EQ(recognizer->delegate(), nullptr);
    EXPECT_FALSE(overlay->loadView->isHidden());
    EXPECT_TRUE(overlay->promptLabel->isHidden());

    // The word isn't searched at once. Until the delay has run the overlay stays up with its
    // loading view in place of the prompt.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return world.shownResults() != nullptr; }));
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(overlay->recognizedText, "远山");
    EXPECT_FALSE(world.view->searchBarView->isHidden());
    EXPECT_EQ(world.view->searchBarView->searchField->text(), "远山");
    // The bar is back, so the content starts below its 64 points and is 667 - 64 = 603 high.
    EXPECT_EQ(world.view->searchContentView->frame(), (CGRect{0, 64, 375, 667 - 64}));
    EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["wd"], "远山");
    EXPECT_EQ(QVSearchHistoryManager::shared().items, (std::vector<std::string>{"远山"}));
    auto records = search_test::queryRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("input"), "1");
    EXPECT_EQ(records[0].value("sa"), "0");
}

// Pins the delay from both sides: nothing has happened at 1.9 seconds, and the 0.1 that completes
// 2.0 closes the overlay, fills the field and starts the request.
TEST_F(VoiceSearch, AHeardTitleIsSearchedTwoSecondsLaterOnTheRunLoopClock) {
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    // The clock is held before the word is delivered, so that the delay is counted from a known
    // moment.
    RunLoop::main().setManualClock(true);
    IFlyRecognizerView::lastMade()->deliverResult(heard({"芈月传"}), true);
    auto& searches = QVSearchResultState::shared();
    RunLoop::main().advance(1.9);
    EXPECT_EQ(overlay->superview(), world.view);
    EXPECT_FALSE(overlay->loadView->isHidden());
    EXPECT_EQ(searches.currentSearchRequest, nullptr);
    EXPECT_EQ(world.view->searchBarView->searchField->text(), "");

    RunLoop::main().advance(0.1);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(overlay->recognizedText, "芈月传");
    EXPECT_NE(searches.currentSearchRequest, nullptr);
    EXPECT_EQ(world.view->searchBarView->searchField->text(), "芈月传");
    // The reply comes from the server in real time, so the clock is let go before waiting for it.
    RunLoop::main().setManualClock(false);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return world.shownResults() != nullptr; }));
    EXPECT_EQ(search_test::queriesTo("/tovik/search").back()["wd"], "芈月传");
    EXPECT_EQ(QVSearchHistoryManager::shared().items, (std::vector<std::string>{"芈月传"}));
}

// Leaving without a word must have no trace: no history entry, no query record and no request.
TEST_F(VoiceSearch, TheBottomBarReturnsToTypingWithTheKeyboardUp) {
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    overlay->searchBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Ended);
    EXPECT_NE(world.shownPanel(), nullptr);
    auto field = world.view->searchBarView->searchField;
    // The overlay goes at once, but the field takes the focus later, so this is waited for.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return field->isFirstResponder(); }));
    EXPECT_EQ(world.view->searchBarView->frame(), (CGRect{0, 0, 375, 64}));
    EXPECT_TRUE(QVSearchHistoryManager::shared().items.empty());
    EXPECT_TRUE(search_test::queryRecords().empty());
    EXPECT_TRUE(search_test::queriesTo("/tovik/search").empty());
}

// A tap acts by state: while Listening it stops, and when Ended it starts over.
TEST_F(VoiceSearch, TapsStopAndRestartAndAnErrorLeavesTheOverlayEnded) {
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return overlay->state == QVSearchSiriView::SiriState::Listening; }));
    overlay->tapAction();
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Ended);
    EXPECT_EQ(overlay->promptLabel->text(), "轻触屏幕重新识别声音");
    EXPECT_EQ(overlay->promptLabel2->text(), "");
    // Puts in a leftover text to show that a restart clears it.
    overlay->recognizedText = "old";
    overlay->tapAction();
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Begining);
    EXPECT_EQ(overlay->recognizedText, "");
    EXPECT_EQ(overlay->promptLabel->text(), "正在倾听中…");

    IFlyRecognizerView::lastMade()->deliverError(Error::make("speech", 1));
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Ended);
    // After an error the overlay stays on the page, so a tap or another opening can start it
    // again.
    EXPECT_EQ(overlay->superview(), world.view);

    // Opening again reuses the overlay and starts it.
    showVoiceSearch();
    EXPECT_EQ(currentSiriView(), overlay);
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Begining);
}

// A level of 0 dB is a factor of 1, and with the 0.2 added in the tone test below that gives 1.2.
// At -160 dB next to nothing is left and the amplitude rests at 0.5.
TEST_F(VoiceSearch, TheWavesFollowTheMicrophoneAndLieFlatWhenStopped) {
    struct Case {
        float decibels;
        float amplitude;
    };
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    auto waves = overlay->siriView;
    for (const auto& c : {Case{0, 1.2f}, Case{-160, 0.5f}}) {
        AVAudioRecorder::setInputLevel(c.decibels);
        float phaseBefore = waves->phase;
        // A changed phase shows that a frame was drawn after the new level was set. The result of
        // the wait is dropped because the next line checks the amplitude anyway.
        RunLoop::main().runUntil(
            [&] { return waves->phase != phaseBefore && waves->amplitude == c.amplitude; }, 30);
        EXPECT_FLOAT_EQ(waves->amplitude, c.amplitude);
    }
    overlay->stop();
    EXPECT_EQ(waves->amplitude, 0);
    EXPECT_EQ(waves->phase, 0);
    // With an amplitude of 0 every point of every wave must lie on the middle line of the view.
    double middle = waves->bounds().size.height / 2;
    for (long wave = 0; wave < waves->numberOfWaves; ++wave) {
        auto points = waves->wavePoints(wave);
        ASSERT_FALSE(points.empty());
        for (const auto& point : points) {
            EXPECT_DOUBLE_EQ(point.y, middle);
        }
    }
}

TEST_F(VoiceSearch, TheWavesFollowTheLevelOfWhatTheMicrophoneHears) {
    // Half a second of a loud tone, then silence: the amplitude is the tone's RMS level above the floor, then
    // the idle amplitude.
    auto sox = testing_support::findTool("sox");
    if (sox.empty()) {
        SKIP_FOR_MISSING_TOOL() << "needs sox";
    }
    testing_support::TempHome folder(false);
    auto wav = folder.path() / "tone.wav";
    // Writes half a second of a 440 Hz sine with a peak of 0.9, followed by two seconds of
    // silence, as 16-bit mono at 44100 samples a second.
    ASSERT_EQ(testing_support::runCommand(sox + " -n -r 44100 -c 1 -b 16 " + wav.string() +
                                          " synth 0.5 sine 440 vol 0.9 pad 0 2 > /dev/null 2>&1"),
              0);
    AVAudioRecorder::setInputFile(wav.string());
    // Set before the overlay opens, so that its timers run on the held clock from the start.
    RunLoop::main().setManualClock(true);
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    auto waves = overlay->siriView;
    RunLoop::main().advance(0.4);
    // The RMS of a sine is its peak divided by the root of 2: 0.9 / 1.414 is about 0.636, and 0.2
    // more makes 0.836. At 0.4 seconds the tone is still sounding.
    EXPECT_NEAR(waves->amplitude, 0.9 / std::sqrt(2.0) + 0.2, 0.02);
    EXPECT_LT(waves->phase, 0);
    // This reaches 1.2 seconds, well past the end of the tone at 0.5 and still inside the silence,
    // which ends at 2.5.
    RunLoop::main().advance(0.8);
    EXPECT_FLOAT_EQ(waves->amplitude, waves->idleAmplitude);
}

// When the recorder can't be had, the prompt and the states go on as usual, but no recognizer
// starts and the waves stay flat.
TEST_F(VoiceSearch, WithoutARecorderTheOverlayPromptsButNothingListens) {
    AVAudioRecorder::setRefused(true);
    auto recognizerBefore = IFlyRecognizerView::lastMade();
    auto overlay = openFromStrip();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Begining);
    EXPECT_EQ(overlay->promptLabel->text(), "正在倾听中…");
    auto recognizer = IFlyRecognizerView::lastMade();
    // The same pointer as before means that none was made on opening. It may be null when no
    // earlier test made one, hence the check before isListening.
    EXPECT_TRUE(recognizer == recognizerBefore && (!recognizer || !recognizer->isListening()));
    RunLoop::main().setManualClock(true);
    RunLoop::main().advance(1.5);
    // The state moves on by time alone, so Listening here doesn't mean that anything is being
    // heard.
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Listening);
    EXPECT_EQ(overlay->siriView->amplitude, 0);
    EXPECT_EQ(overlay->siriView->phase, 0);
    overlay->tapAction();
    EXPECT_EQ(overlay->state, QVSearchSiriView::SiriState::Ended);
    AVAudioRecorder::setRefused(false);
}

// Opens twice in a row to show that the alert comes back at each opening and never twice at once.
TEST_F(VoiceSearch, ADeniedMicrophoneShowsTheSettingsAlertOncePerOpening) {
    AVAudioSession::sharedInstance().setRecordPermission(AVAudioSessionRecordPermission::Denied);
    auto openedBefore = UIApplication::sharedApplication().openedURLs().size();
    for (int opening = 1; opening <= 2; ++opening) {
        showVoiceSearch();
        // The overlay's waveform ticks every frame, so the main queue never runs dry while it listens.
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !AlertRegistry::visibleAlerts().empty(); }));
        ASSERT_EQ(AlertRegistry::visibleAlerts().size(), 1u);
        auto alert = AlertRegistry::topAlert();
        EXPECT_EQ(alert->alertTitle(), "您的麦克风尚未打开，进入系统设置打开");
        EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"取消", "打开"}));
        EXPECT_EQ(currentSiriView()->state, QVSearchSiriView::SiriState::Begining);
        // The first answer keeps the person here; the second takes them to the app's page in the settings.
        AlertRegistry::pressButton(opening == 1 ? "取消" : "打开");
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return AlertRegistry::visibleAlerts().empty(); }));
        // Cancelling opens no address, so the count is unchanged after the first round and one
        // higher after the second.
        EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(),
                  openedBefore + (opening == 1 ? 0 : 1));
    }
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), "app-settings:");
}

}  // namespace
