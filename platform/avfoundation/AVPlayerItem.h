#pragma once
// The playback state of one asset. Its media is really fetched and demuxed (without decoding) off the
// main thread; the item plays on the main run loop's clock while its player's rate is above 0, never past
// what has been received, and reports on the main run loop: buffer empty or likely to keep up, the
// loaded time range, the end reached or failed (as notifications with the item as object).

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/avfoundation/AVURLAsset.h"
#include "platform/avfoundation/CMTime.h"
#include "platform/avfoundation/VideoFrameDecoder.h"
#include "platform/foundation/KeyValueObserving.h"

class MediaReader;
class Timer;

inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr const char* AVPlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";
// User-info key of the failure notification: the reason as text.
inline constexpr const char* AVPlayerItemFailedToPlayToEndTimeErrorKey =
    "AVPlayerItemFailedToPlayToEndTimeErrorKey";

enum class AVPlayerItemStatus { Unknown, ReadyToPlay, Failed };

struct AVPlayerItemAccessLogEvent {
    std::int64_t numberOfBytesTransferred = 0;
};

struct AVPlayerItemAccessLog {
    std::vector<AVPlayerItemAccessLogEvent> events;
};

class AVPlayerItem : public KeyValueObserving, public std::enable_shared_from_this<AVPlayerItem> {
  public:
    // Starts fetching at once. Made and used on the main thread.
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const AVURLAssetPtr& asset);
    ~AVPlayerItem() override;

    const AVURLAssetPtr& asset() const { return asset_; }

    // Observable under their names ("status", "playbackBufferEmpty", "playbackLikelyToKeepUp",
    // "loadedTimeRanges"); each is told only when its value changes.
    AVPlayerItemStatus status() const { return status_; }
    bool isPlaybackBufferEmpty() const { return bufferEmpty_; }
    bool isPlaybackLikelyToKeepUp() const { return likelyToKeepUp_; }
    const std::vector<CMTimeRange>& loadedTimeRanges() const { return loadedTimeRanges_; }
    // The reason of a failed status.
    const std::string& errorDescription() const { return failure_; }

    CMTime currentTime() const;
    // Indefinite until known, and for media without an end.
    CMTime duration() const;

    // Moves playback near `time` (anywhere from `time - toleranceBefore` to `time + toleranceAfter`,
    // where the demuxer lands). The completion, on the main run loop, hears true once the item has media
    // from there, false when another seek replaced this one or the item went away first.
    void seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter,
                    std::function<void(bool finished)> completion = {});

    // One event for the item, with the bytes received so far; null before the address has opened.
    std::shared_ptr<AVPlayerItemAccessLog> accessLog() const;

    // The video's picture at the current time for an area of `width` x `height` pixels under `gravity`
    // (as VideoFrameDecoder::pictureAt gives it), decoded now: nothing is decoded while nobody asks. Empty
    // before the media has opened, for media without video, and when decoding fails or takes longer than
    // kPictureBudget; after that no picture is tried for kPictureRetry.
    std::optional<AVVideoPicture> copyPictureAtCurrentTime(int width, int height, std::string_view gravity);

    // Seconds the drawing of a picture may wait for its decoding.
    static constexpr double kPictureBudget = 1.5;
    static constexpr double kPictureRetry = 5;

    // Media ahead of the playhead at which playback is likely to keep up again after running dry.
    static constexpr double kLikelyToKeepUpAhead = 2;
    // Period of the playback clock.
    static constexpr double kClockTick = 0.1;

  protected:
    std::any valueForKey(const std::string& keyPath) const override;

  private:
    friend class AVPlayer;
    explicit AVPlayerItem(AVURLAssetPtr asset);
    void setRate(double rate);
    // Takes in what the reader has (main run loop).
    void sync();
    // Advances the playhead by the clock.
    void tick();
    // Buffer flags, end and failure from the playhead and what has arrived.
    void evaluate();
    void setStatus(AVPlayerItemStatus status);
    void setBufferEmpty(bool empty);
    void setLikelyToKeepUp(bool likely);
    bool seeking() const;

    struct Arrived {
        bool opened = false;
        bool failed = false;
        bool endOfStream = false;
        double duration = 0;
        double bufferedStart = 0;
        double bufferedEnd = 0;
        std::int64_t bytes = 0;
        std::uint64_t seekLanded = 0;
    };

    AVURLAssetPtr asset_;
    AVPlayerItemStatus status_ = AVPlayerItemStatus::Unknown;
    bool bufferEmpty_ = true;
    bool likelyToKeepUp_ = false;
    std::vector<CMTimeRange> loadedTimeRanges_;
    std::string failure_;
    Arrived arrived_;
    double position_ = 0;
    double rate_ = 0;
    double lastTick_ = 0;
    std::uint64_t seekNumber_ = 0;
    std::function<void(bool)> seekCompletion_;
    bool endPosted_ = false;
    bool failurePosted_ = false;
    std::shared_ptr<Timer> clock_;
    // Set while a hop to the main run loop is queued, so a burst of packets makes one.
    std::shared_ptr<std::atomic<bool>> syncQueued_;
    // Opened at the first picture asked for.
    std::unique_ptr<VideoFrameDecoder> pictures_;
    double picturesRetryAt_ = -std::numeric_limits<double>::infinity();
    // Last: stopped and joined before anything it reports into goes.
    std::unique_ptr<MediaReader> reader_;
};

using AVPlayerItemPtr = std::shared_ptr<AVPlayerItem>;
