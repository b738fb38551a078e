#include "engine/protocols/rtmfp/RtmfpManager.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "engine/front/common/Log.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/rtmfp/RtmfpManagerImpl.h"
#include "engine/protocols/rtmfp/RtmfpSession.h"
#include "engine/protocols/rtmfp/RtmfpStack.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "source/client/source/peer_session.h"

namespace protocol::rtmfp {

using core::common::Log;

std::string peerIdToHex(const uint8_t* id) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (size_t i = 0; i < 32; ++i) {
        out += digits[id[i] >> 4];
        out += digits[id[i] & 15];
    }
    return out;
}

namespace {

uint8_t hexNibble(char c) {
    if (c >= '1' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

PeerId streamPeerId(rtmfplib_client::peer_stream* stream) {
    PeerId id{};
    if (const uint8_t* far = stream->far_peer_id())
        std::copy(far, far + 32, id.begin());
    return id;
}

}  // namespace

PeerId peerIdFromHex(const std::string& text) {
    PeerId id{};
    for (size_t i = 0; i < id.size() && 2 * i < text.size(); ++i) {
        uint8_t value = static_cast<uint8_t>(hexNibble(text[2 * i]) << 4);
        if (2 * i + 1 < text.size())
            value = static_cast<uint8_t>(value | hexNibble(text[2 * i + 1]));
        id[i] = value;
    }
    return id;
}

// ---- Manager ----

Manager::Manager(boost::asio::io_context& io, base::Pool& owner, base::EventListener* eventListener)
    : base::Manager(io, &owner, eventListener, base::kProtocolRtmfp, owner.clock) {}

Manager::~Manager() {
    impl_.reset();
}

int32_t Manager::managerVersion() const {
    // Nothing but the selector's answer may raise it; the HTTP exchange is the default.
    const json::Value& value = pool->context.selectorResponse;
    if (!value.isObject() || !value.isMember("rtmfpVersion"))
        return 1;
    // The JSON reader keeps a whole number as a 64-bit one: every kind of number counts.
    switch (value["rtmfpVersion"].type()) {
        case json::intValue:
        case json::uintValue:
        case json::int64Value:
        case json::uint64Value:
        case json::realValue:
        case json::numberValue: {
            const double version = value["rtmfpVersion"].asDouble();
            return version >= 2 ? static_cast<int32_t>(std::min(version, 2147483647.0)) : 1;
        }
        default:
            return 1;
    }
}

bool Manager::open() {
    if (state != kIdle && state != kFailed)
        return false;
    state = kIdle;
    Log::trace("protocol::rtmfp::Manager(%d)::open is called", __LINE__);
    if (managerVersion() >= 2) {
        impl_.reset();
        impl_ = std::make_unique<ManagerImplv2>(*this);
        if (impl_->init())
            return true;
    }
    impl_.reset();
    impl_ = std::make_unique<ManagerImplv1>(*this);
    return impl_->init();
}

bool Manager::close() {
    Log::trace("protocol::rtmfp::Manager(%d)::close is called", __LINE__);
    impl_.reset();
    state = kIdle;
    peerId.clear();
    return true;
}

// ---- ManagerImpl ----

ManagerImpl::ManagerImpl(Manager& owner) : owner_(owner) {}

ManagerImpl::~ManagerImpl() {
    for (auto* stream : connecting_) {
        stream->set_listener(nullptr);
        stream->close();
        releaseLater(stream);
    }
    connecting_.clear();
    for (auto* sessions : {&fixed_, &new_})
        for (auto& [id, session] : *sessions)
            if (auto* stream = session->detachStream())
                releaseLater(stream);
    if (listener_ != nullptr) {
        listener_->set_listener(nullptr);
        releaseLater(listener_);
        listener_ = nullptr;
    }
    if (connection_ != nullptr) {
        connection_->set_listener(nullptr);
        releaseLater(connection_, connectionCompanion_);
        connection_ = nullptr;
    }
    fixed_.clear();
    new_.clear();
    pending_.clear();
}

void ManagerImpl::releaseLater(rtmfplib_client::client_object_base* object, std::shared_ptr<void> companion) {
    // The stack may be inside a call of this very object: its release waits until that call returned.
    // A service that stops before running it still releases the object when it drops the task, and the
    // stack outlives the object either way.
    struct Release {
        rtmfplib_client::client_object_base* object;
        std::shared_ptr<RtmfpStackHolder> holder;
        std::shared_ptr<void> companion;
        ~Release() { object->release(); }
    };
    std::shared_ptr<Release> release(new Release{object, holder_, std::move(companion)});
    boost::asio::post(owner_.ioService, [release]() mutable { release.reset(); });
}

const std::string& ManagerImpl::channelName() const {
    return owner_.pool->metaData.channelName;
}

const std::string& ManagerImpl::groupId() const {
    return owner_.pool->metaData.p2pGroupId;
}

bool ManagerImpl::init() {
    // The stack's sockets are for peers: they listen on the engine's peer address, every address unless
    // the settings say otherwise.
    const std::string& listen = owner_.pool->enviroment.peerListenAddress;
    holder_ = RtmfpStackHolder::instance(owner_.ioService, listen.empty() ? std::string("0.0.0.0") : listen);
    if (holder_->stack() != nullptr)
        return true;
    holder_.reset();
    return false;
}

bool ManagerImpl::runServer(const std::string& address) {
    if (!holder_ || holder_->stack() == nullptr) {
        Log::operationFailed("run_server", __LINE__);
        return false;
    }
    if (owner_.state != Manager::kConnecting) {
        Log::operationFailed("run_server", __LINE__);
        return false;
    }
    Log::info("protocol::rtmfp::ManagerImpl(%d)::Connect to rtmfp server %s, for channel(%s)", __LINE__,
              address.c_str(), channelName().c_str());
    if (connection_ != nullptr) {
        Log::operationFailed("run_server", __LINE__);
        connection_->set_listener(nullptr);
        releaseLater(connection_, connectionCompanion_);
        connection_ = nullptr;
    }
    connection_ = rtmfplib_client::create_server_connection(holder_->stack());
    connection_->set_listener(this);
    // A stack bound to one address is reached there only: the server sees it as it comes. Bound to
    // every address, the device's own addresses are announced to the server for its introductions.
    const std::string& bound = holder_->core().bindAddress();
    if (bound.empty() || bound == "0.0.0.0") {
        std::vector<core::common::NetworkInterface> interfaces;
        core::common::NetworkHelper::getInterfaces(interfaces);
        for (const auto& networkInterface : interfaces)
            for (const auto& address : networkInterface.address)
                if (!address.isNone() && !address.isAny() && !address.isLoopback())
                    connection_->add_address(address.getIp().c_str());
    }
    connection_->connect(("rtmfp://" + address).c_str());
    return true;
}

void ManagerImpl::on_server_connection(int code) {
    if (code != 0) {
        Log::error("protocol::rtmfp::ManagerImpl(%d)::Connect to server failed %d, channel(%s)", __LINE__,
                   code, channelName().c_str());
        owner_.state = Manager::kFailed;
        if (connection_ != nullptr) {
            connection_->set_listener(nullptr);
            releaseLater(connection_, connectionCompanion_);
            connection_ = nullptr;
        }
    } else {
        if (listener_ != nullptr) {
            listener_->set_listener(nullptr);
            releaseLater(listener_);
        }
        listener_ = connection_->create_listener();
        if (listener_ != nullptr) {
            listener_->listen(groupId().c_str(), connection_);
            listener_->set_listener(this);
        }
        if (const uint8_t* id = connection_->peer_id())
            owner_.peerId = peerIdToHex(id);
        else
            Log::operationFailed("on_server_connection", __LINE__);
        Log::info(
            "protocol::rtmfp::ManagerImpl(%d)::Connect to server, ID: %s; Listen with group id %s, "
            "channel(%s)",
            __LINE__, owner_.peerId.c_str(), groupId().c_str(), channelName().c_str());
        onOpen();
    }
    // The channel may close the manager from these calls: nothing of this object is used after them.
    auto manager = owner_.shared_from_this();
    base::EventListener* listener = owner_.listener;
    if (listener != nullptr) {
        listener->onProtocolManagerOpen(manager, code);
        listener->onProtocolServerConnected(manager, code);
    }
}

void ManagerImpl::addPeer(const std::string& hex) {
    const PeerId id = peerIdFromHex(hex);
    if (static_cast<int32_t>(fixed_.size()) >= owner_.maxPeers || fixed_.count(id) != 0 ||
        new_.count(id) != 0)
        return;
    for (auto* stream : connecting_)
        if (streamPeerId(stream) == id)
            return;
    for (const auto& waiting : pending_)
        if (waiting == id)
            return;
    // This device's own id comes back in tracker answers; a stream to itself would never open.
    if (!owner_.peerId.empty() && peerIdToHex(id.data()) == owner_.peerId)
        return;
    // Peers may offer ids by the thousand: the waiting list is bounded like a peer's lists.
    if (pending_.size() >= kMaxPending)
        return;
    Log::trace("protocol::rtmfp::ManagerImpl(%d)::Add new peer id: %s", __LINE__,
               peerIdToHex(id.data()).c_str());
    pending_.push_back(id);
    connectPending();
}

void ManagerImpl::connectPending() {
    while (!pending_.empty() && connecting_.size() < kMaxConnecting && connection_ != nullptr) {
        rtmfplib_client::peer_stream* stream = connection_->create_stream();
        if (stream == nullptr)
            return;
        stream->set_listener(this);
        const PeerId id = pending_.front();
        pending_.pop_front();
        connecting_.push_back(stream);
        stream->play(id.data(), groupId().c_str(), connection_);
    }
}

void ManagerImpl::on_peer_stream(rtmfplib_client::peer_stream* stream, int code) {
    auto found = std::find(connecting_.begin(), connecting_.end(), stream);
    if (found != connecting_.end()) {
        connecting_.erase(found);
        connectPending();
    } else {
        stream->set_listener(this);
    }
    const PeerId id = streamPeerId(stream);
    // A peer already held, or on its way, keeps its first stream: a second session of the same peer
    // would take a place of its own and, once refused, close the first one's entry with it.
    if (code == 0 && static_cast<int32_t>(new_.size()) < 3 * owner_.maxPeers && fixed_.count(id) == 0 &&
        new_.count(id) == 0) {
        auto session = std::make_shared<Session>(owner_, stream);
        if (session->open()) {
            new_.emplace(id, session);
        } else if (auto* unused = session->detachStream()) {
            releaseLater(unused);
        }
        updateNodeCount();
        return;
    }
    Log::trace("protocol::rtmfp::ManagerImpl(%d)::Drop an new peer: %s with code %d", __LINE__,
               peerIdToHex(id.data()).c_str(), code);
    stream->set_listener(nullptr);
    stream->close();
    releaseLater(stream);
    updateNodeCount();
}

bool ManagerImpl::pinPeer(const Session& pinned) {
    const PeerId& id = pinned.peerId();
    auto found = new_.find(id);
    if (found == new_.end() || found->second.get() != &pinned) {
        Log::operationFailed("pin_peer", __LINE__);
        return false;
    }
    if (static_cast<int32_t>(fixed_.size()) < owner_.maxPeers) {
        auto session = found->second;
        new_.erase(found);
        const bool added = fixed_.emplace(id, session).second;
        if (added && owner_.listener != nullptr)
            owner_.listener->onProtocolSessionOpen(session);
        updateNodeCount();
        return added;
    }
    Log::info("protocol::rtmfp::ManagerImpl(%d)::Drop an fixed peer: %s, channel(%s)", __LINE__,
              found->second->name.c_str(), channelName().c_str());
    updateNodeCount();
    return false;
}

void ManagerImpl::closePeer(const Session& session) {
    bool known = false;
    for (auto* sessions : {&fixed_, &new_}) {
        auto found = sessions->find(session.peerId());
        if (found != sessions->end() && found->second.get() == &session) {
            sessions->erase(found);
            known = true;
        }
    }
    if (!known)
        Log::operationFailed("close_peer", __LINE__);
    updateNodeCount();
}

bool ManagerImpl::halfFull() const {
    return 2 * static_cast<int32_t>(fixed_.size()) >= owner_.maxPeers;
}

void ManagerImpl::updateNodeCount() {
    owner_.pool->context.rtmfpTotalNodeCount =
        static_cast<int32_t>(pending_.size() + connecting_.size() + new_.size() + fixed_.size());
    onPeersChanged();
}

bool ManagerImpl::shortOfPeers() const {
    return owner_.state == Manager::kConnected && pending_.empty() && connecting_.empty() && new_.empty() &&
           !halfFull();
}

void ManagerImpl::on_disconnected(rtmfplib_client::client_object_base* object, int reason) {
    if (object == nullptr) {
        Log::info("protocol::rtmfp::ManagerImpl(%d)::server session disconnect: %d, channel(%s)", __LINE__,
                  reason, channelName().c_str());
        owner_.state = Manager::kFailed;
        if (owner_.listener != nullptr)
            owner_.listener->onProtocolManagerClose(owner_.shared_from_this());
        return;
    }
    auto* stream = static_cast<rtmfplib_client::peer_stream*>(object);
    const PeerId id = streamPeerId(stream);
    bool known = false;
    for (auto* sessions : {&fixed_, &new_}) {
        auto found = sessions->find(id);
        if (known || found == sessions->end())
            continue;
        auto session = found->second;
        known = true;
        sessions->erase(found);
        if (auto* detached = session->detachStream())
            releaseLater(detached);
        Log::info("protocol::rtmfp::ManagerImpl(%d)::peer stream [%s] disconnect: %d, channel(%s)", __LINE__,
                  session->name.c_str(), reason, channelName().c_str());
        if (sessions == &fixed_ && owner_.listener != nullptr)
            owner_.listener->onProtocolSessionClose(session);
    }
    if (!known) {
        Log::operationFailed("on_disconnected", __LINE__);
        stream->close();
    }
    updateNodeCount();
}

}  // namespace protocol::rtmfp
