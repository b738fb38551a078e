#include "source/rtmfpstack/sources/stack_if.h"

#include <glog/logging.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstring>

namespace rtmfplib {

void rtmfpstack::run_after(uint32_t ms, std::function<void()> fn) {
    std::lock_guard<std::mutex> g(timers_lock_);
    timers_.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), std::move(fn));
}

uint32_t rtmfpstack::run_due() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> g(timers_lock_);
        if (timers_.empty())
            return 0;
        auto now = std::chrono::steady_clock::now();
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->first > now) {
                ++it;
                continue;
            }
            due.push_back(std::move(it->second));
            it = timers_.erase(it);
        }
    }
    // Run outside the lock: a callback may arm the next one.
    for (auto& fn : due)
        fn();
    return static_cast<uint32_t>(due.size());
}

using namespace stack_if;
using stack_if::st::stack_if_session_st_v1;

void Interface_Task_Queue::push(std::unique_ptr<stack_async_op_task> task) {
    // asio handlers must be copyable: the task travels as a shared pointer and is moved out once.
    auto holder = std::make_shared<std::unique_ptr<stack_async_op_task>>(std::move(task));
    boost::asio::post(io_, [sink = sink_, holder] { sink(std::move(*holder)); });
    if (posted_)
        posted_();
}

uint32_t Interface_Notify_Queue::deliver(
    const std::function<stack_if_session_st_v1*(uint32_t)>& openResponder) {
    uint32_t count = 0;
    while (!q_.empty()) {
        std::unique_ptr<stack_async_op_task> n = std::move(q_.front());
        q_.pop_front();
        ++count;
        uint32_t code = n->type();
        LOG_IF(FATAL, code < stack_async_op_task::NOTIFY_BEGIN)
            << "Assert failed: optype >= stack_async_op_task::NOTIFY_BEGIN";
        try {
            if (code == 101) {
                auto& c = static_cast<stacknotify_sessconn&>(*n);
                if (c.session_id & 1) {
                    stack_if_session_st_v1* fresh = openResponder(c.session_id);
                    if (!fresh)
                        continue;
                    fresh->on_sessconn(c);
                    if (stack_if_session_st_v1* server = c.session.lock())
                        server->accept(fresh);
                    // A server session that is gone leaves nobody to accept the new one.
                    else
                        fresh->release();
                    c.session.unlock();
                } else if (stack_if_session_st_v1* s = c.session.lock()) {
                    s->on_sessconn(c);
                    c.session.unlock();
                }
                continue;
            }
            if (code < 102 || code > 106) {
                LOG(WARNING) << "Unknown notification type " << code;
                continue;
            }
            auto& basic = static_cast<stacknotify_sessbasic&>(*n);
            stack_if_session_st_v1* s = basic.session.lock();
            if (!s)
                continue;
            switch (code) {
                case 102:
                    s->on_sessclose(static_cast<stacknotify_sessclose&>(*n));
                    break;
                case 103:
                    s->on_writemsg(static_cast<stacknotify_writemsg&>(*n));
                    break;
                case 104:
                    s->on_readmsg(static_cast<stacknotify_readmsg&>(*n));
                    break;
                case 105:
                    s->on_firstreadmsg(static_cast<stacknotify_firstreadmsg&>(*n));
                    break;
                case 106:
                    s->on_flowexc(static_cast<stacknotify_flowexc&>(*n));
                    break;
            }
            basic.session.unlock();
        } catch (const std::exception& e) {
            LOG(INFO) << "Catch handler error, reason: " << e.what();
        }
    }
    return count;
}

