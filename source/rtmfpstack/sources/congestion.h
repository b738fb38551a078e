#pragma once
// Per-session congestion control: a window and a credit counted in packets. Acknowledgements give
// credit back and grow the window, a loss divides it by 1.414, a retransmission time-out restarts at 1.

#include <cstdint>

namespace rtmfplib {

class Congestion_Control {
  public:
    virtual ~Congestion_Control() = default;
    virtual uint32_t reserved() = 0;
    virtual bool can_take(uint32_t n) = 0;
    virtual uint32_t credit() = 0;
    virtual void init() = 0;
    virtual uint32_t take(uint32_t n) = 0;
    virtual void give_back_all() = 0;
    virtual void give_back(uint32_t n) = 0;
    virtual void on_ack() = 0;
    virtual void on_loss() = 0;
    virtual void on_timeout() = 0;
    virtual void on_loss_again() = 0;
};

namespace impl::ccc {

class v1 final : public Congestion_Control {
  public:
    uint32_t reserved() override { return 0; }
    bool can_take(uint32_t n) override { return credit() >= n; }
    uint32_t credit() override { return credit_; }
    void init() override;
    uint32_t take(uint32_t n) override;
    void give_back_all() override { give_back(256); }
    void give_back(uint32_t n) override;
    void on_ack() override;
    void on_loss() override;
    void on_timeout() override;
    void on_loss_again() override { on_loss(); }

    uint32_t window() const { return window_; }
    uint32_t threshold() const { return threshold_; }

  private:
    uint32_t window_ = 0;
    uint32_t credit_ = 0;
    uint32_t limit_ = 0;
    uint32_t threshold_ = 0;
};

}  // namespace impl::ccc
}  // namespace rtmfplib
