#pragma once
// The network home of a group of sessions: an IPv4 and an IPv6 socket on one port, the resolver, the
// identity the server session learnt (certificate, peer id, server address) and the cookie secrets
// with which peers are answered. The first session opens the sockets, the last one shuts them down.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

#include "source/rtmfpstack/sources/clock.h"
#include "source/rtmfpstack/sources/handshake.h"
#include "source/rtmfpstack/sources/netio.h"

namespace rtmfplib {

class Arena {
  public:
    // `ready`, when given, watches the arena's sockets.
    Arena(const impl::stack_env& env, boost::asio::io_context& io, impl::readiness* ready = nullptr);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    std::vector<uint8_t> certificate;
    std::vector<uint8_t> peer_id;
    stack_address server_address;
    std::atomic<uint32_t> identity_state{0};
    std::unique_ptr<impl::asio_netimpl> p_netio;
    std::unique_ptr<impl::asio_netimpl> p_netio6;
    std::unique_ptr<impl::netmanager> p_netmanager;
    impl::cookie_secrets cookie_secrets;
    uint8_t closing = 0;
    uint32_t session_cnt = 0;
    uint32_t cnt = 0;  // counted handles on the arena
};

namespace impl::arena {
// Counts a session in; the first one opens and binds the sockets. False when the last socket
// operation failed.
bool add_session(Arena& a);
void remove_session(Arena& a);
void stop_netio(Arena& a);
}  // namespace impl::arena

}  // namespace rtmfplib
