#pragma once
// The client's connection to the rendezvous server, in the manner of Flash's NetConnection: over one
// stack session it sends "connect" when the session opens, takes the server's "_result", announces
// the device's addresses with "setPeerInfo", then sends commands and runs the server's commands
// through handlers registered by name. Self-owned until `release`.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "source/client/source/client_messages.h"
#include "source/rtmfpstack/sources/stack_if.h"

namespace rtmfplib_client {

// The engine's lock around the client objects; released around every call into the engine.
class lock_object {
  public:
    virtual void lock() = 0;
    virtual void unlock() = 0;

  protected:
    virtual ~lock_object() = default;
};

class client_object_base;
class peer_stream;
class peer_listener;
class peer_session;

// Implemented by the engine.
class net_status_event {
  public:
    virtual void on_server_connection(int code) = 0;
    virtual void on_peer_stream(peer_stream* stream, int code) = 0;
    virtual void on_disconnected(client_object_base* object, int reason) = 0;

  protected:
    virtual ~net_status_event() = default;
};

class client_object_base {
  public:
    virtual void release() = 0;
    virtual void set_listener(net_status_event* l) = 0;

  protected:
    virtual ~client_object_base() = default;
};

class server_connection : public client_object_base {
  public:
    virtual void add_address(const char* address) = 0;
    virtual void set_lock(lock_object* lock) = 0;
    virtual void connect(const char* url) = 0;
    // This device's peer id once connected, else null.
    virtual const uint8_t* peer_id() = 0;
    virtual bool is_connected() = 0;
    virtual void register_handler(const char* name, farpeer_invoke_handler* handler) = 0;
    virtual void send(const char* name, int count, rtmfplib::amf::amf_type_base** args) = 0;
    // Once connected: a listener for peers' play requests, or an unbound stream to play from a peer.
    virtual peer_listener* create_listener() = 0;
    virtual peer_stream* create_stream() = 0;
};

server_connection* create_server_connection(rtmfplib::rtmfpstack* stack);

class server_connection_impl final : public server_connection,
                                     public rtmfplib::rtmfpstack_events,
                                     public std::enable_shared_from_this<server_connection_impl> {
  public:
    explicit server_connection_impl(rtmfplib::rtmfpstack* stack);
    ~server_connection_impl() override;

    void release() override;
    void set_listener(net_status_event* l) override;
    void add_address(const char* address) override;
    void set_lock(lock_object* lock) override { lock_ = lock; }
    void connect(const char* url) override;
    const uint8_t* peer_id() override;
    bool is_connected() override;
    void register_handler(const char* name, farpeer_invoke_handler* handler) override;
    void send(const char* name, int count, rtmfplib::amf::amf_type_base** args) override;
    peer_listener* create_listener() override;
    peer_stream* create_stream() override;

    bool on_accept(const rtmfplib::stack_address*, const uint8_t*, rtmfplib::rtmfpstack::Session*) override;
    void on_connect(int32_t code) override;
    void on_close(int32_t reason) override;
    void on_flow_closed(int32_t code, uint64_t flow) override;
    void on_flow_open(uint64_t flow, const uint32_t* kind) override;
    void on_message(uint64_t flow, rtmfplib::rtmfpstack::Message* m, uint32_t flags) override;
    void on_written(uint64_t flow, uint32_t status) override;

    std::shared_ptr<server_connection_impl> self_reference;

    void lock() {
        if (lock_)
            lock_->lock();
    }
    void unlock() {
        if (lock_)
            lock_->unlock();
    }
    lock_object* lock_object_ptr() const { return lock_; }
    // How long a connect may take, from `connect` to the server's answer, before it fails with 110.
    void set_connect_timeout(uint32_t ms) { connect_timeout_ms_ = ms; }
    static constexpr uint32_t default_connect_timeout_ms = 95000;
    rtmfplib::rtmfpstack* stack() const { return stack_; }
    rtmfplib::rtmfpstack::Session* session() const { return session_; }
    // Listen name → listener, and the live peer sessions; both under the lock.
    std::map<std::string, peer_listener*> listeners;
    std::vector<peer_session*> peer_sessions;

  private:
    // Hands a built message to the session on the control flow; false when the session refused it.
    bool write(const rtmfplib::flow_message& m, int32_t kind);
    // Ends a connect that has not succeeded: the session goes and the listener hears `code`, once.
    void fail_connect(int code);
    void connect_timed_out();

    rtmfplib::rtmfpstack* stack_;
    net_status_event* listener_ = nullptr;
    lock_object* lock_ = nullptr;
    rtmfplib::rtmfpstack::Session* session_ = nullptr;
    std::map<std::string, farpeer_invoke_handler*> handlers_;
    std::vector<std::string> addresses_;
    std::string url_;
    bool connected_ = false;
    bool failed_ = false;  // the connect's failure has been reported
    uint32_t connect_timeout_ms_ = default_connect_timeout_ms;
};

}  // namespace rtmfplib_client
