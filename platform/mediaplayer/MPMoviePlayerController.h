#pragma once
// The platform movie player: plays one content address on the same fetching core as AVPlayer (its time runs
// on the main run loop's clock, never past what has arrived) in a black view that shows its picture, and
// reports its load state, playback state, duration and end as notifications whose object is the player
// itself, posted on the main run loop's next turn after the change. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVPlayer;
class AVPlayerItem;
class UIView;

inline constexpr const char* MPMoviePlayerLoadStateDidChangeNotification =
    "MPMoviePlayerLoadStateDidChangeNotification";
inline constexpr const char* MPMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* MPMovieDurationAvailableNotification = "MPMovieDurationAvailableNotification";
inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification =
    "MPMoviePlayerPlaybackDidFinishNotification";
// User-info key of the finish notification: the MPMovieFinishReason as a number.
inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

// Bits of the load state.
enum MPMovieLoadState : unsigned {
    MPMovieLoadStateUnknown = 0,
    MPMovieLoadStatePlayable = 1,
    MPMovieLoadStatePlaythroughOK = 2,
    MPMovieLoadStateStalled = 4,
};

enum class MPMoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };
enum class MPMovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2 };
enum class MPMovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

struct MPMovieAccessLogEvent {
    std::int64_t numberOfBytesTransferred = 0;
    // Bits per second received since the media opened; none before a measurable time has passed.
    std::optional<double> observedBitrate;
};

struct MPMovieAccessLog {
    std::vector<MPMovieAccessLogEvent> events;
};

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController> {
  public:
    static std::shared_ptr<MPMoviePlayerController> initWithContentURL(const std::string& url);
    virtual ~MPMoviePlayerController();
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    const std::string& contentURL() const { return contentURL_; }
    // A new address drops the media of the old one; it loads at the next prepareToPlay or play.
    void setContentURL(const std::string& url);

    const std::shared_ptr<UIView>& view() const { return view_; }
    MPMovieControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(MPMovieControlStyle style) { controlStyle_ = style; }

    unsigned loadState() const { return loadState_; }
    MPMoviePlaybackState playbackState() const { return playbackState_; }
    // Seconds; 0 until known and for media without an end (a live stream).
    double duration() const;
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // Where the next media to load starts.
    double initialPlaybackTime() const { return initialPlaybackTime_; }
    void setInitialPlaybackTime(double seconds) { initialPlaybackTime_ = seconds; }
    // One event for the media loaded; null before it has opened.
    std::shared_ptr<MPMovieAccessLog> accessLog() const;

    // Starts loading the content address.
    void prepareToPlay();
    virtual void play();
    virtual void pause();
    // Drops the media; playing again loads it anew from the initial playback time.
    virtual void stop();

  protected:
    explicit MPMoviePlayerController(std::string url);

  private:
    void dropMedia();
    void evaluate();
    void setLoadState(unsigned state);
    void setPlaybackState(MPMoviePlaybackState state);
    void finish(MPMovieFinishReason reason);
    void post(const char* name);

    std::string contentURL_;
    std::shared_ptr<UIView> view_;
    MPMovieControlStyle controlStyle_ = MPMovieControlStyle::Embedded;
    unsigned loadState_ = MPMovieLoadStateUnknown;
    MPMoviePlaybackState playbackState_ = MPMoviePlaybackState::Stopped;
    double initialPlaybackTime_ = 0;
    std::shared_ptr<AVPlayerItem> item_;
    std::shared_ptr<AVPlayer> player_;
    // The media's observers and notification registrations live while this does.
    std::shared_ptr<int> alive_;
    std::vector<std::uint64_t> notificationTokens_;
    bool reachedPlaythrough_ = false;
    // Keeps a newly playable state until its notification has gone out.
    bool holdingPlayable_ = false;
    bool durationPosted_ = false;
    double openedAt_ = -1;
};

using MPMoviePlayerControllerPtr = std::shared_ptr<MPMoviePlayerController>;
