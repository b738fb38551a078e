/*
 * Trades pieces and live media with one remote peer over one RTMFP stream. Incoming pipe calls
 * pass through onPipeCall, onPipeBytes and readPipeMessage to onPipeMessage, which identifies the
 * peer on its first message, checks its ranges and pieces and then tells the listener; sendPipe
 * builds the outgoing ones. A timer that tick re-arms keeps a quiet link alive and ends a peer
 * that is silent too long. A null stream_ marks a closed or detached session, for which sending,
 * ticking and taking in pipe bytes or frames do nothing.
 */
#include "engine/protocols/rtmfp/RtmfpSession.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Media.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/rtmfp/RtmfpAmfMembers.h"
#include "engine/protocols/rtmfp/RtmfpManagerImpl.h"
#include "engine/protocols/rtmfp/RtmfpPipeMessage.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "engine/transport/playlist/MetaPiece.h"
#include "engine/transport/playlist/MetaSegment.h"

namespace protocol::rtmfp {

using core::common::Log;
namespace amf = rtmfplib::amf;

namespace {

// Atomic because the sessions of the whole process add to this one counter, in drop.
std::atomic<uint64_t> droppedPeerCount{0};

constexpr int64_t kAmfIntegerLimit = (int64_t{1} << 29) - 1;
// Up to 2^53 a double holds each whole number exactly; beyond that a piece id could be rounded to
// a different one.
constexpr int64_t kAmfNumberLimit = int64_t{1} << 53;

// Anything but 0 reads as "PN", so sendPipe skips items of other types before it calls this.
const char* pieceTypeText(int32_t type) {
    return type == 0 ? "TN" : "PN";
}

// Writes a whole number as an AMF integer while it fits one, else as a number; false (nothing
// written) for a value out of range.
bool putInteger(amf::amf_object& object, const char* name, int64_t value) {
    if (value < 0 || value > kAmfNumberLimit)
        return false;
    if (value <= kAmfIntegerLimit)
        object.set_int(name, static_cast<int32_t>(value));
    else
        object.set_number(name, value);
    return true;
}

}  // namespace

// ---- Invoker ----

amf::amf_type_base* Session::Invoker::assign_param(int index, amf::amf_serialize_runtime* rt) {
    if (index != 0)
        Log::operationFailed("assign_param", __LINE__);
    // A fresh object for each call, owned here while the caller gets only the bare pointer; it
    // stays valid until the next assign_param replaces it.
    argument_ = std::make_unique<amf::amf_object>(rt, false);
    return argument_.get();
}

void Session::Invoker::call(int count, amf::amf_type_base**) {
    if (count != 1)
        Log::operationFailed("f", __LINE__);
    // The values passed in are not looked at: the argument is the object that assign_param gave
    // out. Without one the handler does not run.
    if (argument_)
        handler_(*argument_);
}

// ---- Session ----

uint64_t Session::droppedPeers() {
    return droppedPeerCount.load();
}

Session::Session(Manager& owner, rtmfplib_client::peer_stream* stream)
    : base::Session(&owner, std::string()),
      owner_(owner),
      stream_(stream),
      tickTimer_(std::make_unique<base::Timer>(owner.ioService, owner.clock)) {
    // peerId_ starts zeroed, so a stream without a far id leaves it all zero and name becomes the
    // hex form of that.
    if (const uint8_t* far = stream->far_peer_id())
        std::copy(far, far + 32, peerId_.begin());
    name = peerIdToHex(peerId_.data());
    rtmfplib_client::peer_statistics* statistics = stream->statistics();
    const char* text = statistics != nullptr ? statistics->address() : nullptr;
    address = text != nullptr && *text != '\0' ? text : "Unknown";
}

// After close or detachStream there is no stream left to handle here. Otherwise the stream is
// closed and given back, through the manager's implementation while that exists and directly when
// it does not.
Session::~Session() {
    tickTimer_->cancel();
    if (stream_ != nullptr) {
        stream_->close();
        if (ManagerImpl* impl = owner_.impl())
            impl->releaseLater(stream_);
        else
            stream_->release();
        stream_ = nullptr;
    }
}

bool Session::open() {
    if (opened) {
        Log::operationFailed("open", __LINE__);
        return false;
    }
    rtmfplib_client::peer_stream_cast(stream_)->set_raw_handler(this);
    // register_handler is given a bare pointer, so the session owns both invokers as members; a
    // local one would be gone by the time a call arrives.
    pipeInvoker_ = std::make_unique<Invoker>([this](amf::amf_object& call) { onPipeCall(call); });
    stream_->register_handler("pipeprocess", pipeInvoker_.get());
    streamInvoker_ =
        std::make_unique<Invoker>([this](amf::amf_object& control) { onStreamControl(control); });
    stream_->register_handler("rtlstream", streamInvoker_.get());
    Log::info("protocol::rtmfp::Session(%d)::Peer ([%s],addr:%s) opened, channel(%s)", __LINE__, name.c_str(),
              address.c_str(), owner_.pool->metaData.channelName.c_str());
    // Makes the tick below send at once, so the peer learns this side's clientType and playType
    // before the channel has anything to say. That tick also arms the timer.
    quiet_ = 1;
    tick();
    opened = true;
    return true;
}

rtmfplib_client::peer_stream* Session::detachStream() {
    if (stream_ == nullptr)
        return nullptr;
    tickTimer_->cancel();
    rtmfplib_client::peer_stream* stream = stream_;
    // Cleared before the stream is closed, so that a callback raised by the closing finds the
    // session without a stream. Releasing the returned stream is up to the caller.
    stream_ = nullptr;
    stream->close();
    return stream;
}

bool Session::close() {
    if (!opened) {
        Log::operationFailed("close", __LINE__);
        return false;
    }
    Log::info("protocol::rtmfp::Session(%d)::Peer [%s] closed", __LINE__, name.c_str());
    // Calls made below may let go of the last outside reference; this one keeps the members valid
    // to the end of the method.
    auto keep = shared_from_this();
    if (stream_ != nullptr) {
        ManagerImpl* impl = owner_.impl();
        if (impl != nullptr)
            impl->closePeer(*this);
        // closePeer ran with the stream still attached. A null result here means that the stream
        // has been detached in the meantime, and it is then not released a second time.
        if (auto* stream = detachStream()) {
            if (impl != nullptr)
                impl->releaseLater(stream);
            else
                stream->release();
        }
    }
    opened = false;
    return true;
}

bool Session::sendMessage(const base::Message& content) {
    if (stream_ == nullptr)
        return false;
    sendPipe(&content);
    return true;
}

// Builds the pipe object, encodes it to bytes and sends those as a byte array inside a second AMF
// object. Null content gives the bare message that tick sends: the identity members with each list
// null.
void Session::sendPipe(const base::Message* content) {
    auto& context = owner_.pool->context;
    pipeRuntime_.clear();
    amf::amf_object pipe(&pipeRuntime_, true);
    pipe.set_string("clientType", context.deviceType + "/" + context.moduleVersion);
    pipe.set_string("playType", core::common::toUpper(context.playType));
    pipe.set_int("birthTime", 0);
    // A member keeps the kind it was first given: each list is set once, to an array or to null.
    bool listed[4] = {false, false, false, false};
    if (content != nullptr && !content->ranges.empty()) {
        amf::amf_array lists[2] = {amf::amf_array(&pipeRuntime_, true), amf::amf_array(&pipeRuntime_, true)};
        uint32_t counts[2] = {0, 0};
        for (const auto& range : content->ranges) {
            if (range.pieceType != 0 && range.pieceType != 1)
                continue;
            amf::amf_object item(&pipeRuntime_, true);
            // The end is inclusive: first piece 10 with a count of 3 goes out as 10 to 12, which
            // readRangeLists turns back into 3 pieces. A range with a negative or too large bound
            // is left out whole.
            if (!putInteger(item, "start", range.firstPieceId) ||
                !putInteger(item, "end", range.firstPieceId + range.pieceCount - 1))
                continue;
            const int32_t at = range.pieceType;
            lists[at].set_reference(counts[at]++, item);
        }
        // Assigns and tests in one step: a list whose items were all skipped stays unlisted and is
        // written as null further down, not as an empty array.
        if ((listed[0] = counts[0] > 0))
            pipe.set_reference("TNList", lists[0]);
        if ((listed[1] = counts[1] > 0))
            pipe.set_reference("PNList", lists[1]);
    }
    if (content != nullptr && !content->requests.empty()) {
        amf::amf_array list(&pipeRuntime_, true);
        uint32_t count = 0;
        for (const auto& request : content->requests) {
            if (request.pieceType != 0 && request.pieceType != 1)
                continue;
            amf::amf_object item(&pipeRuntime_, true);
            item.set_string("type", pieceTypeText(request.pieceType));
            item.set_string("key", std::to_string(request.pieceId));
            item.set_string("checksum", std::to_string(request.checksum));
            list.set_reference(count++, item);
            // A cancel (piece -1) leaves what was asked before welcome: answers may be on their way.
            if (request.pieceId < 0)
                continue;
            if (asked_.size() >= 4 * kMaxListItems)
                asked_.clear();
            // Lets takeItems tell an answer from a piece nobody asked for. Asking again for a
            // pending piece adds nothing, as this is a set.
            asked_.emplace(request.pieceType, request.pieceId);
        }
        Log::trace("protocol::rtmfp::Session(%d)::Peer ([%s]) send %d request items", __LINE__, name.c_str(),
                   static_cast<int>(count));
        if ((listed[2] = count > 0))
            pipe.set_reference("requetData", list);
    }
    // The piece bytes are only viewed by the byte arrays: the message keeps them until it is written.
    if (content != nullptr && !content->responses.empty()) {
        amf::amf_array list(&pipeRuntime_, true);
        uint32_t count = 0;
        for (const auto& response : content->responses) {
            if (response.pieceType != 0 && response.pieceType != 1)
                continue;
            amf::amf_object item(&pipeRuntime_, true);
            item.set_string("type", pieceTypeText(response.pieceType));
            item.set_string("key", std::to_string(response.pieceId));
            // A response without bytes still goes out, with null data: on the receiving side it
            // settles the request.
            if (response.data.empty()) {
                item.set_null("data");
            } else {
                amf::amf_byte_array data(&pipeRuntime_, true);
                data.set_view(reinterpret_cast<const uint8_t*>(response.data.data()),
                              static_cast<uint32_t>(response.data.size()));
                item.set_reference("data", data);
            }
            list.set_reference(count++, item);
        }
        Log::trace("protocol::rtmfp::Session(%d)::Peer ([%s]) send %d response items", __LINE__, name.c_str(),
                   static_cast<int>(count));
        if ((listed[3] = count > 0))
            pipe.set_reference("sendData", list);
    }
    const char* listNames[4] = {"TNList", "PNList", "requetData", "sendData"};
    for (int i = 0; i < 4; ++i)
        if (!listed[i])
            pipe.set_null(listNames[i]);
    pipe.set_null("CDNTaskPieceList");
    pipe.set_null("peerListArr");

    std::stringbuf encoded;
    try {
        amf::amf_writer(&encoded).write(pipe);
    } catch (const amf::amf_fail_base&) {
        Log::operationFailed("sendMessage", __LINE__);
        return;
    }
    // The byte array below only views this string, so it has to stay in scope until send has
    // returned.
    const std::string bytes = encoded.str();
    callRuntime_.clear();
    amf::amf_object call(&callRuntime_, true);
    call.set_string("name", "1.1.1.1");
    amf::amf_byte_array data(&callRuntime_, true);
    data.set_view(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    call.set_reference("data", data);
    call.set_undefined("type");
    amf::amf_type_base* arguments[] = {&call};
    stream_->send("pipeprocess", 1, arguments);
    // Tells the next tick that something went out, so that it sends no empty message.
    quiet_ = 0;
}

void Session::onPipeCall(amf::amf_object& call) {
    amf::amf_byte_array data(call.runtime, false);
    // A call without usable bytes is ignored and the peer stays, but idleTicks_ is not reset for
    // it. The same holds for bytes that onPipeBytes cannot decode.
    if (!amfMemberBytes(call, "data", data)) {
        Log::trace("protocol::rtmfp::Session(%d)::Decoding calling parameters fail: invalid param", __LINE__);
        return;
    }
    onPipeBytes(data.data(), data.size());
}

void Session::onPipeBytes(const uint8_t* bytes, size_t length) {
    if (stream_ == nullptr)
        return;
    // A drop, or what the listener does with the message, can release the session; this reference
    // keeps it alive until the method is done.
    auto keep = shared_from_this();
    // Comes before the decoding, so a message that is too large is never parsed.
    if (length > kMaxPacketBytes) {
        drop(Fault::kOversized, "message above the size limit");
        return;
    }
    PipeMessage pipe;
    if (!readPipeMessage(bytes, length, pipe)) {
        Log::trace("protocol::rtmfp::Session(%d)::Decoding calling parameters fail: invalid param", __LINE__);
        return;
    }
    onPipeMessage(pipe);
}

void Session::onPipeMessage(PipeMessage& pipe) {
    // An empty peerTypeText_ means that the peer has not identified itself yet. Later messages
    // skip this block, so a changed clientType, version or playType has no effect.
    if (peerTypeText_.empty()) {
        peerTypeText_ = pipe.clientType;
        if (peerTypeText_.empty())
            peerTypeText_ = "UN_DEF";
        if (!pipe.version.empty())
            peerTypeText_ += "/" + pipe.version;
        if (!pipe.playType.empty())
            peerPlayType_ = pipe.playType;
        if (pipe.birthTime > 0)
            birthTime_ = pipe.birthTime;
        peerType = peerTypeText_;
        description = peerTypeText_ + "." + peerPlayType_;
        // A plain substring test over type and version together: "PC/2.0" passes, "UN_DEF" alone
        // does not. The session is closed without drop, so no fault is counted.
        if (peerTypeText_.find("PC") == std::string::npos && peerTypeText_.find("VRN") == std::string::npos) {
            Log::info("protocol::rtmfp::ManagerImpl(%d)::Drop an peer [%s] for filtered type: %s", __LINE__,
                      name.c_str(), peerTypeText_.c_str());
            close();
            return;
        }
        ManagerImpl* impl = owner_.impl();
        // The manager has to pin the peer before anything from its lists is taken; if it refuses,
        // the session ends with the lists of this first message unused.
        if (impl == nullptr || !impl->pinPeer(*this)) {
            close();
            return;
        }
    }
    messageFlag_ = false;
    // False means that the peer has already been dropped, so this message must not be touched
    // further and its content does not reach the listener.
    if (!takeRanges(pipe) || !takeItems(pipe))
        return;
    // An accepted message is a sign of life even when it brought no lists.
    idleTicks_ = 0;
    if (messageFlag_) {
        if (owner_.listener != nullptr)
            owner_.listener->onProtocolSessionMessage(shared_from_this(), message_);
        // Emptied after the callback so that the next message does not deliver the same lists
        // again; announced_ still holds the full ranges.
        message_.ranges.clear();
        message_.requests.clear();
        message_.responses.clear();
    }
}

bool Session::takeRanges(PipeMessage& pipe) {
    if (pipe.oversizedRanges) {
        drop(Fault::kOversized, "range list above the item limit");
        return false;
    }
    if (!pipe.hasRanges[0] && !pipe.hasRanges[1])
        return true;
    // A list of one kind replaces that kind only: the channel hears the peer's whole announcement.
    std::vector<base::MessageRange> kept;
    // Example: with TN 5-9 and PN 1-3 announced, a message holding only a TNList of 10-12 leaves
    // PN 1-3 and TN 10-12. A list that is present but yields no ranges clears its kind.
    for (const auto& range : announced_)
        if (!(pipe.hasRanges[0] && range.pieceType == 0) && !(pipe.hasRanges[1] && range.pieceType == 1))
            kept.push_back(range);
    for (int type = 0; type < 2; ++type)
        kept.insert(kept.end(), pipe.ranges[type].begin(), pipe.ranges[type].end());
    announced_ = std::move(kept);
    message_.ranges = announced_;
    messageFlag_ = true;
    return true;
}

bool Session::takeItems(PipeMessage& pipe) {
    if (pipe.oversizedItems) {
        drop(Fault::kOversized, "list above the item limit");
        return false;
    }
    // All answers are checked before message_ takes any item, so one bad piece rejects the whole
    // message, including good pieces ahead of it.
    for (const auto& response : pipe.responses) {
        // Only pieces asked of this peer are taken; anything else marks a peer not to trade with.
        if (asked_.erase({response.pieceType, response.pieceId}) == 0) {
            drop(Fault::kUnrequested, "piece nobody asked for");
            return false;
        }
        // An answer without data has settled its request by now and leaves nothing to verify.
        if (!response.data.empty() &&
            !pieceVerifies(response.pieceType, response.pieceId,
                           reinterpret_cast<const uint8_t*>(response.data.data()), response.data.size())) {
            drop(Fault::kCorrupt, "piece that fails verification");
            return false;
        }
    }
    // A list that is present but empty still raises the flag, so the listener hears of it.
    if (pipe.hasRequests) {
        messageFlag_ = true;
        message_.requests = std::move(pipe.requests);
        Log::trace("protocol::rtmfp::Session(%d)::Peer ([%s]) receive %d request items", __LINE__,
                   name.c_str(), static_cast<int>(message_.requests.size()));
    }
    if (pipe.hasResponses) {
        messageFlag_ = true;
        message_.responses = std::move(pipe.responses);
        Log::trace("protocol::rtmfp::Session(%d)::Peer ([%s]) receive %d response items", __LINE__,
                   name.c_str(), static_cast<int>(message_.responses.size()));
    }
    // Reached only when the checks above have passed, so a peer that is dropped adds no ids to the
    // manager.
    ManagerImpl* impl = owner_.impl();
    for (const auto& id : pipe.peerIds)
        if (impl != nullptr)
            impl->addPeer(id);
    return true;
}

bool Session::pieceVerifies(int32_t type, int64_t id, const uint8_t* data, size_t length) const {
    const core::tarnel::MetaData& meta = owner_.pool->metaData;
    const int64_t index = meta.getSegmentIndexByPiece(type, id);
    // A piece the playlist does not know is the channel's to refuse.
    if (index < 0 || static_cast<size_t>(index) >= meta.segments.size())
        return true;
    const core::tarnel::MetaSegment& segment = meta.segments[static_cast<size_t>(index)];
    const int64_t at = segment.getPieceIndex(type, id);
    if (at < 0 || static_cast<size_t>(at) >= segment.pieces.size())
        return true;
    const core::tarnel::MetaPiece& piece = segment.pieces[static_cast<size_t>(at)];
    // A playlist size of 0 or less gives nothing to compare with. A positive one must match
    // exactly, even when verifyPiece is switched off and the checksum test below is left out.
    if (piece.size > 0 && static_cast<size_t>(piece.size) != length)
        return false;
    return !owner_.pool->enviroment.verifyPiece || meta.verifyPiece(piece, data, length);
}

// Counts the fault for the session and for the process, then closes. The listener is told only
// about a peer that had identified itself; one dropped before its first decoded message ends
// without that call. Callers return right after it, since the stream is gone.
void Session::drop(Fault fault, const char* what) {
    faults_ += 1;
    droppedPeerCount.fetch_add(1);
    Log::error("protocol::rtmfp::Session(%d)::Peer ([%s]) dropped: %s (%s)", __LINE__, name.c_str(), what,
               fault == Fault::kOversized ? "oversized"
                                          : (fault == Fault::kUnrequested ? "unrequested" : "corrupt"));
    auto keep = shared_from_this();
    const bool announced = !peerTypeText_.empty();
    close();
    if (announced && owner_.listener != nullptr)
        owner_.listener->onProtocolSessionClose(keep);
}

// Adds one to idleTicks_, which an accepted pipe message or media frame sets back to 0. With a
// limit of 15 the 16th silent tick closes the peer, 45 to 48 seconds after its last sign of life
// at 3 seconds a tick.
void Session::tick() {
    if (stream_ == nullptr)
        return;
    idleTicks_ += 1;
    if (idleTicks_ > kMaxIdleTicks) {
        Log::info("protocol::rtmfp::Session(%d)::Peer ([%s]) has been time out", __LINE__, name.c_str());
        auto keep = shared_from_this();
        const bool announced = !peerTypeText_.empty();
        close();
        if (announced && owner_.listener != nullptr)
            owner_.listener->onProtocolSessionClose(keep);
        return;
    }
    // quiet_ is 1 when nothing has gone out since the last tick. On an idle link one tick sends
    // and leaves it at 0 and the next only sets it to 1, so an empty message goes out every 6
    // seconds.
    if (quiet_ == 1)
        sendPipe(nullptr);
    else
        quiet_ = 1;
    armTick();
}

void Session::armTick() {
    // Weak, so that a waiting timer does not keep the session alive; once the session is
    // destroyed, lock() gives null and no tick runs.
    std::weak_ptr<base::Session> weak = weak_from_this();
    // Milliseconds times 1000: the timer is given microseconds.
    tickTimer_->expiresAfter(static_cast<int64_t>(kTickMilliseconds) * 1000);
    tickTimer_->asyncWait([weak](int error) {
        if (error != 0)
            return;
        if (auto self = std::static_pointer_cast<Session>(weak.lock()))
            self->tick();
    });
}

bool Session::sendStreamControl(const base::StreamControlRequest& request) {
    using Request = base::StreamControlRequest;
    if (stream_ == nullptr)
        return false;
    // Shared with sendPipe; clearing it discards the values of whichever call was built last.
    callRuntime_.clear();
    amf::amf_object control(&callRuntime_, true);
    switch (request.type) {
        case Request::Hello:
            control.set_string("method", "hello");
            control.set_int("substream", static_cast<int32_t>(request.subStream));
            control.set_bool("avaiable", request.subStreamOnly);
            break;
        case Request::Play:
            control.set_string("method", "request");
            // A negative timestamp is not written, and the request then goes out without that
            // member.
            putInteger(control, "timestamp", request.timestamp);
            receiving_ = true;
            attachSink(request.media);
            break;
        case Request::SetOutput:
            // Changing the sink is a local matter: nothing is sent to the peer and receiving_
            // stays as it was.
            attachSink(request.media);
            return true;
        case Request::Pause:
        case Request::DropOutput:
            control.set_string("method", "stop");
            // From here on_raw_message ignores frames that are still on their way.
            receiving_ = false;
            break;
        case Request::Thumb:
            control.set_string("method", "thumb");
            break;
        default:
            return false;
    }
    amf::amf_type_base* arguments[] = {&control};
    stream_->send("rtlstream", 1, arguments);
    return true;
}

// Picks the tracks by channel type: up to 63 is video, 64 to 127 is audio, higher ones are passed
// over. Channels of types 5, 70 and 200 give video track 0 and audio track 1. When a kind occurs
// more than once, the last channel wins.
void Session::attachSink(logic::base::Media* sink) {
    sink_ = sink;
    // Reset first, so that a null sink, or one that lacks a kind, does not inherit a track number
    // from the previous sink.
    videoTrack_ = -1;
    audioTrack_ = -1;
    if (sink == nullptr)
        return;
    const int count = sink->getChannelCount();
    for (int i = 0; i < count; ++i) {
        const uint32_t type = sink->getChannelType(i);
        if (type <= 63)
            videoTrack_ = i;
        else if (type <= 127)
            audioTrack_ = i;
    }
}

void Session::onStreamControl(amf::amf_object& control) {
    if (amfEntryOf<amf::object_entry>(*control.runtime, control) == amf::no_index) {
        Log::trace("protocol::rtmfp::Session(%d)::Decoding calling parameters fail: invalid param", __LINE__);
        return;
    }
    const std::string method = amfMemberText(control, "method");
    base::StreamControlEvent event;
    if (method == "hello") {
        // A hello without the flag reads as false and so reports Pending. One without a sub-stream
        // number sets subStream_ back to 0xFFFF, the value for none.
        event.kind = control.get_bool("avaiable", false) ? base::StreamControlEvent::Available
                                                         : base::StreamControlEvent::Pending;
        event.subStream = control.get_int("substream", 0xFFFF);
        subStream_ = event.subStream;
    } else if (method == "request") {
        event.kind = base::StreamControlEvent::Requested;
        const int64_t timestamp = amfMemberInteger(control, "timestamp");
        // A negative value becomes 0. A larger one keeps its low 32 bits, so 4294967295 arrives as
        // -1.
        event.timestamp = timestamp < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(timestamp));
    } else if (method == "stop") {
        event.kind = base::StreamControlEvent::Stopped;
    } else if (method == "thumb") {
        event.kind = base::StreamControlEvent::Thumb;
    } else {
        if (method.empty())
            Log::error("protocol::rtmfp::Session(%d)::Invalid stream control method: empty", __LINE__);
        else
            Log::error("protocol::rtmfp::Session(%d)::Invalid stream control method: %s", __LINE__,
                       method.c_str());
        // An unknown method is logged and otherwise ignored: the peer stays and the listener is
        // not called.
        return;
    }
    if (owner_.listener != nullptr)
        owner_.listener->onProtocolSessionStreamStatus(shared_from_this(), event);
}

bool Session::sendStreamFrames(const base::StreamFrameBatch& batch) {
    if (stream_ == nullptr)
        return false;
    auto* stream = rtmfplib_client::peer_stream_cast(stream_);
    // The arrays of the batch are read with the same index, so each has to hold at least count
    // entries. Frames go out in batch order.
    for (uint32_t i = 0; i < batch.count; ++i)
        stream->send_raw(batch.timestamps[i], static_cast<uint8_t>(batch.types[i]), batch.lengths[i],
                         batch.frames[i]);
    // Frames count as traffic, so the next tick sends no empty pipe message.
    quiet_ = 0;
    return true;
}

void Session::on_raw_message(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) {
    // Frames are taken only after a Play and until a stop, and only with a sink to write to;
    // others are ignored without a fault for the peer.
    if (stream_ == nullptr || !receiving_ || sink_ == nullptr)
        return;
    auto keep = shared_from_this();
    if (length > kMaxPacketBytes) {
        drop(Fault::kOversized, "media frame above the size limit");
        return;
    }
    // The sink supplies the buffer. When it gives none, this frame is lost and the session goes
    // on.
    logic::base::PayloadBuffer buffer = sink_->assignPayLoadBuf();
    if (!buffer)
        return;
    buffer->assign(bytes, bytes + length);
    // Type 9 goes to the video track, any other type to the audio track. The frame is labelled
    // with the sub-stream from the peer's last hello, not with one of its own.
    sink_->pushPayload(buffer, type == 9 ? videoTrack_ : audioTrack_, timestamp, subStream_);
    idleTicks_ = 0;
}

}  // namespace protocol::rtmfp
