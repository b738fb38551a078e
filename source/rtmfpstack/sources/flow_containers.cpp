/*
 * Times the retransmissions of a session's send flows, bounds and numbers its receive flows, and
 * stamps timer registrations. reset_timeout starts a fresh interval, and each backoff lengthens
 * that interval and informs the congestion controller.
 */
#include "source/rtmfpstack/sources/flow_containers.h"

#include <glog/logging.h>

#include "source/rtmfpstack/sources/session.h"

namespace rtmfplib {

namespace impl {

uint32_t begin_hosting(hosting_record& h) {
    if (h.hosted)
        LOG(INFO) << "Flows "
                  << "(" << (h.kind ^ 1) << ") duplicate hosting "
                  << "\n";
    h.hosted = 1;
    // fetch_add returns the old value, so the step is added again to get the new generation. The
    // key holds it in the upper 16 bits, which hosting_current compares: kind 1 first gives
    // 0x10000, then 0x20000.
    uint32_t g = h.generation.fetch_add(0x10000) + 0x10000;
    return (h.kind ^ 1u) | g;
}

}  // namespace impl

SendFlows::SendFlows(const impl::stack_env& env) : flow_container(env), retransmission_(env.now()) {
    ctl_.init();
}

void SendFlows::reset_timeout() {
    uint32_t rto = session_ ? session_->rto() : 450;
    int64_t ms = std::min<int64_t>(int64_t(rto) + 150, env_.settings.max_retransmission_timeout);
    timeout_ns_ = ms * 1000000;
    retransmission_.set(env_.now(), std::chrono::nanoseconds(timeout_ns_));
}

int64_t impl::backed_off_ms(int64_t ms, uint32_t cap) {
    // 1.425f lies just below 1.425, so 600 ms becomes 854, not 855.
    return std::min<int64_t>(static_cast<int64_t>(static_cast<double>(ms) * static_cast<double>(1.425f)),
                             cap);
}

void SendFlows::backoff() {
    int64_t ms = impl::backed_off_ms(timeout_ns_ / 1000000, env_.settings.max_retransmission_timeout);
    timeout_ns_ = ms * 1000000;
    retransmission_.set(env_.now(), std::chrono::nanoseconds(timeout_ns_));
    ctl_.on_timeout();
}

impl::recv_flow* RecvFlows::open(impl::flow_options o) {
    if (size() >= max_flows) {
        LOG(WARNING) << "Too many flows in session " << o.session_id << ", flow " << o.flow_id << " refused";
        return nullptr;
    }
    // Taken after the limit check, so a refused flow uses up no index.
    o.local_index = take_local_index();
    return &register_flow(o);
}

uint32_t RecvFlows::ack_delay_ms() const {
    return (session_ ? session_->rto() : 450) / 2;
}

}  // namespace rtmfplib
