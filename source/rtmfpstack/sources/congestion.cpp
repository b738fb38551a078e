#include "source/rtmfpstack/sources/congestion.h"

#include <glog/logging.h>

#include <algorithm>

namespace rtmfplib::impl::ccc {

void v1::init() {
    window_ = initial_window;
    in_flight_ = 0;
    threshold_ = max_window;
    grown_by_ = 0;
}

uint32_t v1::take(uint32_t n) {
    in_flight_ += n;
    return credit();
}

// Growth counts fragments, not acknowledgements: a receiver that acknowledges every second packet
// opens the window as fast as one that acknowledges each.
void v1::on_ack(uint32_t acked) {
    if (window_ < threshold_) {
        window_ = std::min({window_ + acked, threshold_, max_window});
        return;
    }
    grown_by_ += acked;
    while (grown_by_ >= window_ && window_ < max_window) {
        grown_by_ -= window_;
        ++window_;
    }
    if (window_ >= max_window)
        grown_by_ = 0;
}

void v1::on_loss() {
    threshold_ = std::max<uint32_t>(window_ / 2, 2);
    window_ = threshold_;
    grown_by_ = 0;
    VLOG(1) << "ccc downgrade to " << window_ << "/" << threshold_;
}

void v1::on_timeout() {
    threshold_ = std::max<uint32_t>(window_ / 2, 2);
    window_ = 1;
    grown_by_ = 0;
    VLOG(1) << "ccc slow start ";
}

}  // namespace rtmfplib::impl::ccc