namespace stack_if::st {

namespace {
std::atomic<uint32_t> message_serials{0};
std::atomic<uint32_t> session_ids{1};
}  // namespace

stack_if_message_v1::stack_if_message_v1() : serial_(message_serials.fetch_add(1)) {
    bytes_.reserve(10240);
}

stack_if_message_v1* stack_if_message_v1::create() {
    auto* m = new stack_if_message_v1();
    m->self_ = std::shared_ptr<stack_if_message_v1>(m);
    return m;
}

stack_if_session_st_v1::stack_if_session_st_v1(Interface_Task_Queue* q, uint32_t id) : tasks_(q), id_(id) {}

stack_if_session_st_v1* stack_if_session_st_v1::finish_create(stack_if_session_st_v1* s) {
    s->self_ = std::shared_ptr<stack_if_session_st_v1>(s);
    return s;
}

stack_if_session_st_v1* stack_if_session_st_v1::create(Interface_Task_Queue* q) {
    auto* s = finish_create(new stack_if_session_st_v1(q, session_ids.fetch_add(1) * 2));
    LOG(INFO) << "interface session " << s->id_ << " is created as initiator";
    return s;
}

stack_if_session_st_v1* stack_if_session_st_v1::open_responder(Interface_Task_Queue* q, uint32_t id) {
    LOG_IF(FATAL, (id & 1) == 0) << "Assert failed: !is_initiator()";
    auto* s = finish_create(new stack_if_session_st_v1(q, id));
    LOG(INFO) << "interface session " << id << " is opened as responder";
    return s;
}

stack_if_session_st_v1::~stack_if_session_st_v1() {
    LOG(INFO) << "interface session " << id_ << " is released";
}

void stack_if_session_st_v1::release() {
    close_with(1);
    { std::lock_guard<std::recursive_mutex> wait(callback_lock_); }
    self_.reset();
}

int32_t stack_if_session_st_v1::set_listener(rtmfpstack_events* l) {
    std::lock_guard<std::mutex> g(state_lock_);
    if (!is_initiator()) {
        listener_ = l;
        return 0;
    }
    if (state_.load() != JUST_CREATE)
        return 1;
    listener_ = l;
    state_ = LISTENER_SET;
    return 0;
}

int32_t stack_if_session_st_v1::connect(const char* url) {
    std::lock_guard<std::mutex> g(state_lock_);
    if (state_.load() != LISTENER_SET)
        return 1;
    url_ = url;
    pub_url_ = &url_;
    auto t = tasks_->alloc<stacktask_conn>();
    if (!t)
        return 12;
    server_session_ = true;
    state_ = CONNECTING;
    t->session_id = id_;
    t->url = url_;
    t->session = reference();
    tasks_->push(std::move(t));
    return 0;
}

int32_t stack_if_session_st_v1::connect_peer(Session* server, const uint8_t* peerId) {
    std::lock_guard<std::mutex> g(state_lock_);
    if (state_.load() != LISTENER_SET)
        return 1;
    auto* srv = dynamic_cast<stack_if_session_st_v1*>(server);
    if (!srv || !srv->is_open())
        return 14;
    auto t = tasks_->alloc<stacktask_connpeer>();
    if (!t)
        return 12;
    state_ = CONNECTING;
    if (next_flow_ < 2)
        next_flow_ = 2;
    far_peer_id_.assign(reinterpret_cast<const char*>(peerId), 32);
    pub_far_peer_id_ = &far_peer_id_;
    t->session_id = id_;
    t->server_session_id = srv->id_;
    t->far_peer_id = far_peer_id_;
    t->session = reference();
    tasks_->push(std::move(t));
    return 0;
}

void stack_if_session_st_v1::close_with(int32_t code) {
    std::lock_guard<std::mutex> g(state_lock_);
    int32_t st = state_.load();
    if (st != CONNECTING && st != OPEN)
        return;
    auto t = tasks_->alloc<stacktask_closesess>();
    if (!t) {
        LOG(ERROR) << "No memory for close core session";
        return;
    }
    state_ = CLOSED;
    t->session_id = id_;
    t->close_code = code;
    tasks_->push(std::move(t));
}

uint64_t stack_if_session_st_v1::new_flow() {
    std::lock_guard<std::mutex> g(state_lock_);
    return next_flow_++;
}

int64_t stack_if_session_st_v1::mapped_recv_flow(uint64_t flow) const {
    auto it = flow_to_recv_.find(flow);
    return it == flow_to_recv_.end() ? -1 : static_cast<int64_t>(it->second);
}

int32_t stack_if_session_st_v1::write_task(uint64_t flow, rtmfpstack::Message* m, const int32_t* kind) {
    if (state_.load() != OPEN)
        return 1;
    std::unique_ptr<stacktask_writemsg> t;
    if (kind) {
        auto f = tasks_->alloc<stacktask_firstwritemsg>();
        if (!f)
            return 12;
        f->flow_kind = *kind;
        std::lock_guard<std::mutex> g(state_lock_);
        f->associated_recv_flow = mapped_recv_flow(flow);
        t = std::move(f);
    } else {
        t = tasks_->alloc<stacktask_writemsg>();
        if (!t)
            return 12;
    }
    t->flow = flow;
    t->session_id = id_;
    t->message.reset(m);
    tasks_->push(std::move(t));
    return 0;
}

int32_t stack_if_session_st_v1::write(uint64_t flow, rtmfpstack::Message* m, const int32_t* kind) {
    return write_task(flow, m, kind);
}

int32_t stack_if_session_st_v1::write_kind(uint64_t flow, rtmfpstack::Message* m, int32_t kind) {
    if (kind == 0)
        return write_task(flow, m, nullptr);
    if (kind <= 62)
        kind |= server_session_ ? 0x40 : 0x80;
    return write_task(flow, m, &kind);
}

void stack_if_session_st_v1::close_flow(uint64_t flow) {
    if (state_.load() != OPEN)
        return;
    auto t = tasks_->alloc<stacktask_closeflow>();
    if (!t)
        return;
    t->flow = flow;
    {
        std::lock_guard<std::mutex> g(state_lock_);
        t->associated_recv_flow = mapped_recv_flow(flow);
    }
    t->session_id = id_;
    tasks_->push(std::move(t));
}

const uint8_t* stack_if_session_st_v1::far_peer_id() const {
    const std::string* s = pub_far_peer_id_.load();
    return s ? reinterpret_cast<const uint8_t*>(s->data()) : nullptr;
}

const uint8_t* stack_if_session_st_v1::near_peer_id() const {
    const std::string* s = pub_near_peer_id_.load();
    return s ? reinterpret_cast<const uint8_t*>(s->data()) : nullptr;
}

const char* stack_if_session_st_v1::server_url() const {
    const std::string* s = pub_url_.load();
    return s ? s->c_str() : nullptr;
}

void stack_if_session_st_v1::copy_identity(const stacknotify_sessconn& n) {
    std::lock_guard<std::mutex> g(state_lock_);
    far_peer_id_ = n.far_peer_id;
    far_nonce_ = n.far_nonce;
    near_peer_id_ = n.near_peer_id;
    near_nonce_ = n.near_nonce;
    far_address_ = n.address;
    pub_far_peer_id_ = &far_peer_id_;
    pub_far_nonce_ = &far_nonce_;
    pub_near_peer_id_ = &near_peer_id_;
    pub_near_nonce_ = &near_nonce_;
    pub_far_address_ = &far_address_;
}

void stack_if_session_st_v1::on_sessconn(const stacknotify_sessconn& n) {
    LOG_IF(FATAL, n.errcode != 0) << "Assert failed: p->errcode == 0";
    if (!is_initiator()) {
        LOG_IF(FATAL, state_.load() != JUST_CREATE) << "Assert failed: inner_state.load() == JUST_CREATE";
        copy_identity(n);
        state_ = OPEN;
        return;
    }
    copy_identity(n);
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    int32_t previous = state_.exchange(OPEN);
    if (previous == CONNECTING && listener_)
        listener_->on_connect(0);
}

void stack_if_session_st_v1::accept(stack_if_session_st_v1* incoming) {
    LOG_IF(FATAL, !server_session_) << "Assert failed: server_sess";
    std::unique_ptr<stacktask_bindpeer> t;
    {
        std::lock_guard<std::mutex> g(state_lock_);
        t = tasks_->alloc<stacktask_bindpeer>();
    }
    if (!t) {
        LOG(ERROR) << "No memory for binding peer, this session will be abandoned";
        incoming->release();
        return;
    }
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    if (!is_open()) {
        incoming->release();
        return;
    }
    t->session_id = incoming->id_;
    t->session = incoming->reference();
    tasks_->push(std::move(t));
    bool keep = listener_ && listener_->on_accept(incoming->far_address(), incoming->far_peer_id(), incoming);
    if (!keep)
        incoming->release();
}

void stack_if_session_st_v1::on_sessclose(const stacknotify_sessclose& n) {
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    int32_t previous = state_.exchange(CLOSED);
    if (!listener_)
        return;
    if (previous == CONNECTING)
        listener_->on_connect(n.errcode);
    else if (previous == OPEN)
        listener_->on_close(n.errcode);
}

void stack_if_session_st_v1::on_writemsg(const stacknotify_writemsg& n) {
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    if (state_.load() == OPEN && listener_)
        listener_->on_written(n.flow, static_cast<uint32_t>(n.errcode));
}

void stack_if_session_st_v1::on_firstreadmsg(stacknotify_firstreadmsg& n) {
    uint64_t number;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> g(state_lock_);
        if (n.associated_flow == -1) {
            number = next_flow_++;
            fresh = true;
        } else {
            number = static_cast<uint64_t>(n.associated_flow);
        }
        auto byRecv = recv_to_flow_.find(n.recv_flow_id);
        if (byRecv != recv_to_flow_.end()) {
            flow_to_recv_.erase(byRecv->second);
            recv_to_flow_.erase(byRecv);
        }
        auto byFlow = flow_to_recv_.find(number);
        if (byFlow != flow_to_recv_.end()) {
            recv_to_flow_.erase(byFlow->second);
            flow_to_recv_.erase(byFlow);
        }
        bool inserted = flow_to_recv_.emplace(number, n.recv_flow_id).second &&
                        recv_to_flow_.emplace(n.recv_flow_id, number).second;
        LOG_IF(FATAL, !inserted) << "Assert failed: ret.second";
    }
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    if (state_.load() != OPEN || !listener_)
        return;
    if (fresh)
        listener_->on_flow_open(number, &n.flow_kind);
    if (n.message)
        listener_->on_message(number, n.message.release(), 0);
}

void stack_if_session_st_v1::on_readmsg(stacknotify_readmsg& n) {
    uint64_t number;
    {
        std::lock_guard<std::mutex> g(state_lock_);
        auto it = recv_to_flow_.find(n.recv_flow_id);
        if (it == recv_to_flow_.end()) {
            LOG(ERROR) << "Receive a message from unknonwn flow " << n.recv_flow_id;
            return;
        }
        number = it->second;
    }
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    if (state_.load() == OPEN && listener_ && n.message)
        listener_->on_message(number, n.message.release(), 0);
}

void stack_if_session_st_v1::on_flowexc(const stacknotify_flowexc& n) {
    std::lock_guard<std::recursive_mutex> cb(callback_lock_);
    if (state_.load() == OPEN && listener_)
        listener_->on_flow_closed(n.errcode, n.flow);
}

}  // namespace stack_if::st
}  // namespace rtmfplib
