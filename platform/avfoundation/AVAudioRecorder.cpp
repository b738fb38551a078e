#include "platform/avfoundation/AVAudioRecorder.h"

#include <atomic>

#include "platform/foundation/Error.h"

namespace {

std::atomic<float> recorderInputLevel{-160};
std::atomic<bool> recordersRefused{false};

}  // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::make(const std::string&,
                                                       const std::map<std::string, double>&,
                                                       std::shared_ptr<Error>* error) {
    if (recordersRefused) {
        if (error) {
            *error = Error::make("NSOSStatusErrorDomain", 1718449215);
        }
        return nullptr;
    }
    return std::make_shared<AVAudioRecorder>();
}

bool AVAudioRecorder::prepareToRecord() {
    return true;
}

bool AVAudioRecorder::record() {
    recording_ = true;
    return true;
}

void AVAudioRecorder::stop() {
    recording_ = false;
}

void AVAudioRecorder::updateMeters() {
    average_ = metering_ && recording_ ? recorderInputLevel.load() : -160.0f;
}

float AVAudioRecorder::averagePowerForChannel(long) const {
    return average_;
}

void AVAudioRecorder::setInputLevel(float decibels) {
    recorderInputLevel = decibels;
}

void AVAudioRecorder::setRefused(bool refused) {
    recordersRefused = refused;
}

void AVAudioRecorder::reset() {
    recorderInputLevel = -160;
    recordersRefused = false;
}
