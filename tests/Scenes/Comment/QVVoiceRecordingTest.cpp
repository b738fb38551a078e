/*
 * Records from a sound file used as microphone input, then checks the AMR result, its playback and
 * the conversions between AMR and WAV. recordFor moves the main loop's clock by hand while a
 * QVAudioRecorder runs, so seconds of sound need no real waiting, and then lets the real clock run
 * until the result arrives. Clock and input file are shared by the whole process, so the fixture
 * resets both after each test. The speech test needs ffprobe and a tool that can make a sound.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Scenes/Comment/QVAudioPlayer.h"
#include "Scenes/Comment/QVAudioRecorder.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

// A spoken sentence (espeak-ng or sox; ffmpeg's tone when neither is installed) as a WAV file.
std::optional<std::filesystem::path> makeSpeech(const std::filesystem::path& folder) {
    auto wav = folder / "speech.wav";
    std::string command;
    if (auto espeak = testing_support::findTool("espeak-ng"); !espeak.empty()) {
        command = espeak + " -v en -s 150 -w " + wav.string() + " 'this is a voice comment on the video'";
    } else if (auto sox = testing_support::findTool("sox"); !sox.empty()) {
        // The tone lasts 2.3 seconds here and with ffmpeg, above the one second that the speech
        // test requires.
        command = sox + " -n -r 16000 -c 1 -b 16 " + wav.string() + " synth 2.3 sine 300-900";
    } else if (auto ffmpeg = testing_support::findTool("ffmpeg"); !ffmpeg.empty()) {
        command = ffmpeg + " -v error -y -f lavfi -i sine=frequency=440:duration=2.3 -ac 1 -c:a pcm_s16le " +
                  wav.string();
    } else {
        return std::nullopt;
    }
    // Only the first tool found is tried. If it fails or leaves no file, the result is the same as
    // with no tool at all.
    if (testing_support::runCommand(command + " > /dev/null 2>&1") != 0 || !std::filesystem::exists(wav)) {
        return std::nullopt;
    }
    return wav;
}

// Seconds of sound in a 16-bit PCM WAV file (whatever its rate and channels).
double wavSeconds(const std::filesystem::path& wav) {
    std::string probe;
    auto ffprobe = testing_support::findTool("ffprobe");
    testing_support::runCommand(
        ffprobe + " -v error -show_entries format=duration -of csv=p=0 " + wav.string(), &probe);
    // Output that is not a number becomes 0, which the caller's check for more than one second
    // catches.
    return std::atof(probe.c_str());
}

class VoiceRecording : public ::testing::Test {
  protected:
    void TearDown() override {
        // TearDown also runs when an ASSERT has ended the test early, so a stopped clock or an old
        // input file does not reach the next test.
        RunLoop::main().setManualClock(false);
        AVAudioRecorder::setInputFile(std::nullopt);
    }

    // Records `seconds` of the main loop's clock from the current input.
    std::pair<std::optional<QVAudioInfo>, std::shared_ptr<Error>> recordFor(
        double seconds, std::vector<int>* levels = nullptr) {
        auto recorder = std::make_shared<QVAudioRecorder>();
        // The outer optional tells whether the handler has run at all; the pair inside holds what
        // it was given.
        std::optional<std::pair<std::optional<QVAudioInfo>, std::shared_ptr<Error>>> result;
        recorder->completeHandler = [&](std::optional<QVAudioInfo> info, std::shared_ptr<Error> error) {
            result = std::make_pair(info, error);
        };
        RunLoop::main().setManualClock(true);
        if (levels) {
            levels->push_back(recorder->powerLevel());
        }
        recorder->record();
        // Takes only the steps of 0.1 that fit in whole. For 0.25 seconds that is two steps, and
        // the advance after the loop adds the remaining 0.05. For 0 the loop does not run.
        for (double at = 0; at + 0.1 <= seconds; at += 0.1) {
            RunLoop::main().advance(0.1);
            if (levels) {
                levels->push_back(recorder->powerLevel());
            }
        }
        // The rest is taken from the recorder's own time and not from the loop variable, which
        // also evens out the rounding of the added steps.
        RunLoop::main().advance(seconds - recorder->recorder->currentTime());
        recorder->stop();
        // The handler's result comes through the main loop after stop, so the real clock is
        // switched on again before waiting for it.
        RunLoop::main().setManualClock(false);
        EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return result.has_value(); }));
        return result.value_or(std::make_pair(std::nullopt, nullptr));
    }
};

TEST_F(VoiceRecording, SpeechBecomesAnAmrFileOfTheSameLengthThatPlaysToItsEnd) {
    auto ffprobe = testing_support::findTool("ffprobe");
    testing_support::TempHome scratch(false);
    auto speech = makeSpeech(scratch.path());
    if (ffprobe.empty() || !speech) {
        SKIP_FOR_MISSING_TOOL() << "needs ffprobe and a speech or tone maker";
    }
    double seconds = wavSeconds(*speech);
    ASSERT_GT(seconds, 1.0);
    AVAudioRecorder::setInputFile(speech->string());
    std::vector<int> levels;
    auto [info, error] = recordFor(seconds, &levels);
    ASSERT_EQ(error, nullptr);
    ASSERT_TRUE(info.has_value());
    // The clock was moved by hand, so the recorded length is exact and the tolerance covers
    // floating-point error only.
    EXPECT_NEAR(info->duration, seconds, 1e-6);
    ASSERT_EQ(info->filePath.rfind("file://", 0), 0u);
    auto amr = info->filePath.substr(7);
    // These six bytes open every single-channel AMR narrowband file.
    EXPECT_EQ(testing_support::readFile(amr).substr(0, 6), "#!AMR\n");
    // Silent before recording, louder than silence while the sentence is spoken.
    EXPECT_EQ(levels.front(), 0);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), -8);

    std::string probe;
    ASSERT_EQ(testing_support::runCommand(ffprobe +
                                              " -v error -show_entries stream=codec_name:format=duration"
                                              " -of json " +
                                              amr,
                                          &probe),
              0);
    // With exceptions turned off, unreadable output gives a discarded value, and the next line
    // reports it as a failed check together with the text.
    auto probed = nlohmann::json::parse(probe, nullptr, false);
    ASSERT_TRUE(probed.is_object()) << probe;
    EXPECT_EQ(probed["streams"][0]["codec_name"], "amr_nb");
    EXPECT_NEAR(std::atof(probed["format"]["duration"].get<std::string>().c_str()), seconds, 0.1);

    auto player = std::make_shared<QVAudioPlayer>();
    player->urlString = info->filePath;
    int completed = 0;
    int stopped = 0;
    player->completeHandler = [&] { ++completed; };
    player->stopHandler = [&] { ++stopped; };
    player->play();
    // play has decoded the AMR into a file of its own by the time it returns. That file must not
    // be the recorder's working file, and it is removed once the sound has ended.
    auto decoded = player->playingPath().substr(7);
    EXPECT_TRUE(std::filesystem::exists(decoded));
    EXPECT_NE(decoded, QVAudioRecorder::recordingPath());
    ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return completed > 0; }));
    // A sound that reaches its end reports to completeHandler alone; stopHandler answers a call of
    // stop, as the next test shows.
    EXPECT_EQ(stopped, 0);
    EXPECT_FALSE(std::filesystem::exists(decoded));
    // The decoded sound lasts as long as the recording.
    auto samples = AmrWavConverter::decodeAmr(testing_support::readFile(amr));
    ASSERT_TRUE(samples.has_value());
    // AMR stores whole frames of 20 ms, so the decoded length may differ from the recording by up
    // to one frame; 0.021 leaves a little room above that.
    EXPECT_NEAR(static_cast<double>(samples->size()) / 8000, seconds, 0.021);
}

// Two players run at once, one with 30 seconds of sound and one with half a second. The end of the
// short sound must be matched to its own player and not be taken by the long one as its end.
TEST_F(VoiceRecording, AnotherItemsEndLeavesAPlayerPlaying) {
    auto samples = std::vector<std::int16_t>(8000 * 30, 1000);
    auto shortSamples = std::vector<std::int16_t>(8000 / 2, 1000);
    testing_support::TempHome scratch(false);
    testing_support::writeFile(scratch.path() / "long.amr", AmrWavConverter::encodeAmr(samples));
    // The short sound is given as WAV and the long one as AMR, so the player is fed both formats.
    testing_support::writeFile(scratch.path() / "short.wav", AmrWavConverter::wavBytes(shortSamples));
    auto longPlayer = std::make_shared<QVAudioPlayer>();
    longPlayer->urlString = "file://" + (scratch.path() / "long.amr").string();
    int longCompleted = 0;
    int longStopped = 0;
    longPlayer->completeHandler = [&] { ++longCompleted; };
    longPlayer->stopHandler = [&] { ++longStopped; };
    longPlayer->play();
    auto shortPlayer = std::make_shared<QVAudioPlayer>();
    shortPlayer->urlString = "file://" + (scratch.path() / "short.wav").string();
    bool shortCompleted = false;
    shortPlayer->completeHandler = [&] { shortCompleted = true; };
    shortPlayer->play();
    ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return shortCompleted; }));
    // Lets whatever the short sound's end has queued on the main loop run before the long player's
    // count is read.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(longCompleted, 0);
    longPlayer->stop();
    EXPECT_EQ(longStopped, 1);
    EXPECT_EQ(longCompleted, 0);
}

TEST_F(VoiceRecording, NumbersRecordingsAndReportsAnEmptyOne) {
    auto folder = Sandbox::temporaryDirectory() + "/audio";
    // Files left from earlier recordings would shift the numbering, so the folder starts out
    // empty. With 0.amr and 1.amr in place the next free name is 2.amr.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    testing_support::writeFile(folder + "/0.amr", "x");
    testing_support::writeFile(folder + "/1.amr", "x");
    EXPECT_EQ(QVAudioRecorder::nextAmrPath(), folder + "/2.amr");

    // Stopped without the clock having moved, the recorder has no sound to convert and reports an
    // error in place of a recording.
    auto [info, error] = recordFor(0);
    EXPECT_FALSE(info.has_value());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), "Audio");
    EXPECT_EQ(error->code(), 12345);
    EXPECT_EQ(error->localizedDescription(), "转换失败");

    // With no microphone input the recording is silence, still a recording.
    auto [silent, silentError] = recordFor(0.5);
    ASSERT_EQ(silentError, nullptr);
    ASSERT_TRUE(silent.has_value());
    // Still number 2: the empty recording before it left no file behind that would have used the
    // number up.
    EXPECT_EQ(silent->filePath, "file://" + folder + "/2.amr");
}

}  // namespace

// Gaps in an AMR stream are single bytes between frames of 32. A reader that stopped at the first
// gap, or stepped over it by a full frame, would lose speech, so both the decoder and the file
// conversion must return every speech frame.
TEST_F(VoiceRecording, FramesWithoutDataDoNotCutTheVoiceShort) {
    // One second of speech frames with a no-data frame (its header byte alone) after every tenth.
    auto speech = AmrWavConverter::encodeAmr(std::vector<std::int16_t>(8000, 1000));
    const std::string magic = "#!AMR\n";
    ASSERT_EQ(speech.rfind(magic, 0), 0u);
    constexpr std::size_t kSpeechFrameBytes = 32;
    // The loop below cuts at fixed steps of 32 bytes, which is right only if the stream consists
    // of whole frames of that size.
    ASSERT_EQ((speech.size() - magic.size()) % kSpeechFrameBytes, 0u);
    std::string withGaps = magic;
    std::size_t frames = 0;
    for (std::size_t at = magic.size(); at < speech.size(); at += kSpeechFrameBytes) {
        withGaps += speech.substr(at, kSpeechFrameBytes);
        // frames counts the speech frames alone. 8000 samples are 50 frames of 160, so five gaps
        // go in.
        if (++frames % 10 == 0) {
            // The frame type stands in bits 3 to 6 of the header byte, and type 15 means no data.
            // 0x04 marks the frame as good, so the byte is 0x78 | 0x04 = 0x7C.
            withGaps.push_back(static_cast<char>(15 << 3 | 0x04));
        }
    }
    testing_support::TempHome scratch(false);
    auto amr = scratch.path() / "gaps.amr";
    auto wav = scratch.path() / "gaps.wav";
    testing_support::writeFile(amr, withGaps);
    ASSERT_EQ(AmrWavConverter::amrToWav(amr.string(), wav.string()), 1);
    auto samples = AmrWavConverter::decodeAmr(withGaps);
    ASSERT_TRUE(samples.has_value());
    // The gaps add no samples of their own: 50 speech frames give 8000 samples, as many as were
    // encoded.
    EXPECT_EQ(samples->size(), frames * AmrWavConverter::kFrameSamples);
    // The WAV holds every speech frame: a 44-byte header and two bytes a sample.
    EXPECT_EQ(std::filesystem::file_size(wav), 44 + 2 * frames * AmrWavConverter::kFrameSamples);
}
