#include "source/rtmfpstack/sources/congestion.h"

#include <glog/logging.h>

#include <algorithm>

namespace rtmfplib::impl::ccc {

void v1::init() {
    window_ = 1;
    credit_ = 1;
    limit_ = 256;
    threshold_ = 128;
}

uint32_t v1::take(uint32_t n) {
    credit_ = credit_ < n ? 0 : credit_ - n;
    return credit_;
}

void v1::give_back(uint32_t n) {
    credit_ = static_cast<uint32_t>(std::min<uint64_t>(window_, uint64_t(credit_) + n));
}

void v1::on_ack() {
    uint32_t grown = window_ < threshold_ ? window_ * 2 : window_ + 2;
    if (grown >= 257)
        grown = 256;
    credit_ += grown - window_;
    window_ = grown;
}

void v1::on_loss() {
    threshold_ = window_ / 2 + 1;
    // 1.414 as single precision, divided in double precision.
    window_ = static_cast<uint32_t>(window_ / static_cast<double>(1.414f)) + 1;
    if (credit_ < window_)
        credit_ = window_;
    VLOG(1) << "ccc downgrade to " << window_ << "/" << threshold_;
}

void v1::on_timeout() {
    on_loss();
    window_ = 1;
    credit_ = 1;
    VLOG(1) << "ccc slow start ";
}

}  // namespace rtmfplib::impl::ccc
