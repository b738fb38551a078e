#pragma once
// The clock the engine's timers run on: the steady clock in service, a clock moved by hand in tests, so
// that long time-outs and back-offs pass in moments. A timer whose wait, once due, could still act after
// the work it bounds moved on waits through Timer.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace core::tarnel {

class Clock {
  public:
    virtual ~Clock() = default;
    // Microseconds on this clock; only differences matter.
    virtual int64_t now() const = 0;
    // True for the engine's steady clock, whose timers the I/O service runs itself.
    virtual bool isSteady() const { return false; }

    static Clock& steady();

  protected:
    friend class Timer;
    struct Wait {
        int64_t deadline = 0;
        uint64_t serial = 0;
        boost::asio::io_context* ioService = nullptr;
        // The clock holding the wait; cleared when that clock goes first.
        Clock* clock = nullptr;
        // Set by a cancel that came after the wait fell due but before its handler ran.
        bool cancelled = false;
        std::function<void(int)> handler;
    };
    // Waits of timers on a hand-moved clock, in arming order.
    std::list<std::shared_ptr<Wait>> waits_;

    // Hands every wait due at the current time to its I/O service.
    void fireDue();
    void post(const std::shared_ptr<Wait>& wait, int error);
};

// A clock that moves only when told to.
class ManualClock : public Clock {
  public:
    ManualClock() = default;
    // Drops the handlers of waits that never fired, and with them what they hold alive.
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    int64_t now() const override { return now_; }
    void advance(int64_t microseconds);
    // Waits not yet fired or cancelled.
    size_t pendingWaits() const;

  private:
    int64_t now_ = 0;
};

// One deadline timer on a clock: arm, wait, cancel. A cancelled or replaced wait completes with the
// "operation aborted" error, even one that fell due and whose handler only waits its turn on the I/O
// service; a timer destroyed with a wait pending completes it the same way.
class Timer {
  public:
    explicit Timer(boost::asio::io_context& ioService, Clock& clock = Clock::steady());
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void expiresAfter(int64_t microseconds);
    // A deadline on this timer's clock, as now() counts.
    void expiresAt(int64_t deadline);
    int64_t deadline() const { return deadline_; }
    void asyncWait(std::function<void(int error)> handler);
    void cancel();

    boost::asio::io_context& ioService() const { return ioService_; }
    Clock& clock() const { return clock_; }

    // The error a cancelled wait completes with.
    static int abortedError();

  private:
    struct Steady;

    boost::asio::io_context& ioService_;
    Clock& clock_;
    std::unique_ptr<Steady> steady_;
    int64_t deadline_ = 0;
    std::shared_ptr<Clock::Wait> wait_;
};

}  // namespace core::tarnel
