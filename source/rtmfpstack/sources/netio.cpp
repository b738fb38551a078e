#include "source/rtmfpstack/sources/netio.h"

#include <glog/logging.h>
#include <netinet/udp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/v6_only.hpp>

#include <cstring>

namespace rtmfplib::impl {

namespace ip = boost::asio::ip;

void to_stack_address(const ip::udp::endpoint& ep, stack_address& out) {
    out = stack_address{};
    if (ep.address().is_v4()) {
        uint32_t v = ep.address().to_v4().to_uint();
        std::memcpy(out.address, &v, 4);
    } else {
        auto b = ep.address().to_v6().to_bytes();
        std::memcpy(out.address, b.data(), 16);
        out.ipv6 = 1;
    }
    out.port = ep.port();
}

ip::udp::endpoint to_endpoint(const stack_address& a) {
    if (a.ipv6) {
        ip::address_v6::bytes_type b;
        std::memcpy(b.data(), a.address, 16);
        return {ip::address_v6(b), a.port};
    }
    return {ip::address_v4(a.ipv4_value()), a.port};
}

void print_stack_address(std::ostream& out, const stack_address& a) {
    out << to_endpoint(a);
}

readiness::readiness() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0)
        return;
    event_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (event_ >= 0)
        watch(event_);
}

readiness::~readiness() {
    if (event_ >= 0)
        ::close(event_);
    if (epoll_ >= 0)
        ::close(epoll_);
}

void readiness::watch(int fd) {
    if (epoll_ < 0 || fd < 0)
        return;
    // Level-triggered: whatever is left unread after a step keeps the handle readable.
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
}

void readiness::unwatch(int fd) {
    if (epoll_ >= 0 && fd >= 0)
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void readiness::signal() {
    // One mark until it is taken back: a burst of tasks costs one write and one read.
    if (event_ < 0 || marked_.exchange(true))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(event_, &one, sizeof one);
}

void readiness::clear() {
    if (event_ < 0 || !marked_.load())
        return;
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(event_, &count, sizeof count);
    // Taken back after the read: a task pushed in between was posted before its mark, so the step
    // about to run takes it.
    marked_.store(false);
}

asio_netimpl::asio_netimpl(boost::asio::io_context& io, std::string anyAddress, readiness* ready)
    : socket_(io), any_(std::move(anyAddress)), ready_(ready) {}

asio_netimpl::~asio_netimpl() {
    close_socket();
}

void asio_netimpl::close_socket() {
    if (!socket_.is_open())
        return;
    if (ready_ != nullptr)
        ready_->unwatch(socket_.native_handle());
    boost::system::error_code ec;
    socket_.close(ec);
}

void asio_netimpl::pause_watch() {
    if (ready_ != nullptr && socket_.is_open())
        ready_->unwatch(socket_.native_handle());
}

void asio_netimpl::resume_watch() {
    if (ready_ != nullptr && socket_.is_open())
        ready_->watch(socket_.native_handle());
}

void asio_netimpl::open(bool ipv4) {
    ipv4_ = ipv4;
    boost::system::error_code ec;
    socket_.open(ipv4 ? ip::udp::v4() : ip::udp::v6(), ec);
    if (ec)
        return;
    if (ready_ != nullptr)
        ready_->watch(socket_.native_handle());
    boost::asio::socket_base::receive_buffer_size size;
    socket_.get_option(size, ec);
    if (!ec && size.value() < receive_buffer_target) {
        LOG(INFO) << "default receive size is " << size.value() << ", enlarge it to "
                  << receive_buffer_target;
        socket_.set_option(boost::asio::socket_base::receive_buffer_size(receive_buffer_target), ec);
    }
    // Datagrams of one sender may come as one message (UDP GRO), which the receive cuts back into them;
    // a system without it delivers them one by one.
    int on = 1;
    ::setsockopt(socket_.native_handle(), SOL_UDP, UDP_GRO, &on, sizeof on);
}

bool asio_netimpl::bind_any(uint16_t port) {
    boost::system::error_code ec;
    auto addr = ip::make_address(any_, ec);
    if (ec || addr.is_v4() != ipv4_)
        addr = ipv4_ ? ip::address(ip::address_v4::any()) : ip::address(ip::address_v6::any());
    return bind({addr, port});
}

bool asio_netimpl::bind(const ip::udp::endpoint& ep) {
    if (!socket_.is_open())
        return false;
    boost::system::error_code ec;
    if (!ipv4_)
        socket_.set_option(ip::v6_only(true), ec);
    socket_.bind(ep, ec);
    if (ec) {
        LOG(ERROR) << "Could not bind socket to <" << ep << ">: " << ec.message();
        close_socket();
        return false;
    }
    return true;
}

bool asio_netimpl::bind_like(const asio_netimpl& reference) {
    if (!reference.socket_.is_open()) {
        LOG(ERROR) << "The reference socket is not opened";
        return false;
    }
    boost::system::error_code ec;
    auto ep = reference.socket_.local_endpoint(ec);
    if (ec) {
        LOG(ERROR) << "The reference socket is not binded: " << ec.message();
        return false;
    }
    return bind_any(ep.port());
}

void asio_netimpl::stop() {
    if (!socket_.is_open())
        return;
    boost::system::error_code ec;
    socket_.shutdown(ip::udp::socket::shutdown_receive, ec);
    if (ec)
        LOG(INFO) << ec.message();
    close_socket();
}

void asio_netimpl::local_address(stack_address& out) const {
    out = stack_address{};
    if (!socket_.is_open())
        return;
    boost::system::error_code ec;
    auto ep = socket_.local_endpoint(ec);
    if (!ec)
        to_stack_address(ep, out);
}

void netmanager::stop() {
    if (v4_)
        v4_->stop();
    if (v6_)
        v6_->stop();
    resolver_.reset();
}

void netmanager::local_address(stack_address& out) const {
    if (v4_ && v4_->is_open()) {
        v4_->local_address(out);
        return;
    }
    if (v6_ && v6_->is_open()) {
        v6_->local_address(out);
        return;
    }
    out = stack_address{};
}

}  // namespace rtmfplib::impl
