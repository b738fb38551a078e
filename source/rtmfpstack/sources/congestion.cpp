/*
 * Moves window and threshold as acknowledgements, losses and time-outs come in; init opens the
 * window at one.
 */
#include "source/rtmfpstack/sources/congestion.h"

#include <glog/logging.h>

#include <algorithm>

namespace rtmfplib::impl::ccc {

void v1::init() {
    window_ = 1;
    in_flight_ = 0;
    threshold_ = initial_threshold;
}

uint32_t v1::take(uint32_t n) {
    in_flight_ += n;
    return credit();
}

void v1::on_ack() {
    window_ = std::min(window_ < threshold_ ? window_ * 2 : window_ + 2, max_window);
}

// A window of 100 gives threshold 51 and window 71 (70.7 truncated, plus one).
void v1::on_loss() {
    ++cuts_;
    threshold_ = window_ / 2 + 1;
    window_ = static_cast<uint32_t>(window_ / loss_divisor) + 1;
    VLOG(1) << "ccc downgrade to " << window_ << "/" << threshold_;
}

void v1::on_timeout() {
    // Runs first because it derives the threshold from the old window.
    on_loss();
    window_ = 1;
    VLOG(1) << "ccc slow start ";
}

}  // namespace rtmfplib::impl::ccc
