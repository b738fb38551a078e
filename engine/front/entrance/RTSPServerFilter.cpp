/*
 * Answers RTSP control requests and HTTP requests for .ts and .flv streams on behalf of its owning
 * server, and keeps the table of RTP sessions. A DESCRIBE or stream request opens a channel; while
 * that channel has no answer yet, the request waits in the owner's notifier list until
 * onChannelDataComplete settles it. SETUP makes a session and hands its output to the channel as a
 * plain pointer, which must be detached before the output goes. PLAY and TEARDOWN then find that
 * session by its id. The table, the notifiers and the connection marks are used without a lock, so
 * calls must not overlap.
 */
#include "engine/front/entrance/RTSPServerFilter.h"

#include <openssl/rand.h>

#include <boost/asio/ip/address.hpp>
#include <list>

#include "engine/channels/base/ChannelManager.h"
#include "engine/channels/rtlstream/HttpOut.h"
#include "engine/channels/rtlstream/RTPOut.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/RequestValues.h"
#include "engine/transport/http/HttpConnection.h"

namespace core::entrance {

namespace {

using core::common::Log;

bool rtspContains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A missing header and an empty one both come back as empty text. Code that must tell them apart,
// as onRTSPSetup does for the session header, looks in the map itself.
std::string rtspHeader(const RTSPServerFilter::Request& request, const char* name) {
    auto found = request->headers.find(name);
    return found == request->headers.end() ? std::string() : found->second;
}

// Accepts a null channel, so the result of a lookup by id can be passed in unchecked.
bool isRealTime(const std::shared_ptr<logic::base::Channel>& channel) {
    return channel && channel->kind == logic::base::Channel::RealTime;
}

// The extension of the path's last element, without its dot; empty when it has none.
std::string rtspExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot in a folder name does not count: in "/a.b/stream" the last dot is at 2 and the last
    // slash at 4, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

// Whether the request came over loopback, from a program on this device.
bool fromLoopback(const RTSPServerFilter::Request& request) {
    const std::string& client = request->client;
    // The port is cut off at the last colon, since an IPv6 host has colons of its own:
    // "[::1]:5000" becomes "[::1]", and then "::1" once the brackets are gone.
    size_t colon = client.rfind(':');
    std::string host = client.substr(0, colon == std::string::npos ? client.size() : colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // With an error code the parser does not throw; a client text that is no address simply counts
    // as not local.
    boost::system::error_code error;
    auto address = boost::asio::ip::make_address(host, error);
    if (error)
        return false;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    return address.is_loopback();
}

// Every text of the request that its answer repeats in its head can be repeated safely.
bool echoesSafely(const RTSPServerFilter::Request& request) {
    if (!headerSafe(request->path))
        return false;
    // These are the headers whose text comes back in answers: the CSeq in each RTSP answer, the
    // session id and the transport in that of SETUP. A header that later gets echoed as well
    // belongs in this list.
    for (const char* name : {"cseq", "session", "transport"}) {
        auto found = request->headers.find(name);
        if (found != request->headers.end() && !headerSafe(found->second))
            return false;
    }
    return true;
}

// Answers 400 with the reason as the body, with the CSeq an RTSP client matches answers by.
void refuseAddress(const RTSPServerFilter::Request& request, const std::string& reason) {
    std::map<std::string, std::string> headers;
    if (rtspContains(request->protocol, "RTSP"))
        headers["CSeq"] = rtspHeader(request, "cseq");
    request->sendResponseWithHeaders(400, "Bad Request", "text/plain", "400 - " + reason, headers);
}

}  // namespace

// The shared RTP port pool is created here, before the first SETUP can make an output.
RTSPServerFilter::RTSPServerFilter(HlsServer& owner, logic::base::Manager& manager)
    : owner_(owner), manager_(manager) {
    rtl::RTPPortResourcePool::createInstance();
}

RTSPServerFilter::~RTSPServerFilter() {
    // The channels only point at the outputs, which go with this table.
    for (auto& [id, session] : sessions_) {
        auto channel = manager_.getChannel(session.output->channelId());
        if (isRealTime(channel))
            channel->attachOutput(session.output.get(), true);
        session.output->close();
    }
}

// Splits the last path element at its first underscore: "/live/abc_2" gives stream 2 of channel
// "abc", and "/live/abc" gives -1 and "abc". A path without a slash gives -1 and an empty id. A
// channel id holding an underscore would be cut short.
std::pair<int, std::string> RTSPServerFilter::parseStreamPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {-1, std::string()};
    size_t underscore = path.find('_', slash + 1);
    std::string channelId =
        path.substr(slash + 1, underscore == std::string::npos ? std::string::npos : underscore - slash - 1);
    // -1 stands for no stream number, whether it is absent or unreadable. SETUP refuses negative
    // numbers, while PLAY hands the value on to the output as it is.
    int streamId =
        underscore == std::string::npos
            ? -1
            : static_cast<int>(readInteger(path.substr(underscore + 1), INT32_MIN, INT32_MAX).value_or(-1));
    return {streamId, channelId};
}

// Writes rtpPort only when it returns Ports. "RTP/AVP;unicast;client_port=5000-5001" gives 5000.
// The caller answers Unsupported with 461 and Invalid with 400, so the two must stay distinct.
RTSPServerFilter::TransportFit RTSPServerFilter::parseTransport(const std::string& transport,
                                                                uint16_t& rtpPort) {
    core::common::QueryMap entries;
    core::common::parseQueryString(transport, entries, ';', '=', false, false, false);
    if (entries.find("unicast") == entries.end() || entries.find("client_port") == entries.end()) {
        Log::info("core::entrance::RTSPServer(%d)::Not supported transport entry: %s", __LINE__,
                  transport.c_str());
        return TransportFit::Unsupported;
    }
    std::list<std::string> ports;
    core::common::splitList(entries["client_port"], ports, '-');
    if (ports.size() < 2) {
        Log::info("core::entrance::RTSPServer(%d)::Not supported clientport format: %s", __LINE__,
                  entries["client_port"].c_str());
        return TransportFit::Invalid;
    }
    // An unreadable or out-of-range port becomes 0, which the test below refuses together with a
    // real 0.
    uint32_t first = static_cast<uint32_t>(readInteger(ports.front(), 0, 65535).value_or(0));
    uint32_t second = static_cast<uint32_t>(readInteger(*std::next(ports.begin()), 0, 65535).value_or(0));
    // The first port can be 65534 at most, because onRTSPSetup adds one to it for the second port
    // and the sum has to fit in 16 bits.
    if (first == 0 || second == 0 || second <= first || first >= 65535) {
        Log::info("core::entrance::RTSPServer(%d)::Invalid clientport pair: %s", __LINE__,
                  entries["client_port"].c_str());
        return TransportFit::Invalid;
    }
    rtpPort = static_cast<uint16_t>(first);
    return TransportFit::Ports;
}

// The owner is held weakly. Once its connection is gone, lock gives null, which equals no live
// request, and only the loopback test can still let a request in.
bool RTSPServerFilter::mayUse(const Session& session, const Request& request) {
    // The id is 128 random bits that only the SETUP's answer carries: whoever names it had it from the
    // player, so any program on this device may go on with the session, as players that open a second
    // connection do.
    return session.owner.lock() == request || fromLoopback(request);
}

// One playing stream is enough: a session with its video playing and its audio merely set up
// counts as playing.
bool RTSPServerFilter::isPlaying(const Session& session) {
    for (const auto& stream : session.output->streams()) {
        if (stream.playing)
            return true;
    }
    return false;
}

// Gives the log a session's serial number in place of its id, as the id is what lets a client use
// the session.
std::string RTSPServerFilter::labelOf(const std::string& id) const {
    auto found = sessions_.find(id);
    return found == sessions_.end() ? std::string("(none)")
                                    : core::common::format("#%d", found->second.serial);
}

std::string RTSPServerFilter::newSessionId() {
    // Unguessable, so that no other client can name a session it did not set up.
    unsigned char bytes[16];
    // RAND_bytes returns 1 only on success. On failure the id is left empty, and onRTSPSetup then
    // refuses the SETUP instead of storing a session under a predictable key.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string id;
    // Two digits for each byte, high half first: 0x3F adds "3F", so the id has 32 characters.
    for (unsigned char byte : bytes) {
        id += kHex[byte >> 4];
        id += kHex[byte & 0x0F];
    }
    return id;
}

void RTSPServerFilter::logRequestDetail(const Request& request) const {
    std::string headers;
    for (const auto& [name, value] : request->headers) {
        // Whoever reads the log must not learn a key to another player's session, nor a credential.
        const std::string shown = name == "session"         ? labelOf(value)
                                  : name == "authorization" ? std::string("***")
                                                            : value;
        headers += "[" + name + ":" + shown + "] ";
    }
    Log::info("core::entrance::RTSPServer(%d)::Http Request detail: %s %s %s\n%s", __LINE__,
              request->protocol.c_str(), request->method.c_str(),
              core::tarnel::redactUrl(request->url).c_str(), headers.c_str());
}

// Null means the request has already been answered with 400, so callers must return without
// sending anything more.
std::shared_ptr<logic::base::Channel> RTSPServerFilter::openRequestChannel(const Request& request) {
    const std::string url = HlsServer::readPlayUrl(request);
    if (std::string refusal = manager_.refusalOf(url); !refusal.empty()) {
        refuseAddress(request, refusal);
        return nullptr;
    }
    auto channel =
        manager_.openChannel(url, HlsServer::queryParamsToJson(request), request->headers, &owner_, false);
    // The manager makes room for a play; no channel means none could be made for this address.
    if (!channel)
        refuseAddress(request, "play address not supported");
    return channel;
}

// Returns true on each path, since the request is either answered here or left with the owner as a
// notifier. It is logged before any check, so that refused requests show up too.
bool RTSPServerFilter::onRTSPRequest(const Request& request) {
    logRequestDetail(request);
    auto cseq = request->headers.find("cseq");
    if (cseq == request->headers.end() || !echoesSafely(request)) {
        // The client's own CSeq is missing here or must not be repeated, so a fixed one takes its
        // place.
        request->sendResponseWithHeaders(400, "Bad Request", "", "", {{"cseq", "1"}});
        return true;
    }
    std::map<std::string, std::string> headers{{"CSeq", cseq->second}};
    // The client goes on with SETUP and PLAY over this connection, and a session knows its owner
    // by the connection object, so it has to stay open between requests.
    request->setKeepAlive(true, 65535);
    const std::string& method = request->method;
    if (method == "OPTIONS") {
        headers["Public"] = "OPTIONS,DESCRIBE,SETUP,PLAY,TEARDOWN";
        request->sendResponseWithHeaders(200, "OK", "", "", headers);
    } else if (method == "DESCRIBE") {
        auto channel = openRequestChannel(request);
        if (!channel)
            return true;
        // The closing slash matters to clients that resolve relative stream addresses: "x_1"
        // against "/live/a/" gives "/live/a/x_1", but against "/live/a" it would give "/live/x_1".
        headers["Content-Base"] = request->path + "/";
        // A channel that already has its answer is not waited for; one still opening gets this
        // request as a notifier.
        if (channel->answered) {
            request->sendResponseWithHeaders(channel->answerCode, channel->answerReason,
                                             channel->answerContentType, channel->answerBody, headers);
        } else {
            owner_.addNotifier(channel->id, -1, 0, 0, request);
        }
    } else if (method == "SETUP") {
        if (!onRTSPSetup(request, headers))
            request->sendResponseWithHeaders(400, "Bad Request", "", "", headers);
    } else {
        // A request without a session header looks up the empty id. No session is ever stored
        // under it, because an empty new id is refused, so the result is 454.
        std::string id = rtspHeader(request, "session");
        auto found = sessions_.find(id);
        if (found == sessions_.end() || !mayUse(found->second, request)) {
            Log::info("core::entrance::RTSPServer(%d)::%s request non-exist session: %s", __LINE__,
                      method.c_str(), found == sessions_.end() ? "(none)" : "(not its own)");
            request->sendResponseWithHeaders(454, "Session Not Found", "", "", headers);
            return true;
        }
        noteUser(found->second, request);
        auto output = found->second.output;
        int streamId = parseStreamPath(request->path).first;
        if (method == "PLAY") {
            output->play(streamId);
            // Once set, played stays set even when the streams stop. It is what keeps
            // admitsSession from ending this session to make room.
            found->second.played = found->second.played || isPlaying(found->second);
            markControlConnections();
            headers["RTP-Info"] = output->rtpInfo(streamId);
            request->sendResponseWithHeaders(200, "OK", "", "", headers);
        } else if (method == "TEARDOWN") {
            // The entry is erased by this call, so found must not be used after it. The marks are
            // then rebuilt from the sessions that remain.
            endSession(found, SessionEnd::Teardown);
            markControlConnections();
            request->sendResponseWithHeaders(200, "OK", "", "", headers);
        } else {
            Log::info("core::entrance::RTSPServer(%d)::Request method (%s) not support now", __LINE__,
                      method.c_str());
            headers["Allow"] = "SETUP,PLAY,TEARDOWN";
            request->sendResponseWithHeaders(405, "Method Not Allowed", "", "", headers);
        }
    }
    return true;
}

// False means nothing has been sent and the caller answers 400; true means the answer has gone
// out. A path that sends one and returned false would answer the request twice.
bool RTSPServerFilter::onRTSPSetup(const Request& request, std::map<std::string, std::string>& headers) {
    auto [streamId, channelId] = parseStreamPath(request->path);
    if (channelId.empty()) {
        Log::info("core::entrance::RTSPServer(%d)::No channe id found in url: %s", __LINE__,
                  request->path.c_str());
        return false;
    }
    if (streamId < 0) {
        Log::info("core::entrance::RTSPServer(%d)::No stream id found in url: %s", __LINE__,
                  request->path.c_str());
        return false;
    }
    auto channel = manager_.getChannel(channelId);
    if (!isRealTime(channel)) {
        Log::info("core::entrance::RTSPServer(%d)::Could not find channel by id %s", __LINE__,
                  channelId.c_str());
        return false;
    }
    auto transport = request->headers.find("transport");
    if (transport == request->headers.end()) {
        Log::info("core::entrance::RTSPServer(%d)::No transport entry found in connection header", __LINE__);
        return false;
    }
    uint16_t rtpPort = 0;
    const TransportFit fit = parseTransport(transport->second, rtpPort);
    if (fit == TransportFit::Unsupported) {
        request->sendResponseWithHeaders(461, "Unsupported Transport", "", "", headers);
        return true;
    }
    if (fit == TransportFit::Invalid)
        return false;

    std::string id = rtspHeader(request, "session");
    std::shared_ptr<logic::stream::RTPOut> output;
    // The header's presence decides, not its text: an empty session header takes the lookup below
    // and ends in 454 instead of making a new session.
    if (request->headers.find("session") == request->headers.end()) {
        // Asked before an output is made, so a refusal leaves nothing to undo. The call sends the
        // refusal itself, and it may end other sessions to find room.
        if (!admitsSession(request, headers))
            return true;
        output = std::make_shared<logic::stream::RTPOut>(*owner_.ioService);
        boost::system::error_code error;
        std::string client = request->client.substr(0, request->client.rfind(':'));
        auto peer = boost::asio::ip::make_address(client, error);
        if (error) {
            Log::error(
                "core::entrance::RTSPServer(%d)::Could not obtain endpoint of the incomming session: %s",
                __LINE__, error.message().c_str());
            peer = boost::asio::ip::address_v4::loopback();
        }
        if (!output->init(channelId, peer))
            return false;
        id = newSessionId();
        if (id.empty()) {
            // The output has been opened by init, so it is closed before it is dropped.
            output->close();
            return false;
        }
        // The channel gets a plain pointer, and the table entry made next is what keeps the output
        // alive. Hence endSession detaches before it erases.
        channel->attachOutput(output.get(), false);
        // The connection becomes the owner and there is no other user yet. Serials only grow, so
        // the lowest one in the table marks the oldest session.
        sessions_[id] = Session{output, request, {}, ++lastSerial_, false};
        Log::info("core::entrance::RTSPServer(%d)::SETUP has add session #%d for channel %s", __LINE__,
                  lastSerial_, channelId.c_str());
    } else {
        auto found = sessions_.find(id);
        if (found == sessions_.end() || !mayUse(found->second, request)) {
            Log::info("core::entrance::RTSPServer(%d)::SETUP request non-exist session: %s", __LINE__,
                      found == sessions_.end() ? "(none)" : "(not its own)");
            request->sendResponseWithHeaders(454, "Session Not Found", "", "", headers);
            return true;
        }
        // A playing stream goes where the connection that set it up said, whoever else knows the id.
        if (isPlaying(found->second) && found->second.owner.lock() != request) {
            Log::info(
                "core::entrance::RTSPServer(%d)::SETUP of playing session #%d refused: not the "
                "connection that set it up",
                __LINE__, found->second.serial);
            request->sendResponseWithHeaders(455, "Method Not Valid in This State", "", "", headers);
            return true;
        }
        noteUser(found->second, request);
        output = found->second.output;
    }
    // The second port is the next one up: a client port of 5000 sets up 5000 and 5001.
    output->setup(streamId, static_cast<uint16_t>(rtpPort), static_cast<uint16_t>(rtpPort + 1),
                  request->path);
    Log::info(
        "core::entrance::RTSPServer(%d)::SETUP rtp session for stream id %d in channel %s with rtp port %d",
        __LINE__, streamId, channelId.c_str(), static_cast<int>(rtpPort));
    // Zero means the output has no local port to offer, so no Transport line can be built and the
    // SETUP fails.
    uint16_t local = output->rtpPort();
    if (local == 0) {
        Log::operationFailed("onRTSPSetup", __LINE__);
        return false;
    }
    // The client's own transport text comes back with the local pair added, for example
    // ";server_port=6000-6001".
    headers["Transport"] = transport->second + core::common::format(";server_port=%d-%d", local, local + 1);
    headers["Session"] = id;
    request->sendResponseWithHeaders(200, "OK", "", "", headers);
    return true;
}

// Returns true on each path, as onRTSPRequest does. A real-time channel gets an output at once,
// even before it has an answer; the notifier is then there only to report a failure.
bool RTSPServerFilter::onStreamRequest(const Request& request) {
    logRequestDetail(request);
    auto channel = openRequestChannel(request);
    if (!channel)
        return true;
    if (rtspContains(request->protocol, "HTTP")) {
        const std::string extension = rtspExtension(request->path);
        if (extension != "ts" && extension != "flv") {
            Log::error("core::entrance::RTSPServer(%d)::Channel could not support specified media type: %s",
                       __LINE__, request->path.c_str());
            request->sendResponse(404, "Not Found", "text/plain", "");
            return true;
        }
        if (channel->answered && channel->answerCode != 200) {
            // A channel that failed already feeds no output.
            if (channel->answerCode == 302)
                request->sendRedirect(302, channel->answerReason, channel->answerContentType,
                                      channel->answerBody);
            else
                request->sendResponse(channel->answerCode, channel->answerReason, channel->answerContentType,
                                      channel->answerBody);
            return true;
        }
        if (isRealTime(channel)) {
            // Both pointers name the same object: out is the side that writes to the player, media
            // the side the channel feeds. They are set while the concrete type is still known.
            logic::rtlstream::HttpPDOut* out = nullptr;
            logic::base::Media* media = nullptr;
            if (extension == "ts") {
                auto* ts = new logic::rtlstream::TSHttpOut();
                out = ts;
                media = ts;
            } else {
                auto* flv = new logic::rtlstream::FLVHttpOut();
                out = flv;
                media = flv;
            }
            // The output deletes itself once its player is gone; the channel lives at least as long.
            out->attach([channel, media] { channel->attachOutput(media, true); }, request);
            // Comes after attach, so that the output has its connection before the channel knows
            // of it.
            channel->attachOutput(media, false);
            // Only a failure of the channel still needs an answer of its own.
            if (channel->answered && channel->answerCode == 200)
                return true;
        }
    }
    // Reached while the channel has no answer yet, and by channels that are not real-time. If a
    // real-time channel later answers 200, onChannelDataComplete drops the notifier without
    // sending, as the output is already streaming.
    owner_.addNotifier(channel->id, -1, 0, 0, request);
    return true;
}

// False leaves the notifiers of other channel kinds untouched. For a real-time channel each
// waiting request is settled once and removed, and the result is true even if none was waiting.
bool RTSPServerFilter::onChannelDataComplete(const std::shared_ptr<logic::base::Channel>& channel) {
    if (channel->kind != logic::base::Channel::RealTime)
        return false;
    auto& notifiers = owner_.notifiers_;
    // The iterator moves on either by the skip below or by what erase returns; doing both would
    // pass over a waiting request.
    for (auto it = notifiers.begin(); it != notifiers.end();) {
        if (it->channelId != channel->id || !it->connection) {
            ++it;
            continue;
        }
        // A reference into the list element, so it is gone once that element is erased; the answer
        // has to be sent first.
        const auto& request = it->connection;
        if (channel->answerCode == 302) {
            request->sendRedirect(302, channel->answerReason, channel->answerContentType,
                                  channel->answerBody);
            it = notifiers.erase(it);
            continue;
        }
        // A progressive stream's 200 is the stream itself, which its output sends.
        if (rtspContains(request->protocol, "HTTP") && request->path.rfind("/stream", 0) == 0 &&
            channel->answerCode == 200) {
            it = notifiers.erase(it);
            continue;
        }
        // The headers prepared when the request came in were not kept with the notifier, so the
        // CSeq and Content-Base are built again from the request.
        std::map<std::string, std::string> headers;
        if (rtspContains(request->protocol, "RTSP")) {
            if (request->method != "DESCRIBE")
                Log::operationFailed("onChannelDataComplete", __LINE__);
            auto cseq = request->headers.find("cseq");
            if (cseq != request->headers.end())
                headers["CSeq"] = cseq->second;
            else
                headers["cseq"] = "1";
            headers["Content-Base"] = request->path + "/";
        }
        request->sendResponseWithHeaders(channel->answerCode, channel->answerReason,
                                         channel->answerContentType, channel->answerBody, headers);
        it = notifiers.erase(it);
    }
    return true;
}

void RTSPServerFilter::checkDetachedSessions() {
    endExpiredSessions();
    // A stream ended by its player's BYE leaves its connection idle again.
    markControlConnections();
}

// Ending a session erases its entry, so the loop goes on from the iterator that endSession
// returns.
void RTSPServerFilter::endExpiredSessions() {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.output->isExpired())
            it = endSession(it, SessionEnd::Expired);
        else
            ++it;
    }
}

