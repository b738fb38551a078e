#pragma once
// The owner's side of the stack: sessions and messages as the owner sees them, the listener through
// which a session's owner hears what happened, the records that carry work into the stack (tasks)
// and results back (notifications), the queues between the two sides and the delivery of
// notifications to sessions. Sessions and messages own themselves until their user calls `release`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "source/rtmfpstack/sources/stack_address.h"

namespace boost::asio {
class io_context;
}

namespace rtmfplib {

class rtmfp_object {
  public:
    virtual void release() = 0;

  protected:
    virtual ~rtmfp_object() = default;
};

class rtmfpstack_events;

// The stack as its owner sees it: sessions and messages are made here; `poll` steps the stack.
class rtmfpstack {
  public:
    class Message : public virtual rtmfp_object {
      public:
        virtual uint32_t serial() const = 0;
        virtual uint8_t* data() = 0;  // null when empty
        virtual uint32_t size() const = 0;
        virtual uint8_t* buffer() = 0;  // the storage, also when empty
        virtual void resize(uint32_t n) = 0;
        virtual void set_serial(uint32_t s) = 0;
    };

    class Session : public virtual rtmfp_object {
      public:
        virtual int32_t set_listener(rtmfpstack_events* l) = 0;
        virtual int32_t connect(const char* url) = 0;
        virtual int32_t connect_peer(Session* server, const uint8_t* peerId) = 0;
        virtual void close() = 0;
        virtual uint64_t new_flow() = 0;
        virtual int32_t write(uint64_t flow, Message* m, const int32_t* kind) = 0;
        virtual int32_t write_kind(uint64_t flow, Message* m, int32_t kind) = 0;
        virtual void close_flow(uint64_t flow) = 0;
        virtual bool is_open() const = 0;
        virtual const uint8_t* far_peer_id() const = 0;
        virtual const std::string* far_nonce() const = 0;
        virtual const uint8_t* near_peer_id() const = 0;
        virtual const std::string* near_nonce() const = 0;
        virtual const stack_address* far_address() const = 0;
        virtual const char* server_url() const = 0;
    };

    virtual Session* create_session() = 0;
    virtual Message* create_message() = 0;
    // Steps until a step reports a status; the total work done.
    virtual uint64_t run(int* status) = 0;
    // One step: 0 nothing to report, 4 stopped, 14 a stage failure escaped, else an I/O error value.
    virtual uint32_t poll(int* status) = 0;
    // A descriptor that turns readable when the stack has work for `poll` (a datagram, a task pushed);
    // -1 when there is none and the owner polls on a timer alone.
    virtual int wait_handle() const { return -1; }
    virtual void stop() = 0;
    virtual void restart() = 0;
    virtual bool stopped() const = 0;
    virtual uint32_t deliver_notifies(int* status) = 0;
    virtual Session* open_responder_session(uint32_t id) = 0;
    virtual ~rtmfpstack() = default;

    // Runs `fn` in the first step taken once `ms` have passed, on the stepping thread, as the listeners
    // are called; `fn` holds what it needs and finds out itself whether that is still there.
    void run_after(uint32_t ms, std::function<void()> fn);

  protected:
    // Runs the callbacks of `run_after` that are due; how many ran.
    uint32_t run_due();

  private:
    std::mutex timers_lock_;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> timers_;
};

// Implemented by the owner of a session; called on the stack's stepping thread.
class rtmfpstack_events {
  public:
    virtual bool on_accept(const stack_address* farAddress, const uint8_t* farPeerId,
                           rtmfpstack::Session* s) = 0;
    virtual void on_connect(int32_t code) = 0;
    virtual void on_close(int32_t reason) = 0;
    virtual void on_flow_closed(int32_t code, uint64_t flow) = 0;
    virtual void on_flow_open(uint64_t flow, const uint32_t* kind) = 0;
    virtual void on_message(uint64_t flow, rtmfpstack::Message* m, uint32_t flags) = 0;
    virtual void on_written(uint64_t flow, uint32_t status) = 0;

  protected:
    virtual ~rtmfpstack_events() = default;
};

namespace stack_if::st {
class stack_if_session_st_v1;
class stack_if_message_v1;
}  // namespace stack_if::st

// A weak reference to an interface session that can be locked while the session exists.
class Interface_Sess_Visitor {
  public:
    Interface_Sess_Visitor() = default;
    explicit Interface_Sess_Visitor(std::weak_ptr<stack_if::st::stack_if_session_st_v1> w)
        : weak_(std::move(w)) {}
    stack_if::st::stack_if_session_st_v1* lock() {
        strong_ = weak_.lock();
        return strong_.get();
    }
    void unlock() { strong_.reset(); }

