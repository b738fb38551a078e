/*
 * Keeps the peer list fresh over the RTMFP server connection, with requests and answers running
 * independently. init opens the connection, onOpen registers the answer handler and starts
 * exchangeTask, and exchangeTask re-arms its own timer whether or not an answer came. An answer
 * arrives in two steps: assign_param supplies the object to decode into, then call reads that
 * object and passes the peer ids to addPeer. requestStart_ links the two sides: nonzero while an
 * answer is awaited, zero once a list has been read.
 */
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "engine/front/common/Log.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/rtmfp/RtmfpManagerImpl.h"
#include "engine/transport/Context.h"
#include "engine/transport/playlist/MetaData.h"

namespace protocol::rtmfp {

using core::common::Log;
namespace amf = rtmfplib::amf;

namespace {

constexpr int32_t kV2MinInterval = 30000;
// The first list is asked for one second after registering instead of a whole interval later.
constexpr int32_t kV2FirstRequest = 1000;

}  // namespace

// Forwards both handler steps while `target` is set. Once it is null, a call from the server is
// still decoded, into an object nobody reads.
struct ManagerImplv2::PeerListCall : rtmfplib_client::farpeer_invoke_handler {
    explicit PeerListCall(ManagerImplv2* to) : target(to) {}
    int param_count() override { return 1; }
    amf::amf_type_base* assign_param(int index, amf::amf_serialize_runtime* rt) override {
        if (target != nullptr)
            return target->assign_param(index, rt);
        // The caller still gets an object to fill, and it is kept as a member so that it outlives
        // this call.
        unused = std::make_unique<amf::amf_object>(rt, false);
        return unused.get();
    }
    void call(int count, amf::amf_type_base** values) override {
        if (target != nullptr)
            target->call(count, values);
    }
    ManagerImplv2* target;
    std::unique_ptr<amf::amf_object> unused;
};

ManagerImplv2::ManagerImplv2(Manager& owner)
    : ManagerImpl(owner),
      peerListCall_(std::make_shared<PeerListCall>(this)),
      exchangeTimer_(std::make_unique<base::Timer>(owner.ioService, owner.clock)) {
    // The base class shares ownership, so the forwarder can stay alive with the connection after
    // this object's own reference is gone.
    connectionCompanion_ = peerListCall_;
}

ManagerImplv2::~ManagerImplv2() {
    exchangeTimer_->cancel();
    // From here on a late "setPeerList" stops at the forwarder instead of reaching a destroyed
    // object.
    peerListCall_->target = nullptr;
}

bool ManagerImplv2::init() {
    if (!ManagerImpl::init())
        return false;
    if (owner_.state != Manager::kIdle)
        Log::operationFailed("init", __LINE__);
    const std::string& server = owner_.pool->context.rtmfpServerHost;
    if (server.empty()) {
        Log::warning(
            "protocol::rtmfp::ManagerImplv2(%d)::Rtmfpserver address not avaiable, manager v2 could not "
            "be inited",
            __LINE__);
        return false;
    }
    owner_.state = Manager::kConnecting;
    Log::trace("protocol::rtmfp::ManagerImplv2(%d)::Rtmfpserver is: %s", __LINE__, server.c_str());
    // False from init means that there was nothing to try. A connection that could not be started
    // still returns true, and the failure goes to the listener.
    if (runServer(server)) {
        requestStart_ = owner_.clock.now();
        return true;
    }
    owner_.state = Manager::kFailed;
    auto manager = owner_.shared_from_this();
    // Posted so that the listener hears of the failure after init has returned, not from inside
    // it. The captured shared pointer keeps the manager alive until then.
    boost::asio::post(owner_.ioService, [manager] {
        if (manager->listener != nullptr)
            manager->listener->onProtocolManagerOpen(manager, -1);
    });
    return true;
}

void ManagerImplv2::onOpen() {
    if (owner_.state != Manager::kConnecting)
        Log::operationFailed("on_open", __LINE__);
    owner_.state = Manager::kConnected;
    // Registered before exchangeTask sends anything, so an answer finds its handler. The
    // connection gets the forwarder, not this object, because it may live longer.
    connection()->register_handler("setPeerList", peerListCall_.get());
    const int64_t now = owner_.clock.now();
    owner_.pool->context.rtmfpServerConnectedTime = now - requestStart_;
    requestStart_ = now;
    exchangeTask();
}

// Holds what both calls have in common; exchangeTask adds "expect" and "neighbors", which differ
// between registering and asking.
void ManagerImplv2::fillClientInfo(amf::amf_object& object) {
    const auto& context = owner_.pool->context;
    object.set_string("streamId", groupId());
    object.set_string("peerId", owner_.peerId);
    object.set_string("ver", context.moduleVersion);
    object.set_int("protocol", 1);
    object.set_number("pos", context.playingPosition);
    object.set_int("isp", context.isp);
    object.set_string("country", context.countryCode);
    object.set_int("province", context.province);
    object.set_int("city", context.city);
    object.set_int("tid", context.terminalType);
}

void ManagerImplv2::exchangeTask() {
    // hbInterval is in seconds: 60 gives 60000 ms, and 10 gives the 30000 ms floor.
    int32_t interval = std::max(owner_.pool->context.hbInterval * 1000, kV2MinInterval);
    rtmfplib_client::server_connection* server = connection();
    // Returning here arms no timer, so the exchange ends. The state check keeps the listener from
    // being told twice.
    if (server == nullptr || server->peer_id() == nullptr || groupId().empty()) {
        Log::error("protocol::rtmfp::ManagerImplv2(%d)::Invalid groupid or server connection", __LINE__);
        if (owner_.state != Manager::kFailed) {
            owner_.state = Manager::kFailed;
            if (owner_.listener != nullptr)
                owner_.listener->onProtocolManagerOpen(owner_.shared_from_this(), -1);
        }
        return;
    }
    // The runtime is reused by every message and holds the values `object` refers to, so it is
    // emptied before the new object is built in it.
    messageRuntime_.clear();
    amf::amf_object object(&messageRuntime_, true);
    fillClientInfo(object);
    amf::amf_type_base* arguments[] = {&object};
    const int32_t room = owner_.maxPeers - static_cast<int32_t>(fixedCount());
    // The first run only registers and asks for no peers. The flag is set on sending, without
    // waiting for a reply, so each later run goes on to the branches below.
    if (!registered_) {
        const std::string& play = owner_.pool->context.playType;
        object.set_int("playtype", play == "vod" ? 1 : (play == "live" ? 2 : 0));
        object.set_int("expect", 0);
        object.set_int("neighbors", 0);
        Log::trace("protocol::rtmfp::ManagerImplv2(%d)::Register to rtmfp server", __LINE__);
        server->send("setMorePeerInfo", 1, arguments);
        registered_ = true;
        interval = kV2FirstRequest;
    } else if (room < 1) {
        // All places are taken, so nothing is sent and the next look comes after twice the
        // interval, for example 60000 ms instead of 30000.
        interval *= 2;
    } else {
        // Zero means that the last list was read. The recorded time then becomes -1 until this new
        // request is answered.
        if (requestStart_ == 0)
            owner_.pool->context.gatherServerConnectedTime = -1;
        requestStart_ = owner_.clock.now();
        // Twice the free places, but no more than maxPeers. With maxPeers 20, 14 fixed sessions
        // leave 6 places and ask for 12; 5 fixed leave 15 and ask for 20, not 30.
        const int32_t expect = std::min(owner_.maxPeers, 2 * room);
        object.set_int("expect", expect);
        object.set_int("neighbors", static_cast<int32_t>(fixedCount()));
        Log::trace("protocol::rtmfp::ManagerImplv2(%d)::Request peerlist from server (expect %d)", __LINE__,
                   expect);
        server->send("getPeerList", 1, arguments);
    }
    lastInterval_ = interval;
    exchangeTimer_->expiresAfter(static_cast<int64_t>(interval) * 1000);
    // A weak pointer, so a pending wait does not keep the manager alive; the exchange is looked up
    // again when the timer fires.
    std::weak_ptr<base::Manager> weak = owner_.weak_from_this();
    exchangeTimer_->asyncWait([weak](int error) {
        if (error != 0)
            return;
        auto manager = std::static_pointer_cast<Manager>(weak.lock());
        if (!manager)
            return;
        if (auto* current = dynamic_cast<ManagerImplv2*>(manager->impl()))
            current->exchangeTask();
    });
}

amf::amf_type_base* ManagerImplv2::assign_param(int index, amf::amf_serialize_runtime* rt) {
    if (index != 0)
        Log::operationFailed("assign_param", __LINE__);
    // A new object for each call, tied to the runtime the argument is decoded in; call relies on
    // receiving this same object.
    reply_ = std::make_unique<amf::amf_object>(rt, false);
    return reply_.get();
}

void ManagerImplv2::call(int count, amf::amf_type_base** values) {
    if (count != 1 || values == nullptr || values[0] != reply_.get())
        Log::operationFailed("f", __LINE__);
    if (!reply_)
        return;
    amf::amf_object& reply = *reply_;
    amf::amf_serialize_runtime& runtime = *reply.runtime;
    // An AMF failure thrown while reading ends the list, but the ids passed to addPeer before it
    // stay added.
    try {
        const int32_t status = reply.get_int("status");
        if (status != 0) {
            std::string detail = "<no detail>";
            reply.get_string("detail", detail);
            Log::error("protocol::rtmfp::ManagerImplv2(%d)::Server indicate error : [%d]%s", __LINE__, status,
                       detail.c_str());
            // requestStart_ stays set, so a list that arrives later is still timed.
            return;
        }
        amf::amf_array list(&runtime, false);
        reply.get_reference("peerlist", list);
        // The index is checked against the table before it is used. The pointer form of boost::get
        // then gives null for another type instead of throwing, so a wrong type is just logged.
        if (!list.valid() || list.index >= runtime.values.size() ||
            boost::get<amf::array_entry>(&runtime.values[list.index]) == nullptr) {
            Log::error("protocol::rtmfp::ManagerImplv2(%d)::No valid peerlist item", __LINE__);
            return;
        }
        const uint32_t count = list.size();
        Log::trace("protocol::rtmfp::ManagerImplv2(%d)::Get peerlist from server: %d nodes", __LINE__,
                   static_cast<int>(count));
        // A server's list is bounded like a peer's: past the item limit the rest is not looked at.
        for (uint32_t i = 0; i < count && i < 10000; ++i) {
            amf::amf_object item(&runtime, false);
            list.get_reference(i, item);
            if (!item.valid() || item.index >= runtime.values.size() ||
                boost::get<amf::object_entry>(&runtime.values[item.index]) == nullptr) {
                Log::error("protocol::rtmfp::ManagerImplv2(%d)::Invalid peer item at %d", __LINE__,
                           static_cast<int>(i));
                // One bad item costs only itself; the rest of the list is still read.
                continue;
            }
            std::string id;
            amf::amf_string probe(&runtime, false);
            item.get_reference("peerid", probe);
            // Only an entry that really is a string is read into `id`. Otherwise it stays empty
            // and the item is dropped below.
            if (probe.valid() && probe.index < runtime.values.size() &&
                boost::get<amf::string_entry>(&runtime.values[probe.index]) != nullptr)
                item.get_string("peerid", id);
            if (id.empty()) {
                Log::error("protocol::rtmfp::ManagerImplv2(%d)::Invalid peer id at %d", __LINE__,
                           static_cast<int>(i));
                continue;
            }
            addPeer(id);
        }
        // Only the first list after a request is timed. Zeroing the start keeps a further list
        // from overwriting the result, and tells exchangeTask that the request was answered.
        if (requestStart_ != 0) {
            owner_.pool->context.gatherServerConnectedTime = owner_.clock.now() - requestStart_;
            requestStart_ = 0;
        }
    } catch (const amf::amf_fail_base&) {
        Log::error("protocol::rtmfp::ManagerImplv2(%d)::No valid peerlist item", __LINE__);
    }
}

}  // namespace protocol::rtmfp
