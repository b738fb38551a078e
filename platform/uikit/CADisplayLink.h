#pragma once
// A callback once per screen refresh (60 a second) on the main run loop's clock, for drawing that follows
// time. Added to the run loop it runs until invalidated (the loop keeps it); while paused it skips frames.
// The action runs while its target lives; a link whose target is gone invalidates itself.

#include <functional>
#include <memory>

class RunLoop;
class Timer;

class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
  public:
    using Action = std::function<void(CADisplayLink& link)>;

    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(const std::weak_ptr<void>& target,
                                                                Action action);
    ~CADisplayLink();

    // Only the main run loop drives frames here.
    void addToRunLoop(RunLoop& loop);
    void invalidate();
    bool isValid() const { return !invalidated_; }
    bool isPaused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }

    // Frames per second wanted: 0 (the default) means every refresh; lower rates skip refreshes.
    long preferredFramesPerSecond = 0;
    // Run-loop time of the frame being shown, and of the next one.
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return timestamp_ + duration(); }
    // Time between two refreshes of the screen.
    double duration() const { return 1.0 / kRefreshRate; }

    static constexpr double kRefreshRate = 60;

  private:
    CADisplayLink(const std::weak_ptr<void>& target, Action action)
        : target_(target), action_(std::move(action)) {}
    void frame();

    std::weak_ptr<void> target_;
    Action action_;
    // The loop owns the timer, and the timer the link.
    std::weak_ptr<Timer> timer_;
    bool paused_ = false;
    bool invalidated_ = false;
    double timestamp_ = 0;
    long refreshes_ = 0;
};

using CADisplayLinkPtr = std::shared_ptr<CADisplayLink>;
