/*
 * Runs streams between peers over sessions, each stream on a flow of its own. On the playing side,
 * play finds or makes a session, open_stream gives the stream a flow, and the play request leaves
 * once the session is connected; the sample-access answer then starts the stream. On the
 * publishing side, a play request on an unknown flow makes answer_play build a stream and offer it
 * to the listener of that name. Streams own their session, while the connection's tables hold
 * plain pointers. The connection's lock is let go before the engine is called back.
 */
#include "source/client/source/peer_session.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "source/rtmfpstack/sources/stack_address.h"

namespace rtmfplib_client {

using rtmfplib::flow_message;
using rtmfplib::rtmfpstack;

peer_stream2* peer_stream_cast(peer_stream* s) {
    return static_cast<peer_stream2*>(s);
}

// ---- peer session ----

peer_session::peer_session(std::shared_ptr<server_connection_impl> connection, rtmfpstack::Session* session)
    : connection_(std::move(connection)), session_(session) {}

// Takes its plain pointer out of the connection's list, where play would otherwise find a
// destroyed session.
peer_session::~peer_session() {
    connection_->lock();
    auto& list = connection_->peer_sessions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    connection_->unlock();
    if (session_)
        session_->release();
}

std::shared_ptr<peer_session> peer_session::connect_to(std::shared_ptr<server_connection_impl> connection,
                                                       const uint8_t* peerId) {
    auto s = std::make_shared<peer_session>(connection, connection->stack()->create_session());
    connection->peer_sessions.push_back(s.get());
    s->session_->set_listener(s.get());
    // A server session that is not open refuses; nothing follows and the streams stay new.
    s->session_->connect_peer(connection->session(), peerId);
    return s;
}

void peer_session::accept_incoming(std::shared_ptr<server_connection_impl> connection,
                                   rtmfpstack::Session* session) {
    auto s = std::make_shared<peer_session>(connection, session);
    connection->peer_sessions.push_back(s.get());
    session->set_listener(s.get());
    s->connected_ = true;
    const rtmfplib::stack_address* far = session->far_address();
    s->stats_ = std::make_unique<peer_statistics_impl>(far ? rtmfplib::impl::stack_address_string(*far) : "");
    // No stream holds the session yet, so it holds itself until answer_play or on_close lets go.
    s->self_ = s;
}

void peer_session::open_stream(peer_stream_impl* stream) {
    uint64_t flow = session_->new_flow();
    // The count tells whether an earlier stream of this session plays the same name: the first
    // open sees 0 and is not shared, the second sees 1 and is. A shared stream later reports -1
    // instead of 0 as its start.
    bool shared = names_[stream->name()]++ > 0;
    register_flow(flow, stream);
    stream->attach(shared_from_this(), static_cast<int64_t>(flow), false, shared);
    if (connected_)
        stream->send_play();
}

void peer_session::register_flow(uint64_t flow, peer_stream_impl* stream) {
    auto [it, inserted] = streams_.emplace(flow, stream);
    if (!inserted) {
        LOG(WARNING) << "Flow " << flow << " has been registered";
        it->second = stream;
    }
}

void peer_session::unregister_flow(uint64_t flow) {
    streams_.erase(flow);
}

// Undoes one count of open_stream; at 0 the entry goes, so the next stream of that name is
// unshared again.
void peer_session::release_name(const std::string& name) {
    auto it = names_.find(name);
    if (it != names_.end() && --it->second <= 0)
        names_.erase(it);
}

bool peer_session::write(uint64_t flow, const flow_message& m, int32_t kind) {
    rtmfpstack::Message* msg = connection_->stack()->create_message();
    msg->resize(static_cast<uint32_t>(m.data.size()));
    if (!m.data.empty())
        std::memcpy(msg->buffer(), m.data.data(), m.data.size());
    // Only a refused message is released here; once write_kind returns 0, the message is the
    // stack's.
    if (session_->write_kind(flow, msg, kind) != 0) {
        msg->release();
        return false;
    }
    return true;
}

void peer_session::on_connect(int32_t code) {
    // Calls into the engine may drop the last stream that owns this session, and the loop and the
    // unlock still need it.
    auto keep = shared_from_this();
    connection_->lock();
    connected_ = code == 0;
    // A copy, because the lock is let go inside the loops, and streams opened or closed meanwhile
    // would change the map being walked.
    auto streams = streams_;
    if (connected_) {
        const rtmfplib::stack_address* far = session_->far_address();
        stats_ =
            std::make_unique<peer_statistics_impl>(far ? rtmfplib::impl::stack_address_string(*far) : "");
        for (auto& [flow, st] : streams) {
            connection_->unlock();
            st->send_play();
            connection_->lock();
        }
    } else {
        ended_ = true;
        streams_.clear();
        for (auto& [flow, st] : streams)
            st->failed(code);
    }
    connection_->unlock();
}

void peer_session::on_close(int32_t reason) {
    // self_.reset() may drop the last owner; without this pointer the unlock after it would use a
    // destroyed session.
    auto keep = shared_from_this();
    connection_->lock();
    ended_ = true;
    auto streams = std::move(streams_);
    streams_.clear();
    for (auto& [flow, st] : streams)
        st->stream_closed(reason);
    // A session a peer opened and closed before any stream took it has nobody left to hold it; kept,
    // it would hold the connection and stand for that peer in every later play.
    self_.reset();
    connection_->unlock();
}

void peer_session::on_flow_closed(int32_t code, uint64_t flow) {
    auto keep = shared_from_this();
    connection_->lock();
    auto it = streams_.find(flow);
    if (it == streams_.end()) {
        LOG(INFO) << "An un-associated flow " << flow << " has closed ";
    } else {
        peer_stream_impl* st = it->second;
        // Removed before the stream is told, since stream_closed lets the lock go and the map may
        // then change and spoil the iterator.
        streams_.erase(it);
        st->stream_closed(code);
    }
    connection_->unlock();
}

void peer_session::on_flow_open(uint64_t flow, const uint32_t*) {
    LOG(INFO) << "An stream flow " << flow << " has opened ";
}

void peer_session::on_message(uint64_t flow, rtmfpstack::Message* msg, uint32_t flags) {
    rtmfplib::stack_if::message_hold hold(msg);
    if (flags != 0) {
        LOG(INFO) << "Flow " << flow << " read message fail: " << flags;
        return;
    }
    auto keep = shared_from_this();
    flow_message m;
    if (msg->size())
        m.data.assign(msg->data(), msg->data() + msg->size());
    connection_->lock();
    auto it = streams_.find(flow);
    if (it == streams_.end()) {
        std::string name;
        bool isPlay = read_play_request(m, name);
        connection_->unlock();
        if (isPlay)
            answer_play(flow, name);
        return;
    }
    peer_stream_impl* st = it->second;
    connection_->unlock();
    st->deliver(m);
}

void peer_session::answer_play(uint64_t flow, const std::string& name) {
    connection_->lock();
    auto found = connection_->listeners.find(name);
    if (found == connection_->listeners.end()) {
        connection_->unlock();
        LOG(INFO) << "Session request an un-assoced stream " << name;
        session_->close_flow(flow);
        return;
    }
    auto* listener = static_cast<peer_listener_impl*>(found->second);
    connection_->unlock();
    auto stream = std::make_shared<peer_stream_impl>(listener->lock_ptr());
    // The listener gets a plain pointer, so the stream owns itself until release is called.
    stream->self_reference = stream;
    stream->set_listener(listener->listener());
    connection_->lock();
    register_flow(flow, stream.get());
    stream->attach(shared_from_this(), static_cast<int64_t>(flow), true, false);
    connection_->unlock();
    // Needs the session and flow set by attach, and comes before offer so that the engine receives
    // a stream whose send already works.
    stream->start_as_publisher(name, session_->far_peer_id());
    listener->offer(stream.get());
    // The stream keeps this session alive from now on.
    self_.reset();
}

// ---- peer stream ----

peer_stream_impl::peer_stream_impl(lock_object* lock) : lock_(lock) {}

peer_stream_impl::~peer_stream_impl() {
    close();
}

void peer_stream_impl::release() {
    listener_ = nullptr;
    self_reference.reset();
}

uint32_t peer_stream_impl::elapsed_ms() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count());
}

