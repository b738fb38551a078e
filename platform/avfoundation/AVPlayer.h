#pragma once
// Plays one item at a time: a rate (1 playing, 0 paused) that drives the item's clock, the application's
// own playback volume, and periodic time observers fired on the main run loop. Used on the main thread.

#include <functional>
#include <memory>
#include <vector>

#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/CMTime.h"

class Timer;

class AVPlayer {
  public:
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(const AVPlayerItemPtr& item);
    ~AVPlayer();
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    const AVPlayerItemPtr& currentItem() const { return item_; }
    // The item replaced stops advancing.
    void replaceCurrentItemWithPlayerItem(const AVPlayerItemPtr& item);

    void play();
    void pause();
    double rate() const { return rate_; }

    // This player's own output volume, 0 to 1 (1 for a new player); not the system volume.
    float volume() const { return volume_; }
    void setVolume(float volume);

    using TimeObserverToken = std::shared_ptr<void>;
    // Calls `block` with the item's current time every `interval` on the main run loop until the token
    // is removed or the player goes.
    TimeObserverToken addPeriodicTimeObserverForInterval(const CMTime& interval,
                                                         std::function<void(const CMTime&)> block);
    void removeTimeObserver(const TimeObserverToken& token);
    std::size_t timeObserverCount() const { return observers_.size(); }

  private:
    AVPlayer() = default;

    AVPlayerItemPtr item_;
    double rate_ = 0;
    float volume_ = 1;
    std::vector<std::shared_ptr<Timer>> observers_;
};

using AVPlayerPtr = std::shared_ptr<AVPlayer>;