// Clears the old marks and sets them anew from the table. A connection that serves two sessions
// thus keeps its mark when only one of them stops. The list holds weak pointers, so a mark does
// not keep a closed connection alive.
void RTSPServerFilter::markControlConnections() {
    for (const auto& marked : controlConnections_) {
        if (auto connection = marked.lock())
            connection->controlsStream = false;
    }
    controlConnections_.clear();
    for (const auto& [id, session] : sessions_) {
        bool playing = false;
        for (const auto& stream : session.output->streams())
            playing = playing || stream.playing;
        if (!playing)
            continue;
        // The connection that set the session up and the last other one to use it are both marked,
        // since either may be the one the player keeps open.
        for (const auto* used : {&session.owner, &session.user}) {
            if (auto connection = used->lock()) {
                connection->controlsStream = true;
                controlConnections_.push_back(connection);
            }
        }
    }
}

// The single way to remove one session: close the output, detach it from its channel, then erase
// the entry. Returns the next entry, and the iterator passed in is invalid afterwards.
RTSPServerFilter::Sessions::iterator RTSPServerFilter::endSession(Sessions::iterator session,
                                                                  SessionEnd why) {
    // A copy of the pointer, so the output lives until this function returns, beyond the erasing
    // of its entry.
    const std::shared_ptr<logic::stream::RTPOut> output = session->second.output;
    // Closed whether or not its channel is still there: the pending receives hold the output, which
    // would otherwise keep its sockets, its ports and its packets for as long as the engine runs.
    output->close();
    auto channel = manager_.getChannel(output->channelId());
    const int serial = session->second.serial;
    if (isRealTime(channel)) {
        channel->attachOutput(output.get(), true);
        if (why == SessionEnd::Expired)
            Log::info("core::entrance::RTSPServer(%d)::Detached RTP session #%d in channel %s", __LINE__,
                      serial, output->channelId().c_str());
    } else {
        Log::warning("core::entrance::RTSPServer(%d)::Found detached session #%d with channel id %s",
                     __LINE__, serial, output->channelId().c_str());
    }
    if (why == SessionEnd::GaveWay)
        Log::info("core::entrance::RTSPServer(%d)::Session #%d, never played, gave way to a new one",
                  __LINE__, serial);
    return sessions_.erase(session);
}

