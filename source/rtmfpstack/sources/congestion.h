#pragma once
// Per-session congestion control, TCP-compatible as RFC 7016 asks: a window counted in packets against
// the fragments in flight, grown and cut as CUBIC (RFC 9438) does. Slow start grows it by what is
// acknowledged; above the threshold it follows the cubic curve of the time since the last cut, never
// slower than standard TCP would grow in the same time; a loss cuts it to 0.7 of itself once per loss
// episode, a retransmission time-out restarts at one packet.

#include <cstdint>

namespace rtmfplib {

class Congestion_Control {
  public:
    virtual ~Congestion_Control() = default;
    virtual uint32_t credit() = 0;
    virtual void init() = 0;
    // The session's clock and smoothed round trip (0xFFFFFFFF while unknown), both in ms, for what
    // follows.
    virtual void set_time(uint64_t now_ms, uint32_t srtt_ms) = 0;
    // `n` fragments went out; returns the credit left.
    virtual uint32_t take(uint32_t n) = 0;
    // `n` fragments left the network: acknowledged, or found lost.
    virtual void give_back(uint32_t n) = 0;
    // The fragments in flight as the flows count them.
    virtual void set_in_flight(uint32_t n) = 0;
    virtual void on_ack(uint32_t acked) = 0;
    virtual void on_loss() = 0;
    virtual void on_timeout() = 0;
};

namespace impl::ccc {

class v1 final : public Congestion_Control {
  public:
    static constexpr uint32_t max_window = 256;
    // RFC 3390's initial window for packets of 1280 bytes.
    static constexpr uint32_t initial_window = 3;
    // RFC 9438's multiplicative decrease and cubic constant (packets per second cubed).
    static constexpr double beta = 0.7;
    static constexpr double cubic_c = 0.4;

    uint32_t credit() override { return window_ > in_flight_ ? window_ - in_flight_ : 0; }
    void init() override;
    void set_time(uint64_t now_ms, uint32_t srtt_ms) override;
    uint32_t take(uint32_t n) override;
    void give_back(uint32_t n) override { in_flight_ = in_flight_ > n ? in_flight_ - n : 0; }
    void set_in_flight(uint32_t n) override { in_flight_ = n; }
    void on_ack(uint32_t acked) override;
    void on_loss() override;
    void on_timeout() override;

    uint32_t window() const { return window_; }
    uint32_t threshold() const { return threshold_; }
    uint32_t in_flight() const { return in_flight_; }
    // Acknowledgements that cut the window, time-outs included.
    uint64_t cuts() const { return cuts_; }

  private:
    // Lowers the threshold to beta of the window and remembers where the window was cut.
    void cut();
    void set_window(double w);

    uint32_t window_ = 0;
    uint32_t in_flight_ = 0;
    uint32_t threshold_ = 0;
    double cwnd_ = 0;     // the window with its fraction
    double w_max_ = 0;    // the window before the last cut
    double w_est_ = 0;    // what standard TCP's window would be since the epoch began
    double k_ = 0;        // seconds from the epoch's start until the curve is back at w_max
    double origin_ = 0;   // the window the curve levels off at
    int64_t epoch_ = -1;  // ms when growth above the threshold began; -1 until then
    uint64_t now_ms_ = 0;
    uint32_t srtt_ms_ = 0xFFFFFFFF;
    // When the last fragment in flight left, while nothing is: idle time does not count as growth.
    int64_t idle_since_ = -1;
    uint64_t cuts_ = 0;
};

}  // namespace impl::ccc
}  // namespace rtmfplib
