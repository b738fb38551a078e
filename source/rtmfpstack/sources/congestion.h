#pragma once
// Per-session congestion control, TCP-compatible as RFC 7016 asks: a window counted in packets against
// the fragments in flight. Slow start grows it by what is acknowledged, congestion avoidance by one
// packet per window acknowledged; a loss halves it once per loss episode, a retransmission time-out
// restarts at one packet.

#include <cstdint>

namespace rtmfplib {

class Congestion_Control {
  public:
    virtual ~Congestion_Control() = default;
    virtual uint32_t credit() = 0;
    virtual void init() = 0;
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

    uint32_t credit() override { return window_ > in_flight_ ? window_ - in_flight_ : 0; }
    void init() override;
    uint32_t take(uint32_t n) override;
    void give_back(uint32_t n) override { in_flight_ = in_flight_ > n ? in_flight_ - n : 0; }
    void set_in_flight(uint32_t n) override { in_flight_ = n; }
    void on_ack(uint32_t acked) override;
    void on_loss() override;
    void on_timeout() override;

    uint32_t window() const { return window_; }
    uint32_t threshold() const { return threshold_; }
    uint32_t in_flight() const { return in_flight_; }

  private:
    uint32_t window_ = 0;
    uint32_t in_flight_ = 0;
    uint32_t threshold_ = 0;
    uint32_t grown_by_ = 0;  // fragments acknowledged in congestion avoidance since the window last grew
};

}  // namespace impl::ccc
}  // namespace rtmfplib
