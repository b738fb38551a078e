/*
 * Holds the audio session state of the process in memory: category, active flag, record permission
 * and output volume. Callers share one instance, and its mutex covers each read and write of that
 * state. Setters for the permission, the user's answer and the volume stand in for the user and
 * the device, while route changes go out as notifications without being stored.
 */
#include "platform/avfoundation/AVAudioSession.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"

AVAudioSession& AVAudioSession::sharedInstance() {
    static AVAudioSession session;
    return session;
}

std::string AVAudioSession::category() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

bool AVAudioSession::setCategory(const std::string& category) {
    // An empty name is refused and the current category kept; other names are accepted unchecked.
    if (category.empty()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    return true;
}

bool AVAudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = active;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

AVAudioSessionRecordPermission AVAudioSession::recordPermission() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return permission_;
}

void AVAudioSession::requestRecordPermission(const std::function<void(bool granted)>& reply) {
    bool granted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The user's answer is applied only while undecided. After a denial, setUserAnswer(true)
        // changes nothing until the permission is set or reset to Undetermined.
        if (permission_ == AVAudioSessionRecordPermission::Undetermined) {
            permission_ = userGrants_ ? AVAudioSessionRecordPermission::Granted
                                      : AVAudioSessionRecordPermission::Denied;
        }
        granted = permission_ == AVAudioSessionRecordPermission::Granted;
    }
    // Called after the lock is released, since a reply that queries the session would otherwise
    // lock the non-recursive mutex twice. It runs before this method returns.
    if (reply) {
        reply(granted);
    }
}

void AVAudioSession::setUserAnswer(bool grants) {
    std::lock_guard<std::mutex> lock(mutex_);
    userGrants_ = grants;
}

void AVAudioSession::setRecordPermission(AVAudioSessionRecordPermission permission) {
    std::lock_guard<std::mutex> lock(mutex_);
    permission_ = permission;
}

void AVAudioSession::postRouteChange(int reason) {
    NotificationCenter::defaultCenter().postNotificationName(AVAudioSessionRouteChangeNotification, nullptr,
                                                             {{AVAudioSessionRouteChangeReasonKey, reason}});
}

double AVAudioSession::outputVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputVolume_;
}

void AVAudioSession::setOutputVolume(double volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Out-of-range volumes are pulled to the nearest end: 1.4 is stored as 1.0.
    outputVolume_ = std::clamp(volume, 0.0, 1.0);
}

void AVAudioSession::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
    permission_ = AVAudioSessionRecordPermission::Undetermined;
    userGrants_ = true;
    outputVolume_ = kDefaultOutputVolume;
}
