#pragma once
// Per-session congestion control: a window counted in packets against the fragments in flight. It
// doubles per acknowledgement below its threshold and grows by two above it, up to 256; an
// acknowledgement that finds a loss divides it by 1.414, a retransmission time-out restarts it at one.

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
    virtual void on_ack() = 0;
    virtual void on_loss() = 0;
    virtual void on_timeout() = 0;
};

namespace impl::ccc {

class v1 final : public Congestion_Control {
  public:
    static constexpr uint32_t max_window = 256;
    static constexpr uint32_t initial_threshold = 128;
    // The single-precision 1.414 as a double.
    static constexpr double loss_divisor = static_cast<double>(1.414f);

    // What the window leaves beside the fragments in flight: the count the credit keeps, taken as
    // packets go out and given back as acknowledgements and losses take them out of the network.
    uint32_t credit() override { return window_ > in_flight_ ? window_ - in_flight_ : 0; }
    void init() override;
    uint32_t take(uint32_t n) override;
    void give_back(uint32_t n) override { in_flight_ = in_flight_ > n ? in_flight_ - n : 0; }
    void set_in_flight(uint32_t n) override { in_flight_ = n; }
    void on_ack() override;
    void on_loss() override;
    void on_timeout() override;

    uint32_t window() const { return window_; }
    uint32_t threshold() const { return threshold_; }
    uint32_t in_flight() const { return in_flight_; }
    // Acknowledgements that cut the window, time-outs included.
    uint64_t cuts() const { return cuts_; }

  private:
    uint32_t window_ = 0;
    uint32_t in_flight_ = 0;
    uint32_t threshold_ = 0;
    uint64_t cuts_ = 0;
};

}  // namespace impl::ccc
}  // namespace rtmfplib
