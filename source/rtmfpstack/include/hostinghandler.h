#pragma once
// Timed work of the stack core without a timer per session or flow: a stage hands a `delay_hosting`
// record with a delay to a hosting stage, which keeps it until it is due and then passes it to the stage
// that acts on it. Each hosting stage drives one steady-clock timer, armed for its earliest record.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "source/rtmfpstack/include/rtmfp_handlers_core.h"

namespace boost::asio {
class io_context;
}

namespace rtmfplib::impl {

class clock;

// A task to wake after a delay: the producer's token (a flow key, a generation), what is still to wait,
// when it is due on the hosting stage's clock, and the session it concerns.
struct delay_hosting {
    uint32_t key = 0;
    int32_t delay = 0;  // ms still to wait beyond the current step
    int64_t due = 0;    // ms on the hosting clock
    uint32_t session = 0;
    uint64_t flow = 0;  // the producer's second word
};

// One steady-clock timer on the core's I/O service; a new arming replaces the one before.
class hosting_timer {
  public:
    explicit hosting_timer(boost::asio::io_context& io);
    ~hosting_timer();
    hosting_timer(const hosting_timer&) = delete;
    hosting_timer& operator=(const hosting_timer&) = delete;
    // `expired` runs inside the I/O service's poll once `ms` have passed, unless armed again or
    // cancelled before.
    void arm(uint32_t ms, std::function<void()> expired);
    void cancel();

  private:
    struct impl_t;
    std::unique_ptr<impl_t> impl_;
};

// The hosting stage. `remaining` is its release rule: given a record that fell due, it may change the
// record's `delay`; the record is released to `released` when at most 5 ms remain, else hosted again.
class hosting_handler_t : public handler_t::handler_core<> {
  public:
    static constexpr int32_t DELAY_MAX = 15000;

    // Due times are read on `clk` (the stack's clock, which tests step by hand); the timer waits in real
    // time and, when it finds the record not yet due on `clk`, waits again for what is left.
    hosting_handler_t(boost::asio::io_context& io, std::function<void(delay_hosting&)> remaining,
                      const clock* clk = nullptr);
    ~hosting_handler_t();

    // Input: the records to host. Output: the records that are due.
    template <typename Q>
    void bind_input(Q& q) {
        input.bind(
            q, [this](delay_hosting* d) { return host(d); }, after_each());
    }
    handler_t::stage_input<delay_hosting> input;
    handler_t::output_port<delay_hosting> released;

    // Gives every hosted record back through the output's pool without delivering it and stops the timer.
    void exit();
    size_t hosted() const { return heap_.size(); }
    // True when a hosted record is due on the stage's clock and waits for the timer to hand it on.
    bool overdue() const { return !heap_.empty() && heap_.top()->due <= now_ms(); }
    // True when the timer has expired, or a record is due without it (the stage's clock was stepped
    // past the due time while the timer still waits in real time): `run_due` has work.
    bool due() const { return fired_ || overdue(); }
    // Hands on what is due. The timer's expiry only marks the stage, so that whoever steps the I/O
    // service decides when timed work runs: after the datagrams that arrived in the same step.
    void run_due() {
        if (!due())
            return;
        fired_ = false;
        expire();
    }

  private:
    struct later {
        bool operator()(const delay_hosting* a, const delay_hosting* b) const { return a->due > b->due; }
    };

    int host(delay_hosting* d);
    void expire();
    void arm(int32_t ms);
    int64_t now_ms() const;
    int32_t ms_to_deadline() const;

    std::function<void(delay_hosting&)> remaining_;
    const clock* clk_;
    std::priority_queue<delay_hosting*, std::vector<delay_hosting*>, later> heap_;
    std::chrono::steady_clock::time_point start_, deadline_;  // on `clk_`
    bool fired_ = false;
    hosting_timer timer_;
};

}  // namespace rtmfplib::impl
