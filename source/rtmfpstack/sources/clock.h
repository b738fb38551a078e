#pragma once
// The stack's steady clock, injectable so that tests step time instead of sleeping, the settings table
// with its one construction-time override, and the deadlines that the managers compare with the clock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace rtmfplib::impl {

using steady_time = std::chrono::steady_clock::time_point;

class clock {
  public:
    virtual ~clock() = default;
    virtual steady_time now() const { return std::chrono::steady_clock::now(); }
    static const clock& system();
};

// A clock that moves only when told to.
class manual_clock final : public clock {
  public:
    steady_time now() const override { return t_; }
    void advance(std::chrono::milliseconds d) { t_ += d; }

  private:
    steady_time t_ = std::chrono::steady_clock::now();
};

// Intervals in milliseconds; tests scale them down, the defaults are the stack's own.
struct stack_settings {
    uint32_t base_unit = 10;
    uint32_t keepalive_interval = 10000;
    uint32_t idle_timeout = 120000;
    uint32_t close_keepalive_interval = 5000;
    uint32_t close_idle_interval = 90000;
    uint32_t far_close_interval = 19000;
    uint32_t handshake_life = 95000;
    uint32_t first_retransmission = 1500;
    uint32_t packet_size = 1280;
    uint32_t send_linger = 130000;
    uint32_t recv_linger = 120000;
    uint32_t max_retransmission_timeout = 10000;
    // A receiver that holds its acknowledgements back as far as RFC 7016 lets it: every second packet
    // with user data, or `delayed_ack_ms` after a lone one, whatever gaps or duplicates it saw (a Buffer
    // Probe is still answered at once). Tests and benchmarks use it to stand in for such far ends.
    bool delayed_acks = false;
    uint32_t delayed_ack_ms = 200;
    // What the receive flows of one session and of the whole stack may hold at most, in bytes: fragments
    // out of order, messages being put together and messages not taken yet.
    size_t session_recv_buffer = 16u << 20;
    size_t stack_recv_buffer = 64u << 20;
    // A stack answers only the peers its server introduces (an IHello naming its peer id); tests and
    // benchmarks that connect two stacks straight by URL let it answer host-name IHellos too.
    bool answer_host_name_hellos = false;
    // Where an arena's sockets bind; tests keep them on loopback.
    std::string bind_address_v4 = "0.0.0.0";
    std::string bind_address_v6 = "::";
};

// What every record of one stack reads: its settings and its clock.
struct stack_env {
    stack_settings settings;
    const clock* clk = &clock::system();
    steady_time now() const { return clk->now(); }
};

// A point on the steady clock kept as an offset from a base, with the interval that set it.
class deadline {
  public:
    explicit deadline(steady_time base) : base_(base) {}
    void set(steady_time now, std::chrono::nanoseconds interval) {
        interval_ns_ = interval.count();
        offset_ns_.store((now + interval - base_).count());
    }
    void set_ms(steady_time now, uint32_t ms) { set(now, std::chrono::milliseconds(ms)); }
    steady_time at() const { return base_ + std::chrono::nanoseconds(offset_ns_.load()); }
    int64_t interval_ns() const { return interval_ns_; }
    // Milliseconds left, truncated toward zero; reached when fewer than 1 ms are left.
    int32_t ms_left(steady_time now) const { return static_cast<int32_t>((at() - now).count() / 1000000); }
    bool reached(steady_time now) const { return ms_left(now) < 1; }

  private:
    steady_time base_;
    std::atomic<int64_t> offset_ns_{0};
    int64_t interval_ns_ = 0;
};

}  // namespace rtmfplib::impl
