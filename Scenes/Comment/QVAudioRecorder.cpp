/*
 * Captures speech into one fixed WAV file and converts it to AMR once the recorder reports that it
 * has finished. stop only notes the length and ends the capture. The result comes later, through
 * the delegate callback, which passes either a QVAudioInfo or an error to completeHandler. The
 * object must be owned by a shared_ptr for the weak delegate to reach it.
 */
#include "Scenes/Comment/QVAudioRecorder.h"

#include <cmath>

#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"

std::string QVAudioRecorder::recordingPath() {
    return Sandbox::documentsDirectory() + "/recording.wav";
}

std::optional<std::string> QVAudioRecorder::nextAmrPath() {
    auto& files = FileManager::defaultManager();
    auto folder = Sandbox::temporaryDirectory() + "/audio";
    bool isFolder = false;
    // A plain file of that name does not count as the folder.
    if (!(files.fileExistsAtPath(folder, &isFolder) && isFolder) &&
        !files.createDirectoryAtPath(folder, true)) {
        return std::nullopt;
    }
    std::shared_ptr<Error> error;
    auto entries = files.contentsOfDirectoryAtPath(folder, &error);
    if (error) {
        return std::nullopt;
    }
    // The number is the count of entries already there: "0.amr" in an empty folder, "3.amr" when
    // it holds three.
    return folder + "/" + std::to_string(entries.size()) + ".amr";
}

void QVAudioRecorder::record() {
    nlohmann::json settings = {{AVSampleRateKey, 8000.0},    {AVFormatIDKey, kAudioFormatLinearPCM},
                               {AVNumberOfChannelsKey, 1},   {AVEncoderBitRateKey, 12800},
                               {AVLinearPCMBitDepthKey, 16}, {AVEncoderAudioQualityKey, 96}};
    std::shared_ptr<Error> error;
    recorder = AVAudioRecorder::recorderWithURL("file://" + recordingPath(), settings, &error);
    if (!recorder) {
        report("create recorder failed!");
        return;
    }
    if (!AVAudioSession::sharedInstance().setCategory(AVAudioSessionCategoryPlayAndRecord)) {
        report("setting category error!");
        return;
    }
    recorder->prepareToRecord();
    // powerLevel reads the meters, which are only kept up to date with metering on.
    recorder->meteringEnabled = true;
    recorder->delegate = weak_from_this();
    recorder->record();
}

void QVAudioRecorder::stop() {
    if (!recorder) {
        return;
    }
    // Read before stopping, because the recorder's current time is valid only while it records.
    // The finish callback uses the saved value.
    recordedTime = recorder->currentTime();
    recorder->stop();
}

int QVAudioRecorder::powerLevel() const {
    if (!recorder) {
        return 0;
    }
    recorder->updateMeters();
    // An average of -35.5 dB gives 4.45 and so 4, and 0 dB gives 8. Levels of -90 dB and lower
    // come out negative.
    return static_cast<int>(std::trunc((recorder->averagePowerForChannel(0) + 80) / 10));
}

void QVAudioRecorder::audioRecorderDidFinishRecording(AVAudioRecorder&, bool successfully) {
    if (!successfully) {
        report("recorder completed failed!");
        return;
    }
    auto amrPath = nextAmrPath();
    if (!amrPath) {
        report("未找到地址");
        return;
    }
    // The converter answers 1 for success.
    if (AmrWavConverter::wavToAmr(recordingPath(), *amrPath) != 1) {
        report("转换失败");
        return;
    }
    if (completeHandler) {
        completeHandler(QVAudioInfo{"file://" + *amrPath, recordedTime}, nullptr);
    }
}

void QVAudioRecorder::audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, std::shared_ptr<Error>) {
    report("recorder encode error!");
}

void QVAudioRecorder::report(const std::string& message) {
    if (completeHandler) {
        completeHandler(std::nullopt,
                        Error::make(kErrorDomain, kErrorCode, {{LocalizedDescriptionKey, message}}));
    }
}