// Reuses a live session to the same 32-byte peer id, whichever side opened it, so two plays to one
// peer can share a session and differ by flow.
void peer_stream_impl::play(const uint8_t* peerId, const char* name, server_connection* connection) {
    auto* conn = static_cast<server_connection_impl*>(connection);
    std::memcpy(far_peer_id_, peerId, 32);
    name_ = name;
    std::shared_ptr<peer_session> found;
    for (peer_session* s : conn->peer_sessions) {
        // A session that has ended carries no stream any more; the peer gets a new one.
        if (s->ended())
            continue;
        const uint8_t* id = s->session()->far_peer_id();
        if (!id) {
            LOG(ERROR) << " Visit an uninited peer ";
            continue;
        }
        if (std::memcmp(id, peerId, 32) == 0) {
            found = s->shared_from_this();
            break;
        }
    }
    lock_ = conn->lock_object_ptr();
    lock();
    if (!found)
        found = peer_session::connect_to(conn->shared_from_this(), peerId);
    found->open_stream(this);
    unlock();
}

void peer_stream_impl::attach(std::shared_ptr<peer_session> s, int64_t flow, bool dedicated,
                              bool sharedName) {
    session_ = std::move(s);
    flow_ = flow;
    // True on the publishing side, whose name was not counted in names_; close must then leave
    // that count alone.
    dedicated_ = dedicated;
    shared_name_ = sharedName;
}