// Remembers one connection besides the owner, and a later one replaces it. When the owner has
// gone, whichever connection carries on is recorded here.
void RTSPServerFilter::noteUser(Session& session, const Request& request) {
    if (session.owner.lock() != request)
        session.user = request;
}

// Decides whether a new session may be made, and sends the 453 itself when it may not. Expired
// sessions go first, so that they count neither against the connection nor against the whole
// table.
bool RTSPServerFilter::admitsSession(const Request& request, std::map<std::string, std::string>& headers) {
    // Sessions whose player has gone are ended by the sweep; their room is needed now.
    endExpiredSessions();
    markControlConnections();
    size_t own = 0;
    for (const auto& [id, session] : sessions_) {
        if (session.owner.lock() == request)
            ++own;
    }
    // A connection already at its own limit is refused in any case, so it must not cost another
    // session its place.
    if (own < kMaxSessionsPerConnection && sessions_.size() >= kMaxSessions) {
        // A session set up and never played holds nothing a player watches: the one made first makes
        // room, so that sessions held unplayed, however often they are set up again, keep no player out.
        auto oldest = sessions_.end();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            // Picks the lowest serial among sessions that never played: with 4 played and 7 and 9
            // not, 7 goes. If all have played, none is picked.
            if (!it->second.played &&
                (oldest == sessions_.end() || it->second.serial < oldest->second.serial))
                oldest = it;
        }
        if (oldest != sessions_.end())
            endSession(oldest, SessionEnd::GaveWay);
    }
    // The table size is read again, because a session may just have given way. If none did, the
    // table is still full and the request is refused.
    if (own < kMaxSessionsPerConnection && sessions_.size() < kMaxSessions)
        return true;
    Log::info("core::entrance::RTSPServer(%d)::Refuse new session from %s: %d on its connection, %d in all",
              __LINE__, request->client.c_str(), static_cast<int>(own), static_cast<int>(sessions_.size()));
    request->sendResponseWithHeaders(453, "Not Enough Bandwidth", "", "", headers);
    return false;
}

}  // namespace core::entrance
