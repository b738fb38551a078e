#pragma once
// A recorder that only meters: it takes the microphone level that the stand-in's input is set to (in
// decibels, -160 for silence, 0 for full scale) and writes nothing; voice search records to "/dev/null"
// for the meter alone. A recorder can be refused at creation, as the phone refuses one without a device.

#include <map>
#include <memory>
#include <string>

class Error;

class AVAudioRecorder {
  public:
    // None, with the error, while recorders are refused.
    static std::shared_ptr<AVAudioRecorder> make(const std::string& url,
                                                 const std::map<std::string, double>& settings,
                                                 std::shared_ptr<Error>* error);

    bool prepareToRecord();
    void setMeteringEnabled(bool enabled) { metering_ = enabled; }
    bool isMeteringEnabled() const { return metering_; }
    bool record();
    void stop();
    bool isRecording() const { return recording_; }
    void updateMeters();
    float averagePowerForChannel(long channel) const;

    // The microphone's level in decibels, read at each meter update.
    static void setInputLevel(float decibels);
    // Whether new recorders are refused.
    static void setRefused(bool refused);
    static void reset();

  private:
    bool metering_ = false;
    bool recording_ = false;
    float average_ = -160;
};
