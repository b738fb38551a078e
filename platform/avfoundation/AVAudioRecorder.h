#pragma once
// Records the microphone into a 16-bit linear PCM WAV file. There is no microphone here: the input is a
// WAV file the test or the tool names (setInputFile), mixed to mono and resampled to the recording's rate,
// and it is captured at the pace of the main run loop's clock, so a recording of n seconds takes n seconds
// of that clock (tests move a manual clock). Past the input's end the microphone hears silence.
// Metering reports the average power of the last tenth of a second captured, in decibels (-160 silence), or
// the steady level a test sets. Formats other than 16-bit linear PCM are metered only: nothing is written.
// Recorders can be refused, as the phone refuses one without a usable input.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class AVAudioRecorder;
class Error;

inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* AVEncoderBitRateKey = "AVEncoderBitRateKey";
inline constexpr const char* AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
inline constexpr const char* AVEncoderAudioQualityKey = "AVEncoderAudioQualityKey";
// The one format this recorder writes.
inline constexpr int kAudioFormatLinearPCM = 1819304813;

class AVAudioRecorderDelegate {
  public:
    virtual ~AVAudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) {
        (void)recorder;
        (void)successfully;
    }
    virtual void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, std::shared_ptr<Error> error) {
        (void)recorder;
        (void)error;
    }
};

class AVAudioRecorder : public std::enable_shared_from_this<AVAudioRecorder> {
  public:
    // None, with the error set, while recorders are refused, when the rate is out of range, a linear PCM
    // recording is not mono 16-bit, or the file's folder does not exist.
    static std::shared_ptr<AVAudioRecorder> recorderWithURL(const std::string& fileURL,
                                                            const nlohmann::json& settings,
                                                            std::shared_ptr<Error>* error);
    // The WAV file the microphone hears; none: silence.
    static void setInputFile(std::optional<std::string> wavPath);
    // A steady microphone level in decibels that meters report instead of what was captured; none: measure.
    static void setInputLevel(std::optional<float> decibels);
    static void setRefused(bool refused);
    // No input file, no steady level, recorders allowed.
    static void reset();

    std::weak_ptr<AVAudioRecorderDelegate> delegate;
    bool meteringEnabled = false;

    bool prepareToRecord();
    bool record();
    // Writes the file and tells the delegate on the main run loop.
    void stop();
    bool isRecording() const { return recording_; }
    // Seconds recorded so far.
    double currentTime() const;
    void updateMeters();
    float averagePowerForChannel(int channel) const;

  private:
    AVAudioRecorder(std::string path, int sampleRate, bool writesFile);
    // Takes what the microphone heard up to now.
    void capture();

    std::string path_;
    int sampleRate_;
    bool writesFile_;
    bool recording_ = false;
    double startedAt_ = 0;
    std::vector<std::int16_t> input_;
    std::vector<std::int16_t> captured_;
    float averagePower_ = -160;
};
