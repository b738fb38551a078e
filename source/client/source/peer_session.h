#pragma once
// The NetStream-like half of the client: peer sessions that carry streams between this device and
// other peers, listeners under which a publisher waits for "play", and the streams themselves, which
// exchange data messages (dispatched by name) and raw media messages once the "play" exchange is done.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "source/client/source/server_connection.h"

namespace rtmfplib_client {

class peer_statistics {
  public:
    // The peer's address as text.
    virtual const char* address() = 0;

  protected:
    virtual ~peer_statistics() = default;
};

class rawmessage_handler {
  public:
    virtual void on_raw_message(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) = 0;

  protected:
    virtual ~rawmessage_handler() = default;
};

class peer_stream : public client_object_base {
  public:
    // 0 new, 2 play sent, 3 started, 4 closed.
    virtual int state() = 0;
    virtual const uint8_t* far_peer_id() = 0;
    virtual peer_statistics* statistics() = 0;
    virtual void play(const uint8_t* peerId, const char* name, server_connection* connection) = 0;
    virtual void close() = 0;
    virtual void set_data_tag(uint32_t tag) = 0;
    virtual void register_handler(const char* name, farpeer_invoke_handler* handler) = 0;
    virtual void send(const char* name, int count, rtmfplib::amf::amf_type_base** args) = 0;
};

class peer_stream2 : public peer_stream {
  public:
    virtual void reserved(uint32_t value) = 0;
    virtual void set_raw_handler(rawmessage_handler* handler) = 0;
    virtual void send_raw(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) = 0;
};

peer_stream2* peer_stream_cast(peer_stream* s);

class peer_listener : public client_object_base {
  public:
    virtual void listen(const char* name, server_connection* connection) = 0;
    // The newest stream accepted while no engine listener was set, or null.
    virtual peer_stream* accept() = 0;
};

class peer_stream_impl;

class peer_statistics_impl final : public peer_statistics {
  public:
    explicit peer_statistics_impl(std::string address) : address_(std::move(address)) {}
    const char* address() override { return address_.c_str(); }

  private:
    std::string address_;
};

// The streams of one stack session to one peer.
class peer_session final : public rtmfplib::rtmfpstack_events,
                           public std::enable_shared_from_this<peer_session> {
  public:
    peer_session(std::shared_ptr<server_connection_impl> connection, rtmfplib::rtmfpstack::Session* session);
    ~peer_session() override;

    // Player side: a new stack session to the peer, through the connection's server session.
    static std::shared_ptr<peer_session> connect_to(std::shared_ptr<server_connection_impl> connection,
                                                    const uint8_t* peerId);
    // Publisher side: a session the server introduced; it keeps itself until a stream takes it.
    static void accept_incoming(std::shared_ptr<server_connection_impl> connection,
                                rtmfplib::rtmfpstack::Session* session);

    void open_stream(peer_stream_impl* stream);
    void register_flow(uint64_t flow, peer_stream_impl* stream);
    void unregister_flow(uint64_t flow);
    void release_name(const std::string& name);
    // Writes a built message on a flow of this session.
    bool write(uint64_t flow, const rtmfplib::flow_message& m, int32_t kind);
    rtmfplib::rtmfpstack::Session* session() const { return session_; }
    bool connected() const { return connected_; }
    // The stack session has ended (closed, or its connect failed): no stream is opened on it again.
    bool ended() const { return ended_; }
    peer_statistics* statistics() const { return stats_.get(); }
    server_connection_impl& connection() const { return *connection_; }

    bool on_accept(const rtmfplib::stack_address*, const uint8_t*, rtmfplib::rtmfpstack::Session*) override {
        return false;
    }
    void on_connect(int32_t code) override;
    void on_close(int32_t reason) override;
    void on_flow_closed(int32_t code, uint64_t flow) override;
    void on_flow_open(uint64_t flow, const uint32_t* kind) override;
    void on_message(uint64_t flow, rtmfplib::rtmfpstack::Message* m, uint32_t flags) override;
    void on_written(uint64_t, uint32_t) override {}

  private:
    void answer_play(uint64_t flow, const std::string& name);

    std::shared_ptr<server_connection_impl> connection_;
    rtmfplib::rtmfpstack::Session* session_;
    std::map<uint64_t, peer_stream_impl*> streams_;
    std::map<std::string, int32_t> names_;
    bool connected_ = false;
    bool ended_ = false;
    std::shared_ptr<peer_session> self_;
    std::unique_ptr<peer_statistics_impl> stats_;
};

class peer_stream_impl final : public peer_stream2, public std::enable_shared_from_this<peer_stream_impl> {
  public:
    explicit peer_stream_impl(lock_object* lock);
    ~peer_stream_impl() override;

    void release() override;
    void set_listener(net_status_event* l) override { listener_ = l; }
    int state() override { return state_; }
    const uint8_t* far_peer_id() override { return far_peer_id_; }
    peer_statistics* statistics() override { return session_ ? session_->statistics() : nullptr; }
    void play(const uint8_t* peerId, const char* name, server_connection* connection) override;
    void close() override;
    void set_data_tag(uint32_t tag) override;
    void register_handler(const char* name, farpeer_invoke_handler* handler) override;
    void send(const char* name, int count, rtmfplib::amf::amf_type_base** args) override;
    void reserved(uint32_t value) override;
    void set_raw_handler(rawmessage_handler* handler) override { raw_ = handler; }
    void send_raw(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) override;

    // Called by the session, with the connection's lock held.
    void attach(std::shared_ptr<peer_session> s, int64_t flow, bool dedicated, bool sharedName);
    void send_play();
    void deliver(const rtmfplib::flow_message& m);
    void failed(int code);
    void stream_closed(int reason);
    void start_as_publisher(const std::string& name, const uint8_t* farPeerId);
    net_status_event* listener() const { return listener_; }
    const std::string& name() const { return name_; }
    uint32_t elapsed_ms() const;

    std::shared_ptr<peer_stream_impl> self_reference;

  private:
    void lock() {
        if (lock_)
            lock_->lock();
    }
    void unlock() {
        if (lock_)
            lock_->unlock();
    }
    void clear_for_close();

    lock_object* lock_;
    net_status_event* listener_ = nullptr;
    std::map<std::string, farpeer_invoke_handler*> handlers_;
    std::shared_ptr<peer_session> session_;
    uint8_t far_peer_id_[32] = {'U', 'N', 'K', 'N', 'O', 'W', 'N', 0};
    std::string name_;
    int state_ = 0;
    int64_t flow_ = -1;
    uint32_t data_tag_ = 3;
    bool shared_name_ = false;
    bool dedicated_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    rawmessage_handler* raw_ = nullptr;
};

class peer_listener_impl final : public peer_listener {
  public:
    ~peer_listener_impl() override;
    void release() override;
    void set_listener(net_status_event* l) override { listener_ = l; }
    void listen(const char* name, server_connection* connection) override;
    peer_stream* accept() override;

    // A publisher stream made for a peer's play request: to the engine's listener, or queued.
    void offer(peer_stream_impl* stream);
    net_status_event* listener() const { return listener_; }
    lock_object* lock_ptr() const { return connection_ ? connection_->lock_object_ptr() : nullptr; }

    std::shared_ptr<peer_listener_impl> self_reference;

  private:
    net_status_event* listener_ = nullptr;
    std::vector<peer_stream_impl*> queue_;
    std::shared_ptr<server_connection_impl> connection_;
    std::string name_;
};

}  // namespace rtmfplib_client
