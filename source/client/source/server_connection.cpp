#include "source/client/source/server_connection.h"

#include "source/client/source/peer_session.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>

namespace rtmfplib_client {

using rtmfplib::flow_message;
using rtmfplib::rtmfpstack;

namespace {
constexpr uint64_t control_flow = 1;
}

server_connection* create_server_connection(rtmfpstack* stack) {
    LOG_IF(FATAL, stack == nullptr) << "Assert failed: p_stack != nullptr";
    auto c = std::make_shared<server_connection_impl>(stack);
    c->self_reference = c;
    return c.get();
}

server_connection_impl::server_connection_impl(rtmfpstack* stack) : stack_(stack) {}

server_connection_impl::~server_connection_impl() {
    if (session_)
        session_->release();
}

void server_connection_impl::release() {
    listener_ = nullptr;
    self_reference.reset();
}

void server_connection_impl::set_listener(net_status_event* l) {
    listener_ = l;
}

void server_connection_impl::add_address(const char* address) {
    if (std::find(addresses_.begin(), addresses_.end(), address) == addresses_.end())
        addresses_.push_back(address);
}

void server_connection_impl::connect(const char* url) {
    if (session_) {
        LOG(ERROR) << "Duplicate calling for server connection ";
        return;
    }
    url_ = url;
    session_ = stack_->create_session();
    session_->set_listener(this);
    session_->connect(url);
    // The handshake gives up within its life, but a server that opens the session and never answers
    // the connect command would leave the connection connecting for good.
    std::weak_ptr<server_connection_impl> weak = shared_from_this();
    stack_->run_after(connect_timeout_ms_, [weak] {
        if (auto self = weak.lock())
            self->connect_timed_out();
    });
}

void server_connection_impl::connect_timed_out() {
    lock();
    bool pending = !connected_ && !failed_;
    unlock();
    if (!pending)
        return;
    LOG(INFO) << "connect to server " << url_ << " timed out";
    fail_connect(110);
}

void server_connection_impl::fail_connect(int code) {
    lock();
    failed_ = true;
    unlock();
    if (session_)
        session_->close();
    if (listener_)
        listener_->on_server_connection(code);
}

const uint8_t* server_connection_impl::peer_id() {
    lock();
    const uint8_t* id = session_ && session_->is_open() && connected_ ? session_->near_peer_id() : nullptr;
    unlock();
    return id;
}

bool server_connection_impl::is_connected() {
    lock();
    bool c = connected_;
    unlock();
    return c;
}

void server_connection_impl::register_handler(const char* name, farpeer_invoke_handler* handler) {
    lock();
    handlers_.emplace(name, handler);
    unlock();
}

bool server_connection_impl::write(const flow_message& m, int32_t kind) {
    rtmfpstack::Message* msg = stack_->create_message();
    msg->resize(static_cast<uint32_t>(m.data.size()));
    if (!m.data.empty())
        std::memcpy(msg->buffer(), m.data.data(), m.data.size());
    if (session_->write_kind(control_flow, msg, kind) != 0) {
        msg->release();
        return false;
    }
    return true;
}

void server_connection_impl::send(const char* name, int count, rtmfplib::amf::amf_type_base** args) {
    if (!is_connected())
        return;
    flow_message m;
    try {
        write_command(m, name, count, args);
    } catch (const std::exception& e) {
        LOG(INFO) << "netconnection encode message fail " << e.what();
        return;
    }
    write(m, 0);
}

bool server_connection_impl::on_accept(const rtmfplib::stack_address*, const uint8_t*,
                                       rtmfpstack::Session* s) {
    lock();
    peer_session::accept_incoming(shared_from_this(), s);
    unlock();
    return true;
}

peer_listener* server_connection_impl::create_listener() {
    if (!is_connected())
        return nullptr;
    auto l = std::make_shared<peer_listener_impl>();
    l->self_reference = l;
    return l.get();
}

peer_stream* server_connection_impl::create_stream() {
    if (!is_connected())
        return nullptr;
    auto s = std::make_shared<peer_stream_impl>(lock_);
    s->self_reference = s;
    return s.get();
}

void server_connection_impl::on_connect(int32_t code) {
    LOG(INFO) << "connect to server " << code;
    if (code != 0) {
        lock();
        bool reported = failed_;
        failed_ = true;
        unlock();
        if (listener_ && !reported)
            listener_->on_server_connection(code);
        return;
    }
    flow_message m;
    write_connect_command(m, url_);
    write(m, connect_flow_kind);
}

void server_connection_impl::on_close(int32_t reason) {
    LOG(INFO) << "disconnect from server " << reason;
    if (!listener_)
        return;
    lock();
    bool connected = connected_, reported = failed_;
    failed_ = !connected;
    unlock();
    if (connected)
        listener_->on_disconnected(nullptr, reason);
    else if (!reported)
        listener_->on_server_connection(reason != 0 ? reason : 111);
}

void server_connection_impl::on_flow_closed(int32_t code, uint64_t flow) {
    LOG(INFO) << "Flow " << flow << " is closed: " << code;
    // The server refused the flow of the connect command: it will never answer it.
    lock();
    bool refused = flow == control_flow && !connected_ && !failed_;
    unlock();
    if (refused)
        fail_connect(-1);
}

void server_connection_impl::on_flow_open(uint64_t flow, const uint32_t*) {
    LOG(INFO) << "Flow " << flow << " open ";
}

void server_connection_impl::on_written(uint64_t, uint32_t) {
    LOG(INFO) << "Server message has been written";
}

void server_connection_impl::on_message(uint64_t flow, rtmfpstack::Message* msg, uint32_t flags) {
    rtmfplib::stack_if::message_hold hold(msg);
    if (flags != 0)
        return;
    if (flow != control_flow) {
        LOG(WARNING) << "Server send data in unexpected flow " << flow;
        return;
    }
    flow_message m;
    if (msg->size())
        m.data.assign(msg->data(), msg->data() + msg->size());
    lock();
    try {
        if (failed_) {
            // A late answer to a connect that has been given up.
        } else if (!connected_) {
            std::string code;
            connect_reply reply = read_connect_result(m, code);
            if (reply == connect_reply::failure) {
                LOG(INFO) << "Connect fail : " << code;
                if (listener_) {
                    unlock();
                    listener_->on_server_connection(-1);
                    lock();
                }
            } else if (reply == connect_reply::success) {
                connected_ = true;
                if (listener_) {
                    if (!addresses_.empty()) {
                        flow_message info;
                        const rtmfplib::stack_address* local = session_->far_address();
                        write_set_peer_info(info, addresses_, local ? local->port : 0);
                        write(info, 0);
                    }
                    unlock();
                    listener_->on_server_connection(0);
                    lock();
                }
            }
        } else if (!m.data.empty() && m.data[0] == 0x11) {
            auto handlers = handlers_;
            unlock();
            dispatch_command(m, handlers);
            lock();
        }
    } catch (const rtmfplib::amf::amf_fail_base& e) {
        LOG(INFO) << " Response message deserailize fail :" << e.what();
    } catch (const std::exception& e) {
        LOG(INFO) << "Response message deserailize fail :" << e.what();
    }
    unlock();
}

}  // namespace rtmfplib_client