void peer_stream_impl::send_play() {
    if (!session_ || flow_ < 0)
        return;
    flow_message m;
    write_play_request(m, name_, elapsed_ms());
    // State 2 is requested, 3 is running and 4 is closed; of these only 3 has bit 0 set, which is
    // what state_ & 1 tests. It is set before writing, because deliver reports a start only from
    // state 2.
    state_ = 2;
    session_->write(static_cast<uint64_t>(flow_), m, stream_flow_kind);
}

void peer_stream_impl::start_as_publisher(const std::string& name, const uint8_t* farPeerId) {
    name_ = name;
    if (farPeerId)
        std::memcpy(far_peer_id_, farPeerId, 32);
    state_ = 3;
    uint64_t flow = static_cast<uint64_t>(flow_);
    flow_message access, begin, status;
    write_sample_access(access, elapsed_ms());
    write_stream_begin(begin);
    write_play_status(status, elapsed_ms());
    // The playing side takes the first 0x0F message as the answer to its request, so sample access
    // goes ahead of the others.
    session_->write(flow, access, stream_flow_kind);
    session_->write(flow, begin, 0);
    session_->write(flow, status, 0);
}

void peer_stream_impl::deliver(const flow_message& m) {
    if (m.data.empty())
        return;
    uint8_t type = m.data[0];
    try {
        if (type == 0x0F && !(state_ & 1)) {
            bool a = false, b = false;
            std::string name;
            if (!read_sample_access(m, a, b, name)) {
                LOG(INFO) << "Unknown response for play request: " << name;
                return;
            }
            LOG(INFO) << "RtmpSampleAccess param 1: " << (a ? "true" : "false");
            LOG(INFO) << "RtmpSampleAccess param 2: " << (b ? "true" : "false");
            if (state_ == 2) {
                state_ = 3;
                if (listener_)
                    listener_->on_peer_stream(this, shared_name_ ? -1 : 0);
            }
            return;
        }
        if (type == 0x0F || type == 0x11) {
            lock();
            // The copy lets handlers run without the lock, and one of them may register another or
            // close the stream.
            auto handlers = handlers_;
            unlock();
            dispatch_command(m, handlers);
            return;
        }
        if (is_raw_type(type)) {
            if (!raw_)
                return;
            rtmfplib_client::raw_message_view v;
            if (read_raw_message(m, v))
                raw_->on_raw_message(v.timestamp, v.type, v.length, v.data);
        }
    } catch (const std::exception& e) {
        LOG(INFO) << "peersession decode message fail " << e.what();
    }
}

void peer_stream_impl::clear_for_close() {
    flow_ = -1;
    handlers_.clear();
    raw_ = nullptr;
    listener_ = nullptr;
    state_ = 4;
}

// failed and stream_closed run with the connection's lock held; it is let go around the engine's call.
void peer_stream_impl::failed(int code) {
    if (!listener_)
        return;
    net_status_event* l = listener_;
    // Cleared before the engine hears of it, so a close from within the callback finds flow -1 and
    // does not close the flow again.
    clear_for_close();
    unlock();
    l->on_peer_stream(this, code);
    lock();
}

