#pragma once
// The UDP sockets of an arena (one IPv4, one IPv6, bound to one local port) on the stack's I/O loop,
// the net manager through which the sending and receiving stages see them, and the conversions
// between socket endpoints and stack addresses.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <memory>
#include <ostream>
#include <string>

#include "source/rtmfpstack/sources/stack_address.h"

namespace rtmfplib::impl {

void to_stack_address(const boost::asio::ip::udp::endpoint& ep, stack_address& out);
boost::asio::ip::udp::endpoint to_endpoint(const stack_address& a);
void print_stack_address(std::ostream& out, const stack_address& a);

// One descriptor that turns readable as soon as the stack has work: a datagram on one of its sockets
// or a task an owner pushed. An owner that waits on it steps the stack at once instead of polling on
// a timer, whose period every datagram, acknowledgement and answer would otherwise wait out.
class readiness {
  public:
    readiness();
    ~readiness();
    readiness(const readiness&) = delete;
    readiness& operator=(const readiness&) = delete;

    // The epoll descriptor; -1 when the system gave none (the owner then polls on its timer alone).
    int handle() const { return epoll_; }
    void watch(int fd);
    void unwatch(int fd);
    // Thread-safe: marks a task pushed.
    void signal();
    // Takes the task mark back; the sockets stay readable until their datagrams are read.
    void clear();

  private:
    int epoll_ = -1;
    int event_ = -1;
    std::atomic<bool> marked_{false};
};

class asio_netimpl {
  public:
    // `ready`, when given, watches the socket while it is open.
    asio_netimpl(boost::asio::io_context& io, std::string anyAddress, readiness* ready = nullptr);
    ~asio_netimpl();

    void open(bool ipv4);
    bool bind_any(uint16_t port);
    bool bind(const boost::asio::ip::udp::endpoint& ep);
    bool bind_like(const asio_netimpl& reference);
    void stop();
    void local_address(stack_address& out) const;
    bool is_open() const { return socket_.is_open(); }
    bool ipv4() const { return ipv4_; }
    boost::asio::ip::udp::socket& socket() { return socket_; }
    // While a receive waits out its retry the socket's queued datagrams would keep the readiness
    // handle readable, and its owner would step the stack with nothing to do until the retry.
    void pause_watch();
    void resume_watch();

    // A socket whose system default is smaller gets this much room for datagrams (Linux reports twice
    // what was set, its bookkeeping included); a larger default is left alone.
    static constexpr int receive_buffer_target = 524288;

  private:
    void close_socket();

    boost::asio::ip::udp::socket socket_;
    std::string any_;
    readiness* ready_ = nullptr;
    bool ipv4_ = true;
};

class netmanager {
  public:
    explicit netmanager(boost::asio::io_context& io)
        : resolver_(std::make_shared<boost::asio::ip::udp::resolver>(io)) {}
    void set_ipv4(asio_netimpl* n) { v4_ = n; }
    void set_ipv6(asio_netimpl* n) { v6_ = n; }
    asio_netimpl* ipv4() const { return v4_; }
    asio_netimpl* ipv6() const { return v6_; }
    boost::asio::ip::udp::resolver* resolver() const { return resolver_.get(); }
    void stop();
    void local_address(stack_address& out) const;

  private:
    asio_netimpl* v4_ = nullptr;
    asio_netimpl* v6_ = nullptr;
    std::shared_ptr<boost::asio::ip::udp::resolver> resolver_;
};

}  // namespace rtmfplib::impl
