#include "App/API/UIDevice+QV.h"

#include "platform/avfoundation/AVAudioSession.h"

bool isMicrophoneGranted() {
    return AVAudioSession::sharedInstance().recordPermission() == AVAudioSessionRecordPermission::Granted;
}