  private:
    std::weak_ptr<stack_if::st::stack_if_session_st_v1> weak_;
    std::shared_ptr<stack_if::st::stack_if_session_st_v1> strong_;
};

namespace stack_if {

// Releases a message when its holder goes.
struct message_release {
    void operator()(rtmfpstack::Message* m) const {
        if (m)
            m->release();
    }
};
using message_hold = std::unique_ptr<rtmfpstack::Message, message_release>;

struct stack_async_op_task {
    static constexpr uint32_t NOTIFY_BEGIN = 100;
    virtual uint32_t type() const = 0;
    virtual ~stack_async_op_task() = default;
};

struct stacktask_conn : stack_async_op_task {
    uint32_t type() const override { return 1; }
    uint32_t session_id = 0;
    Interface_Sess_Visitor session;
    std::string url;
};
struct stacktask_connpeer : stack_async_op_task {
    uint32_t type() const override { return 2; }
    uint32_t session_id = 0;
    std::string far_peer_id;
    uint32_t server_session_id = 0;
    Interface_Sess_Visitor session;
};
struct stacktask_closesess : stack_async_op_task {
    uint32_t type() const override { return 3; }
    uint32_t session_id = 0;
    int32_t close_code = 0;  // 0 from close, 1 from release
};
struct stacktask_flowbase : stack_async_op_task {
    uint32_t session_id = 0;
    uint64_t flow = 0;
};
struct stacktask_writemsg : stacktask_flowbase {
    uint32_t type() const override { return 5; }
    message_hold message;
};
struct stacktask_firstwritemsg : stacktask_writemsg {
    uint32_t type() const override { return 6; }
    int32_t flow_kind = 0;
    int64_t associated_recv_flow = -1;
};
struct stacktask_dropmsg : stacktask_flowbase {
    uint32_t type() const override { return 7; }
};
struct stacktask_closeflow : stacktask_flowbase {
    uint32_t type() const override { return 8; }
    int64_t associated_recv_flow = -1;
};
struct stacktask_bindpeer : stack_async_op_task {
    uint32_t type() const override { return 9; }
    uint32_t session_id = 0;
    Interface_Sess_Visitor session;
};

struct stacknotify_sessbasic : stack_async_op_task {
    int32_t errcode = 0;
    Interface_Sess_Visitor session;
};
struct stacknotify_sessconn : stacknotify_sessbasic {
    uint32_t type() const override { return 101; }
    stack_address address;
    uint32_t session_id = 0;
    std::string near_peer_id, near_nonce, far_peer_id, far_nonce;
};
struct stacknotify_sessclose : stacknotify_sessbasic {
    uint32_t type() const override { return 102; }
};
struct stacknotify_writemsg : stacknotify_sessbasic {
    uint32_t type() const override { return 103; }
    int32_t serial = 0;
    uint64_t flow = 0;
};
struct stacknotify_readmsg : stacknotify_sessbasic {
    uint32_t type() const override { return 104; }
    message_hold message;
    uint64_t recv_flow_id = 0;
};
struct stacknotify_firstreadmsg : stacknotify_readmsg {
    uint32_t type() const override { return 105; }
    uint32_t flow_kind = 9999;
    int64_t associated_flow = -1;
};
struct stacknotify_flowexc : stacknotify_sessbasic {
    uint32_t type() const override { return 106; }
    uint64_t flow = 0;
};

}  // namespace stack_if

// Where sessions push their tasks: posted to the core's I/O service, handed to `sink` when the
// service runs them (inside the core's poll). `posted`, when given, hears of each push.
class Interface_Task_Queue {
  public:
    Interface_Task_Queue(boost::asio::io_context& io,
                         std::function<void(std::unique_ptr<stack_if::stack_async_op_task>)> sink,
                         std::function<void()> posted = {})
        : io_(io), sink_(std::move(sink)), posted_(std::move(posted)) {}
    template <typename T>
    std::unique_ptr<T> alloc() {
        return std::unique_ptr<T>(new (std::nothrow) T());
    }
    // Thread-safe.
    void push(std::unique_ptr<stack_if::stack_async_op_task> task);

  private:
    boost::asio::io_context& io_;
    std::function<void(std::unique_ptr<stack_if::stack_async_op_task>)> sink_;
    std::function<void()> posted_;
};

// Notifications from the core, delivered to the sessions at the owner's next step.
class Interface_Notify_Queue {
  public:
    void push(std::unique_ptr<stack_if::stack_async_op_task> n) { q_.push_back(std::move(n)); }
    size_t size() const { return q_.size(); }
    // Delivers every queued notification; `openResponder` makes the session a far end opened.
    uint32_t deliver(const std::function<stack_if::st::stack_if_session_st_v1*(uint32_t)>& openResponder);