void peer_stream_impl::stream_closed(int reason) {
    if (state_ == 4)
        return;
    bool started = state_ & 1;
    net_status_event* l = listener_;
    clear_for_close();
    if (!l)
        return;
    unlock();
    // Code 0 tells on_peer_stream that a stream has started, so a close with reason 0 before the
    // start is reported as 14. A started stream gets its reason unchanged, 0 included.
    if (started)
        l->on_disconnected(this, reason);
    else
        l->on_peer_stream(this, reason != 0 ? reason : 14);
    lock();
}

// Tells the listener nothing. A second call, such as the destructor's after an explicit one, finds
// flow -1 and closes nothing more.
void peer_stream_impl::close() {
    lock();
    int64_t flow = flow_;
    clear_for_close();
    if (flow >= 0 && session_) {
        if (dedicated_) {
            session_->unregister_flow(static_cast<uint64_t>(flow));
        } else {
            session_->release_name(name_);
            session_->unregister_flow(static_cast<uint64_t>(flow));
        }
        session_->session()->close_flow(static_cast<uint64_t>(flow));
    }
    unlock();
}

void peer_stream_impl::set_data_tag(uint32_t tag) {
    lock();
    data_tag_ = tag;
    unlock();
}

// When a name comes twice, emplace keeps the handler registered first.
void peer_stream_impl::register_handler(const char* name, farpeer_invoke_handler* handler) {
    lock();
    handlers_.emplace(name, handler);
    unlock();
}

void peer_stream_impl::send(const char* name, int count, rtmfplib::amf::amf_type_base** args) {
    lock();
    bool started = state_ & 1;
    int64_t flow = flow_;
    unlock();
    if (!started || flow < 0)
        return;
    flow_message m;
    try {
        write_data_message(m, name, elapsed_ms(), count, args);
    } catch (const std::exception& e) {
        LOG(INFO) << "netstream encode message fail " << e.what();
        return;
    }
    session_->write(static_cast<uint64_t>(flow), m, 0);
}

void peer_stream_impl::reserved(uint32_t value) {
    if (value != 0)
        throw rtmfplib::still_not_implied();
}

void peer_stream_impl::send_raw(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) {
    if (flow_ < 0 || !session_)
        return;
    flow_message m;
    write_raw_message(m, type, timestamp, bytes, length);
    session_->write(static_cast<uint64_t>(flow_), m, 0);
}

// ---- peer listener ----

peer_listener_impl::~peer_listener_impl() {
    if (!connection_)
        return;
    connection_->lock();
    auto queued = std::move(queue_);
    auto it = connection_->listeners.find(name_);
    // listen leaves the first listener in place when a name is taken, so a later one must not
    // remove an entry that is not its own.
    if (it != connection_->listeners.end() && it->second == this)
        connection_->listeners.erase(it);
    connection_->unlock();
    // Released after the unlock, since a stream destroyed by it runs close, which takes the lock.
    for (auto* s : queued)
        s->release();
}

void peer_listener_impl::release() {
    listener_ = nullptr;
    self_reference.reset();
}

void peer_listener_impl::listen(const char* name, server_connection* connection) {
    connection_ = static_cast<server_connection_impl*>(connection)->shared_from_this();
    name_ = name;
    connection_->lock();
    connection_->listeners.emplace(name_, this);
    connection_->unlock();
}

// Takes the newest stream first: after offers A and B it returns B, then A, then null.
peer_stream* peer_listener_impl::accept() {
    if (!connection_)
        return nullptr;
    connection_->lock();
    peer_stream_impl* s = nullptr;
    if (!queue_.empty()) {
        s = queue_.back();
        queue_.pop_back();
    }
    connection_->unlock();
    return s;
}

// Streams go into the queue only while no listener is set, and stay alive there through their own
// reference.
void peer_listener_impl::offer(peer_stream_impl* stream) {
    if (listener_) {
        listener_->on_peer_stream(stream, 0);
        return;
    }
    connection_->lock();
    queue_.push_back(stream);
    connection_->unlock();
}

}  // namespace rtmfplib_client
