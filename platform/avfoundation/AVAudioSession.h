#pragma once
// The shared audio session: its category, the microphone record permission (decided by tests or by the
// answer they preset for the request) and the route-change notification.

#include <functional>
#include <mutex>
#include <string>

inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
// User-info key of the route-change notification; reason 2 is "old device unavailable".
inline constexpr const char* AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr int AVAudioSessionRouteChangeReasonOldDeviceUnavailable = 2;

enum class AVAudioSessionRecordPermission { Undetermined, Denied, Granted };

class AVAudioSession {
  public:
    static AVAudioSession& sharedInstance();

    std::string category() const;
    bool setCategory(const std::string& category);
    bool setActive(bool active);
    bool isActive() const;

    AVAudioSessionRecordPermission recordPermission() const;
    // Asks the user (once): an undetermined permission takes the preset answer; the reply comes at once.
    void requestRecordPermission(const std::function<void(bool granted)>& reply);
    // What the user answers when asked; tests set it, as they set the permission itself.
    void setUserAnswer(bool grants);
    void setRecordPermission(AVAudioSessionRecordPermission permission);

    // The system's output volume, 0 to 1; the system (its buttons, the volume view) sets it, clamped.
    double outputVolume() const;
    void setOutputVolume(double volume);

    // Posts the route-change notification with the reason, as the phone does when headphones go.
    void postRouteChange(int reason);
    void reset();

  private:
    mutable std::mutex mutex_;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    AVAudioSessionRecordPermission permission_ = AVAudioSessionRecordPermission::Undetermined;
    bool userGrants_ = true;
    double outputVolume_ = kDefaultOutputVolume;
    static constexpr double kDefaultOutputVolume = 0.5;
};
