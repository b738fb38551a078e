#pragma once
// The object the player screen plays every address through: opens one address at a time with the media
// framework and reports what happens through observable properties (state above all), with seeking, play
// and pause, a download-speed figure and the volume controls. Made and driven on the main thread; every
// change reaches observers there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Scenes/Player/Views/OvPlayerView.h"
#include "platform/avfoundation/AVPlayer.h"
#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/foundation/Disposable.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/URL.h"

class DispatchSourceTimer;
class MPVolumeView;
class Timer;
class UISlider;

// Whether a value holds nothing: absent, null, an empty text, list or dictionary.
bool isEmptyValue(const nlohmann::json* value);
// An address is empty only when absent.
bool isEmptyValue(const std::optional<URL>& url);

class OvPlayer : public KeyValueObserving, public std::enable_shared_from_this<OvPlayer> {
  public:
    // Values of `state`.
    static constexpr std::uint64_t kStateLoading = 0;
    static constexpr std::uint64_t kStatePlaying = 1;
    static constexpr std::uint64_t kStatePaused = 2;
    static constexpr std::uint64_t kStateFinished = 3;
    static constexpr std::uint64_t kStateError = 99;
    static constexpr const char* kErrorDomain = "PlayerView";
    // The user-information key of an error's message.
    static constexpr const char* kErrorMessageKey = "description";
    // A play-start delay above this counts as this; zero or less means kDefaultTimeout.
    static constexpr std::int32_t kMaxTimeout = 600;
    static constexpr std::int32_t kDefaultTimeout = 15;
    // Seek tolerance before and after the target, seconds.
    static constexpr double kSeekTolerance = 10;
    static constexpr float kVolumeStep = 0.037f;
    // Unchanged speed samples in a row after which a stalled download shows 0.
    static constexpr int kStalledSamples = 5;

    static std::shared_ptr<OvPlayer> create();
    ~OvPlayer() override;

    // Opens the address (absent: fails with "video url empty").
    void setVideoUrl(const std::optional<URL>& url);
    void play();
    void pause();
    void seekTo(double seconds);
    // Sizes the one view of the wrapper and returns it.
    OvPlayerViewPtr playerViewWithFrame(const CGRect& frame);
    void readyVolume();
    // Moves the system volume by at most one step, against the sign of the offset.
    void getSystemVolumeAdd(double offset);
    void increaseVolumn();
    void decreaseVolumn();
    void mute();
    // The playback volume of this application's current player (not the system volume).
    void controlCurrentAPPVolume(float volume);

    // Properties; the setters tell observers on every call, also when the value does not change.
    const AVPlayerPtr& player() const { return player_; }
    void setPlayer(AVPlayerPtr player);
    const AVPlayer::TimeObserverToken& playerObserver() const { return playerObserver_; }
    void setPlayerObserver(AVPlayer::TimeObserverToken token);
    const AVPlayerItemPtr& playerItem() const { return playerItem_; }
    void setPlayerItem(AVPlayerItemPtr item);
    const AVURLAssetPtr& asset() const { return asset_; }
    void setAsset(AVURLAssetPtr asset);
    const std::vector<DisposablePtr>& disposeArray() const { return disposeArray_; }
    const OvPlayerViewPtr& view() const { return view_; }
    float volume() const { return volume_; }
    void setVolume(float volume);
    double progress() const { return progress_; }
    void setProgress(double progress);
    const std::optional<URL>& videoUrl() const { return videoUrl_; }
    // Grows by one with every address given: a report taken with one count speaks for that address
    // alone, also when the same address is given again.
    std::uint64_t addressSerial() const { return addressSerial_; }
    bool bCheckSpeed() const { return bCheckSpeed_; }
    void setBCheckSpeed(bool check);
    std::int32_t timeout() const { return timeout_; }
    void setTimeout(std::int32_t timeout);
    std::uint64_t state() const { return state_; }
    void setState(std::uint64_t state);
    std::uint64_t playPauseState() const { return playPauseState_; }
    void setPlayPauseState(std::uint64_t state);
    double duration() const { return duration_; }
    void setDuration(double duration);
    double timePlayed() const { return timePlayed_; }
    void setTimePlayed(double time);
    double timeBuffered() const { return timeBuffered_; }
    void setTimeBuffered(double time);
    double speedByByte() const { return speedByByte_; }
    void setSpeedByByte(double speed);
    bool bSpeedAbleToCalculateRightNow() const { return bSpeedAble_; }
    void setBSpeedAbleToCalculateRightNow(bool able);
    bool bIsPlayable() const { return bIsPlayable_; }
    void setBIsPlayable(bool playable);
    bool isNotPlayIng() const { return isNotPlayIng_; }
    void setIsNotPlayIng(bool notPlaying);
    const std::shared_ptr<Error>& error() const { return error_; }
    void setError(std::shared_ptr<Error> error);
    // The message of the last error ("" without one).
    std::string errorMessage() const;

    // The slider of the hidden system volume view.
    const std::shared_ptr<UISlider>& volumeSlider() const { return volumeSlider_; }
    // Whether the play-start watchdog is armed.
    bool isWatchdogArmed() const;

  protected:
    std::any valueForKey(const std::string& keyPath) const override;

  private:
    OvPlayer() = default;
    template <class T>
    void assign(const char* key, T& field, T value) {
        T old = field;
        field = std::move(value);
        didSetValue(key, old, field);
    }

    void resetProperties();
    void setupWithUrl(const std::optional<URL>& url);
    void keysLoaded(const AVURLAssetPtr& asset);
    void setupItem();
    void setupObservers();
    void clearObservers();
    void armWatchdog();
    void cancelWatchdog();
    void startTimer();
    void timerAction();
    void checkPlayableOnTimeout();
    void dealErrorWithMsg(const std::string& message);

    AVPlayerPtr player_;
    AVPlayer::TimeObserverToken playerObserver_;
    AVPlayerItemPtr playerItem_;
    AVURLAssetPtr asset_;
    std::vector<DisposablePtr> disposeArray_;
    OvPlayerViewPtr view_;
    float volume_ = 0;
    double progress_ = 0;
    std::optional<URL> videoUrl_;
    std::uint64_t addressSerial_ = 0;
    bool bCheckSpeed_ = false;
    std::int32_t timeout_ = 0;
    std::uint64_t state_ = 0;
    std::uint64_t playPauseState_ = 0;
    double duration_ = 0;
    double timePlayed_ = 0;
    double timeBuffered_ = 0;
    double speedByByte_ = 0;
    bool bSpeedAble_ = false;
    bool bIsPlayable_ = false;
    bool isNotPlayIng_ = false;
    std::shared_ptr<Error> error_;

    std::optional<double> lastSpeedCheckTime_;
    std::int64_t lastBytesTransfered_ = 0;
    // Speed samples in a row without new bytes, for this wrapper alone.
    int unchangedSamples_ = 0;
    std::shared_ptr<Timer> watchdog_;
    std::shared_ptr<DispatchSourceTimer> timerSource_;
    bool timerRunning_ = false;
    std::shared_ptr<MPVolumeView> volumeView_;
    std::shared_ptr<UISlider> volumeSlider_;
};

using OvPlayerPtr = std::shared_ptr<OvPlayer>;