  private:
    std::deque<std::unique_ptr<stack_if::stack_async_op_task>> q_;
};

namespace stack_if::st {

class stack_if_message_v1 final : public rtmfpstack::Message {
  public:
    static stack_if_message_v1* create();
    void release() override { self_.reset(); }
    uint32_t serial() const override { return serial_; }
    uint8_t* data() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    uint32_t size() const override { return static_cast<uint32_t>(bytes_.size()); }
    uint8_t* buffer() override { return bytes_.data(); }
    void resize(uint32_t n) override { bytes_.resize(n, 0); }
    void set_serial(uint32_t s) override { serial_ = s; }
    std::vector<uint8_t>& bytes() { return bytes_; }

  private:
    stack_if_message_v1();
    uint32_t serial_;
    std::vector<uint8_t> bytes_;
    std::shared_ptr<stack_if_message_v1> self_;
};

class stack_if_session_st_v1 final : public rtmfpstack::Session,
                                     public std::enable_shared_from_this<stack_if_session_st_v1> {
  public:
    enum : int32_t { JUST_CREATE = 0, LISTENER_SET = 1, CONNECTING = 2, OPEN = 3, CLOSED = 4 };

    // An own session (even id from the process-wide counter).
    static stack_if_session_st_v1* create(Interface_Task_Queue* q);
    // A session the far end opened, with the odd id the core chose.
    static stack_if_session_st_v1* open_responder(Interface_Task_Queue* q, uint32_t id);
    ~stack_if_session_st_v1() override;

    void release() override;
    int32_t set_listener(rtmfpstack_events* l) override;
    int32_t connect(const char* url) override;
    int32_t connect_peer(Session* server, const uint8_t* peerId) override;
    void close() override { close_with(0); }
    uint64_t new_flow() override;
    int32_t write(uint64_t flow, rtmfpstack::Message* m, const int32_t* kind) override;
    int32_t write_kind(uint64_t flow, rtmfpstack::Message* m, int32_t kind) override;
    void close_flow(uint64_t flow) override;
    bool is_open() const override { return state_.load() == OPEN; }
    const uint8_t* far_peer_id() const override;
    const std::string* far_nonce() const override { return pub_far_nonce_.load(); }
    const uint8_t* near_peer_id() const override;
    const std::string* near_nonce() const override { return pub_near_nonce_.load(); }
    const stack_address* far_address() const override { return pub_far_address_.load(); }
    const char* server_url() const override;

    uint32_t id() const { return id_; }
    int32_t state() const { return state_.load(); }
    bool is_initiator() const { return (id_ & 1) == 0; }
    Interface_Sess_Visitor reference() { return Interface_Sess_Visitor(weak_from_this()); }

    // Notification handlers.
    void on_sessconn(const stack_if::stacknotify_sessconn& n);
    void accept(stack_if_session_st_v1* incoming);
    void on_sessclose(const stack_if::stacknotify_sessclose& n);
    void on_writemsg(const stack_if::stacknotify_writemsg& n);
    void on_firstreadmsg(stack_if::stacknotify_firstreadmsg& n);
    void on_readmsg(stack_if::stacknotify_readmsg& n);
    void on_flowexc(const stack_if::stacknotify_flowexc& n);

  private:
    stack_if_session_st_v1(Interface_Task_Queue* q, uint32_t id);
    static stack_if_session_st_v1* finish_create(stack_if_session_st_v1* s);
    void close_with(int32_t code);
    int32_t write_task(uint64_t flow, rtmfpstack::Message* m, const int32_t* kind);
    int64_t mapped_recv_flow(uint64_t flow) const;
    void copy_identity(const stack_if::stacknotify_sessconn& n);

    mutable std::mutex state_lock_;
    std::recursive_mutex callback_lock_;
    rtmfpstack_events* listener_ = nullptr;
    Interface_Task_Queue* tasks_;
    bool server_session_ = false;
    uint32_t id_;
    std::string far_peer_id_, far_nonce_, near_peer_id_, near_nonce_, url_;
    stack_address far_address_;
    std::map<uint64_t, uint64_t> flow_to_recv_, recv_to_flow_;
    uint64_t next_flow_ = 2;
    std::atomic<int32_t> state_{JUST_CREATE};
    std::atomic<const std::string*> pub_far_peer_id_{nullptr}, pub_far_nonce_{nullptr},
        pub_near_peer_id_{nullptr}, pub_near_nonce_{nullptr}, pub_url_{nullptr};
    std::atomic<const stack_address*> pub_far_address_{nullptr};
    std::shared_ptr<stack_if_session_st_v1> self_;
};

}  // namespace stack_if::st
}  // namespace rtmfplib
