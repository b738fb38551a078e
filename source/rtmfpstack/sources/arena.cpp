/*
 * Counts the sessions that share an arena and ties the life of its sockets to that count. The
 * first add_session opens and binds both sockets and hands the bound ones to the network manager;
 * the last remove_session stops the manager.
 */
#include "source/rtmfpstack/sources/arena.h"

#include <glog/logging.h>

#include "source/rtmfpstack/sources/counted_ptr.h"

namespace rtmfplib {

// The manager is given raw pointers to the sockets later on, so it is declared after them in the
// class and destroyed before them.
Arena::Arena(const impl::stack_env& env, boost::asio::io_context& io, impl::readiness* ready)
    : p_netio(std::make_unique<impl::asio_netimpl>(io, env.settings.bind_address_v4, ready)),
      p_netio6(std::make_unique<impl::asio_netimpl>(io, env.settings.bind_address_v6, ready)),
      p_netmanager(std::make_unique<impl::netmanager>(io)),
      cookie_secrets(env) {
    LOG(INFO) << "An arena object has been created";
}

Arena::~Arena() {
    if (session_cnt != 0)
        LOG(WARNING) << "There is still " << session_cnt << " session left";
    LOG(INFO) << "An arena object for session has been released";
}

namespace impl::arena {

bool add_session(Arena& a) {
    bool ok = true;
    if (a.session_cnt == 0) {
        LOG_IF(FATAL, a.p_netmanager == nullptr) << "Assert failed: p_netmanager != nullptr";
        LOG_IF(FATAL, a.p_netio == nullptr) << "Assert failed: p_netio != nullptr";
        LOG_IF(FATAL, a.p_netio6 == nullptr) << "Assert failed: p_netio6 != nullptr";
        a.p_netio->open(true);
        a.p_netio6->open(false);
        if (a.p_netio->bind_any(0)) {
            a.p_netmanager->set_ipv4(a.p_netio.get());
            // IPv6 binds after IPv4 because it takes its binding from that socket. If this fails,
            // the result is false although IPv4 stays registered.
            ok = a.p_netio6->bind_like(*a.p_netio);
            if (ok)
                a.p_netmanager->set_ipv6(a.p_netio6.get());
        } else {
            ok = a.p_netio6->bind_any(0);
            if (ok)
                a.p_netmanager->set_ipv6(a.p_netio6.get());
        }
    }
    // Counted even when binding failed, so a false result still needs its remove_session.
    ++a.session_cnt;
    return ok;
}

void remove_session(Arena& a) {
    LOG_IF(FATAL, a.session_cnt == 0) << "Assert failed: session_cnt > 0";
    if (--a.session_cnt == 0)
        stop_netio(a);
}

void stop_netio(Arena& a) {
    if (a.closing)
        return;
    LOG_IF(FATAL, a.p_netmanager == nullptr) << "Assert failed: p_netmanager != nullptr";
    // Set before the stop, so a nested or repeated call returns at once.
    a.closing = 1;
    a.p_netmanager->stop();
}

}  // namespace impl::arena
}  // namespace rtmfplib
