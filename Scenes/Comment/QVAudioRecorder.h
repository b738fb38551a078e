#pragma once
// Records one voice comment: speech captured as 8 kHz mono 16-bit PCM into "Documents/recording.wav",
// then converted into a new numbered AMR-NB file of the temporary folder "audio" and handed over as a
// QVAudioInfo. The completion is called once per recording, on the main run loop.

#include <functional>
#include <memory>
#include <optional>

#include "Scenes/Comment/QVAudioInfo.h"
#include "platform/avfoundation/AVAudioRecorder.h"

class Error;

class QVAudioRecorder : public AVAudioRecorderDelegate, public std::enable_shared_from_this<QVAudioRecorder> {
  public:
    static constexpr const char* kErrorDomain = "Audio";
    static constexpr long kErrorCode = 12345;
    using CompleteHandler =
        std::function<void(std::optional<QVAudioInfo> audioInfo, std::shared_ptr<Error> error)>;

    double recordedTime = 0;
    std::shared_ptr<AVAudioRecorder> recorder;
    CompleteHandler completeHandler;

    void record();
    void stop();
    // The level the input bar draws: (average power in dB + 80) / 10, truncated; 0 without a recorder.
    int powerLevel() const;

    void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, std::shared_ptr<Error> error) override;

    // "Documents/recording.wav" under the home folder.
    static std::string recordingPath();
    // The next numbered AMR path in the temporary folder "audio"; none when the folder cannot be made.
    static std::optional<std::string> nextAmrPath();

  private:
    void report(const std::string& message);
};
