#include "source/rtmfpstack/sources/congestion.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace rtmfplib::impl::ccc {

void v1::init() {
    in_flight_ = 0;
    threshold_ = max_window;
    w_max_ = 0;
    w_est_ = 0;
    k_ = 0;
    origin_ = 0;
    epoch_ = -1;
    idle_since_ = -1;
    set_window(initial_window);
}

void v1::set_window(double w) {
    cwnd_ = std::clamp(w, 1.0, double(max_window));
    window_ = static_cast<uint32_t>(cwnd_);
}

void v1::set_time(uint64_t now_ms, uint32_t srtt_ms) {
    now_ms_ = now_ms;
    srtt_ms_ = srtt_ms;
}

uint32_t v1::take(uint32_t n) {
    // A sender that had nothing to send did not probe the network meanwhile: the curve resumes where
    // it stopped, as RFC 9438 asks of an application-limited flow.
    if (in_flight_ == 0 && idle_since_ >= 0 && epoch_ >= 0)
        epoch_ += static_cast<int64_t>(now_ms_) - idle_since_;
    idle_since_ = -1;
    in_flight_ += n;
    return credit();
}

// Growth counts fragments, not acknowledgements: a receiver that acknowledges every second packet
// opens the window as fast as one that acknowledges each.
void v1::on_ack(uint32_t acked) {
    if (acked == 0)
        return;
    if (window_ < threshold_) {
        set_window(std::min({cwnd_ + acked, double(threshold_), double(max_window)}));
    } else {
        const int64_t now = static_cast<int64_t>(now_ms_);
        if (epoch_ < 0) {
            epoch_ = now;
            w_est_ = cwnd_;
            if (cwnd_ < w_max_) {
                k_ = std::cbrt((w_max_ - cwnd_) / cubic_c);
                origin_ = w_max_;
            } else {
                k_ = 0;
                origin_ = cwnd_;
            }
        }
        const double rtt = srtt_ms_ == 0xFFFFFFFF ? 0.0 : srtt_ms_ / 1000.0;
        // The curve's value one round trip ahead, at most half a window more than now.
        const double t = (now - epoch_) / 1000.0 + rtt;
        const double target = std::clamp(origin_ + cubic_c * std::pow(t - k_, 3), cwnd_, 1.5 * cwnd_);
        // Standard TCP's growth at the same loss rate: 3 (1 - beta) / (1 + beta) packets per window
        // until it reaches where it was cut, then one.
        const double alpha = w_est_ >= w_max_ ? 1.0 : 3 * (1 - beta) / (1 + beta);
        w_est_ += alpha * acked / cwnd_;
        if (target < w_est_)
            set_window(w_est_);
        else
            set_window(cwnd_ + (target - cwnd_) / cwnd_ * acked);
    }
    if (in_flight_ == 0)
        idle_since_ = static_cast<int64_t>(now_ms_);
}

void v1::cut() {
    ++cuts_;
    // Fast convergence: a window cut below where it was cut before leaves room to newer flows.
    w_max_ = cwnd_ < w_max_ ? cwnd_ * (1 + beta) / 2 : cwnd_;
    threshold_ = std::max<uint32_t>(static_cast<uint32_t>(cwnd_ * beta), 2);
    epoch_ = -1;
}

void v1::on_loss() {
    cut();
    set_window(threshold_);
    VLOG(1) << "ccc downgrade to " << window_ << "/" << threshold_;
}

void v1::on_timeout() {
    cut();
    set_window(1);
    VLOG(1) << "ccc slow start ";
}

}  // namespace rtmfplib::impl::ccc
