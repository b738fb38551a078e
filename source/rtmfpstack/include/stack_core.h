#pragma once
// The protocol machine behind the stack interface: the arenas (an IPv4 and an IPv6 UDP socket each, one
// arena per server session) on the core's private I/O service and the sessions with their handshakes and
// flows, worked on by a pipeline of single-threaded stages
// (decryption, chunk dispatch, handshakes, sessions, flows, merges, encryption, notifications) and by
// hosting stages for all timed work (handshake retransmission and life, keepalive, idle and closing
// deadlines, retransmission, delayed acknowledgement, linger, the retry of a failed receive). It runs
// only inside `poll`, on the owner's thread.

#include <memory>

#include "source/rtmfpstack/sources/stack_v1.h"

namespace rtmfplib::stack_core::st {

// Makes the core that version 1 of the registry hands out; `clk` replaces the steady clock (tests).
std::unique_ptr<Core_Interface> make_v1(const impl::stack_settings& settings,
                                        const impl::clock* clk = nullptr);
// Registers the core as version 1 (generation 1) once; later calls do nothing.
void register_v1();

// Datagrams that one wake of a socket's receive reads before it leaves the rest in the socket: reading
// stops once this many are queued (one read of datagrams the system put together may bring more).
constexpr size_t receive_batch = 32;

// What a test can observe of a core without reaching into it.
struct core_counters {
    uint64_t datagrams_dropped = 0;  // runt, undecipherable or unknown-session datagrams
    uint64_t datagrams_refused = 0;  // datagrams the socket would not send
    size_t receive_queue_peak = 0;   // completed receives waiting for the receive stage at once
    uint16_t local_port = 0;         // the port of the arena made last
    size_t sessions = 0;             // sessions the core holds, after the last step
    size_t flows = 0;                // send and receive flows the sessions hold, after the last step
    size_t recv_buffered = 0;        // bytes the receive flows of all sessions hold, after the last step
    size_t recv_buffered_peak = 0;   // the most they held after any step
    uint64_t segmented_sends = 0;    // sends that carried several datagrams as one segmented message
    uint64_t coalesced_reads = 0;    // reads that brought several datagrams the system put together
    // How the send side fared, all sessions together: fragments acknowledgements found lost, fragments
    // sent again, acknowledgements that cut the window, retransmission time-outs, and fragments with
    // data that arrived again at the receive side.
    uint64_t losses_found = 0;
    uint64_t fragments_resent = 0;
    uint64_t window_cuts = 0;
    uint64_t retransmission_timeouts = 0;
    uint64_t duplicates_received = 0;
    // The window and credit a send pass found when it began with nothing in flight and data to send:
    // the room a burst (an answer) had for its first flight.
    uint64_t bursts = 0;
    uint64_t burst_window_sum = 0;
    uint64_t burst_credit_sum = 0;
    uint32_t burst_window_min = 0xFFFFFFFF;
};
const core_counters* counters_of(const Core_Interface& core);
// True while timed work has fallen due on the core's clock and waits for its timer to run it (a test
// that steps the clock by hand steps the core until this is false).
bool timed_work_due(const Core_Interface& core);
// Ends the receive posted on the IPv4 socket of the arena made last with the socket error `error` (an
// errno value) at the core's next step, as a failing socket would: no loopback peer can make a UDP
// receive fail at will.
void fail_receive(Core_Interface& core, int error);

}  // namespace rtmfplib::stack_core::st
