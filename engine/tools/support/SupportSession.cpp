/*
 * Keeps a WebSocket session with the console service and submits log reports over it at an
 * interval the service sets. HTTP connections passed to open wait for the session's state and are
 * answered together once the service has replied, or when the attempt fails. One timer serves
 * three delayed steps, the next report, a close and a redirect, so scheduling one replaces
 * whichever was pending. Messages in both directions are a JSON header and a payload, each
 * preceded by its length, and a report has its credential-named values masked before it is packed.
 */
#include "engine/tools/support/SupportSession.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include "engine/front/common/Log.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Clock.h"
#include "engine/transport/Compression.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/websocket/WebSocketClient.h"

namespace tools::collector {

using core::common::Log;

namespace {

int64_t unixSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Reads four bytes, most significant first. Going through uint8_t matters: a plain char of 0x80 or
// above may be negative and would spoil the upper bits. The caller checks that four bytes are
// there.
uint32_t readLength(const char* p) {
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// The counterpart of readLength: 258 is written as the bytes 0, 0, 1, 2. The length is cut to 32
// bits, the width of the field.
void appendLength(std::string& out, size_t length) {
    const auto value = static_cast<uint32_t>(length);
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

std::string lowerText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The listed words match anywhere in the name, ignoring case, so "accessToken" is caught by
// "token". The user id names must match as a whole, as a search for "uid" inside names would also
// mask a "uuid".
bool isCredentialName(const std::string& name) {
    static const char* const kWords[] = {"token", "auth", "key", "sign", "pass", "secret", "cookie"};
    const std::string lowered = lowerText(name);
    if (lowered == "uid" || lowered == "userid" || lowered == "user_id") {
        return true;
    }
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [&](const char* word) { return lowered.find(word) != std::string::npos; });
}

// Masks the values of credential-named query keys inside a text holding a URL or a query.
std::string scrubText(const std::string& text) {
    // Without an equals sign there is no key and value to find, so the text returns unchanged.
    if (text.find('=') == std::string::npos) {
        return text;
    }
    // Each round copies the text up to and including an equals sign, then the value or its mask.
    // For "a=1&token=xyz" the first round gives "a=1" and stops at the ampersand; the second
    // copies "&token=" and adds "***" in place of "xyz".
    std::string result;
    size_t position = 0;
    while (position < text.size()) {
        const size_t equals = text.find('=', position);
        if (equals == std::string::npos) {
            break;
        }
        size_t nameStart = text.find_last_of("?&; \n", equals);
        // The name starts after the nearest separator, but never before the point already copied;
        // without this bound, a separator belonging to an earlier pair could be taken.
        nameStart = nameStart == std::string::npos || nameStart < position ? position : nameStart + 1;
        // When no separator follows, find_first_of gives npos, the largest size_t, and min turns
        // it into the end of the text.
        const size_t valueEnd = std::min(text.find_first_of("&; \n\"", equals + 1), text.size());
        result += text.substr(position, equals + 1 - position);
        result += isCredentialName(text.substr(nameStart, equals - nameStart))
                      ? std::string("***")
                      : text.substr(equals + 1, valueEnd - equals - 1);
        position = valueEnd;
    }
    result += text.substr(std::min(position, text.size()));
    return result;
}

}  // namespace

// Prepares the address and default options only; nothing connects until open is called.
SupportSession::SupportSession(boost::asio::io_context& ioService, const core::tarnel::Enviroment& settings,
                               SupportCallback* callback)
    : options(json::objectValue),
      timer_(std::make_unique<core::tarnel::Timer>(ioService)),
      ioService_(ioService),
      settings_(settings),
      callback(callback) {
    url = "ws://" + settings.mapDomain(core::tarnel::Enviroment::kLogHost) + path;
    options["needLogPipe"] = json::Value(true);
    options["logPipeLevel"] = json::Value(255);
    options["logPipeLimit"] = json::Value(10000);
    options["needCurrentProcess"] = json::Value(true);
    options["needNetworkList"] = json::Value(true);
}

// The socket client holds a plain pointer to this object as its listener, so it is closed here.
// Connections still waiting are dropped without an answer.
SupportSession::~SupportSession() {
    close(true);
}

// Pads a short id with zeros on the left to ten characters: "1234567" becomes "0001234567". An
// empty id stays empty, so a missing session does not look like number zero; ids of ten or more
// characters pass unchanged.
std::string SupportSession::makeServiceNumber(const std::string& id) {
    if (id.empty() || id.size() >= 10) {
        return id;
    }
    return std::string(10 - id.size(), '0') + id;
}

bool SupportSession::isConsoleHost(const std::string& consoleUrl, const std::string& target) {
    if (target.compare(0, 5, "ws://") != 0) {
        return false;
    }
    core::tarnel::Url console;
    core::tarnel::Url wanted;
    if (!console.parse(consoleUrl) || !wanted.parse(target) || wanted.host.empty()) {
        return false;
    }
    const std::string consoleHost = lowerText(console.host);
    const std::string wantedHost = lowerText(wanted.host);
    if (wantedHost == consoleHost) {
        return true;
    }
    // A name (not an address) with a parent domain admits its sibling hosts.
    const bool isAddress = consoleHost.find_first_not_of("0123456789.") == std::string::npos;
    const size_t dot = consoleHost.find('.');
    // An address, or a name with fewer than two dots, has no parent domain to share, so only the
    // equal host accepted above will do. Otherwise a console at "b.c" would admit every host
    // ending in ".c".
    if (isAddress || dot == std::string::npos || consoleHost.find('.', dot + 1) == std::string::npos) {
        return false;
    }
    // The leading dot stays in the suffix: for the console "a.b.c" it is ".b.c", which admits
    // "x.b.c" but not "xb.c". The size check asks for at least one character in front of it.
    const std::string domain = consoleHost.substr(dot);
    return wantedHost.size() > domain.size() &&
           wantedHost.compare(wantedHost.size() - domain.size(), domain.size(), domain) == 0;
}

// Walks the whole value and changes it in place. A credential name masks a plain member of any
// type, so a number becomes the string "***"; an object or array under such a name is entered and
// judged by its own members. Other strings are searched for queries, which covers URLs inside log
// lines.
void SupportSession::scrubCredentials(json::Value& value) {
    if (value.type() == json::objectValue) {
        for (const auto& name : value.getMemberNames()) {
            json::Value& member = value[name];
            if (isCredentialName(name) && member.type() != json::objectValue &&
                member.type() != json::arrayValue && !member.isNull()) {
                member = json::Value("***");
            } else {
                scrubCredentials(member);
            }
        }
    } else if (value.type() == json::arrayValue) {
        for (json::Value::ArrayIndex i = 0; i < value.size(); ++i) {
            scrubCredentials(value[i]);
        }
    } else if (value.type() == json::stringValue) {
        const std::string text = value.asString();
        const std::string scrubbed = scrubText(text);
        if (scrubbed != text) {
            value = json::Value(scrubbed);
        }
    }
}

// Joins the session under way when its contact and remarks match, otherwise replaces it. Either
// way the connection is kept in the waiting list and answered from there.
bool SupportSession::open(const std::shared_ptr<core::tarnel::HttpConnection>& connection,
                          const json::Value& parameters) {
    auto flag = [&parameters](const char* key, bool absent) {
        return parameters.isMember(key) ? parameters[key].asBool() : absent;
    };
    // These flags are stored before the decision below, so a request that joins an existing
    // session also changes what its next reports are asked to contain.
    options["needNetworkList"] = json::Value(flag("nnl", true));
    options["needProcessList"] = json::Value(flag("npl", false));
    options["segmentStartWithPlayer"] = json::Value(flag("sswp", true));
    const std::string contact = parameters["contact"].asString();
    const std::string remarks = parameters["remarks"].asString();
    Log::info("tools::collector::SupportSession(%d)::Socket client open, contact(%s), remarks(%s)", __LINE__,
              contact.c_str(), remarks.c_str());
    const int64_t now = core::common::getCurrentTime();
    // Joining needs an open socket, no error and activity within the last 30,000,000 microseconds,
    // that is 30 seconds; opening the socket and each message received renew that time.
    if (client && client->isOpen() && contact == params["contact"].asString() &&
        remarks == params["remarks"].asString() && errorCode == 0 && now - activeTime < 30000000) {
        waiting.push_back(connection);
        // With a session id the state is already known and goes out at once; without one, the
        // connection waits for the service's response like the first.
        if (!sessionId.empty()) {
            replyWaiting();
        }
        return true;
    }
    // Closing sets the error code to kNoSession and empties the waiting list, so the new
    // parameters, the cleared error and this connection must be stored after it.
    close(true);
    params = parameters;
    errorCode = 0;
    waiting.push_back(connection);
    // Reset here and not in connect, because a redirect also goes through connect and its hops
    // have to add up.
    redirects = 0;
    connect(url);
    return true;
}

// Zeroing the submit counter matters: the first session response on a new socket starts the
// reports only while it is 0.
void SupportSession::connect(const std::string& target) {
    lastPipeLogTime = lastSubmitTime = totalSubmitTimes = 0;
    client = std::make_shared<core::tarnel::WebSocketClient>(ioService_, this);
    client->name = "support::session";
    client->connect(target);
    activeTime = core::common::getCurrentTime();
}

// Sends no answer to waiting connections itself, so a caller with something to tell them calls
// replyWaiting first. Pass false to keep them for a following connect. The error code ends as
// kNoSession, and a caller that goes on has to clear it.
bool SupportSession::close(bool dropWaiting) {
    timer_->cancel();
    if (client) {
        client->close();
        client.reset();
    }
    sessionId.clear();
    errorCode = kNoSession;
    if (dropWaiting) {
        waiting.clear();
    }
    return true;
}

void SupportSession::getState(json::Value& out) const {
    out["errorCode"] = json::Value(errorCode);
    out["serviceNumber"] = json::Value(serviceNumber);
    out["sessionActiveTime"] = json::Value(static_cast<json::Value::Int64>(activeTime));
    out["sessionServerTime"] = json::Value(static_cast<json::Value::Int64>(serverTime));
    out["sessionExpireTime"] = json::Value(static_cast<json::Value::Int64>(expireTime));
    out["reportInterval"] = json::Value(reportInterval);
    out["lastPipeLogTime"] = json::Value(static_cast<json::Value::Int64>(lastPipeLogTime));
    out["lastSubmitTime"] = json::Value(static_cast<json::Value::Int64>(lastSubmitTime));
    out["totalSubmitTimes"] = json::Value(static_cast<json::Value::Int64>(totalSubmitTimes));
}

// Gives the same state to each waiting connection that is still open, then empties the list, so no
// connection is answered twice.
void SupportSession::replyWaiting() {
    json::Value state(json::objectValue);
    getState(state);
    const std::string body = json::FastWriter().write(state);
    for (const auto& connection : waiting) {
        if (connection && connection->isOpen()) {
            connection->sendResponse(200, "OK", "application/json; charset=utf-8", body);
        }
    }
    waiting.clear();
}

// Layout: four bytes of header length, the JSON header, four bytes of payload length, the payload.
// Both length fields are written even for an empty payload, hence the 8 in the reserve.
std::string SupportSession::packMessage(const json::Value& header, const std::string& payload) {
    const std::string text = json::FastWriter().write(header);
    std::string out;
    out.reserve(8 + text.size() + payload.size());
    appendLength(out, text.size());
    out += text;
    appendLength(out, payload.size());
    out += payload;
    return out;
}

// Reverses packMessage, but also accepts an empty message and one that ends after its header. A
// false result means a length runs past the data. Text that is not a JSON object still succeeds
// with an empty header, so the payload remains readable and the caller sees no action.
bool SupportSession::unpackMessage(const char* data, size_t size, json::Value& header, std::string& payload) {
    header = json::Value(json::objectValue);
    payload.clear();
    if (size == 0) {
        return true;
    }
    if (size < 4) {
        return false;
    }
    // Held in 64 bits so that adding 4 to a length near the 32-bit maximum cannot wrap around and
    // pass the size check.
    const uint64_t jsonLength = readLength(data);
    if (4 + jsonLength > size) {
        return false;
    }
    json::Value parsed;
    if (json::Reader().parse(data + 4, data + 4 + jsonLength, parsed, false) &&
        parsed.type() == json::objectValue) {
        header = parsed;
    }
    const uint64_t rest = 4 + jsonLength;
    if (rest == size) {
        return true;
    }
    if (rest + 4 > size) {
        return false;
    }
    const uint64_t payloadLength = readLength(data + rest);
    if (rest + 4 + payloadLength > size) {
        return false;
    }
    payload.assign(data + rest + 4, payloadLength);
    return true;
}

// A callback from any socket but the current one is ignored, here and in the two handlers below,
// so a replaced or closed client cannot alter the new session.
bool SupportSession::onClientOpened(core::tarnel::WebSocketClient* socket, int code) {
    if (socket == nullptr || socket != client.get()) {
        return false;
    }
    Log::info("tools::collector::SupportSession(%d)::Socket client open, error code(%d)", __LINE__, code);
    activeTime = core::common::getCurrentTime();
    if (code != 0) {
        errorCode = code;
        // The reply goes out before the close is scheduled, as the close drops the waiting list.
        // The close itself runs from the timer and not inside the socket's own callback.
        replyWaiting();
        schedule(kClose);
        return true;
    }
    sendCreateSessionRequest();
    return true;
}

void SupportSession::sendCreateSessionRequest() {
    std::string macs;
    std::string ips;
    std::vector<core::common::NetworkInterface> interfaces;
    core::common::NetworkHelper::getInterfaces(interfaces);
    for (const auto& item : interfaces) {
        // An interface is judged by its first address alone, and one without addresses is treated
        // as loopback; skipping it leaves out its MAC as well.
        const std::string first =
            item.address.empty() ? std::string("127.0.0.1") : item.address.front().getIp();
        if (first == "0.0.0.0" || first == "127.0.0.1" || first == "255.255.255.255") {
            continue;
        }
        for (const auto& address : item.address) {
            ips += (ips.empty() ? "" : ",") + address.getIp();
        }
        // An interface with an empty or all-zero MAC still contributes its addresses, which were
        // added above.
        if (!item.physicalAddress.empty() && item.physicalAddress != "00-00-00-00-00-00") {
            macs += (macs.empty() ? "" : ",") + item.physicalAddress;
        }
    }
    json::Value header(json::objectValue);
    header["action"] = json::Value("createSessionRequest");
    header["deviceMac"] = json::Value(macs);
    header["deviceIp"] = json::Value(ips);
    header["clientTime"] = json::Value(static_cast<json::Value::Int64>(unixSeconds()));
    header["clientVersion"] = json::Value(settings_.moduleVersion);
    header["appId"] = json::Value(settings_.externalAppId);
    header["appVersion"] = json::Value(settings_.externalAppVersion);
    header["appChannel"] = json::Value(settings_.externalAppChannel);
    header["appPackageName"] = json::Value(settings_.externalAppPackageName);
    header["hardwareType"] = json::Value(settings_.deviceType);
    header["softwareType"] = json::Value(settings_.osType);
    header["geo"] = json::Value(settings_.clientGeo);
    header["geoName"] = json::Value(settings_.clientGeoName);
    header["contact"] = json::Value(params["contact"].asString());
    header["remarks"] = json::Value(params["remarks"].asString());
    client->send(true, packMessage(header, std::string()));
}

// Returns true even for a message that cannot be decoded or has an unknown action; such a message
// is logged and the session goes on.
bool SupportSession::onClientMessage(core::tarnel::WebSocketClient* socket, const char* data, size_t size) {
    if (socket == nullptr || socket != client.get()) {
        return false;
    }
    activeTime = core::common::getCurrentTime();
    json::Value header;
    std::string payload;
    if (!unpackMessage(data, size, header, payload)) {
        Log::error("tools::collector::SupportSession(%d)::Decode socket message failed, size(%d)", __LINE__,
                   static_cast<int>(size));
        return true;
    }
    // Times and interval are taken from any message that carries them, before its action is looked
    // at, so a report's response can extend the session or change the pace.
    if (header.isMember("serverTime")) {
        serverTime = header["serverTime"].asInt64();
    }
    if (header.isMember("expireTime")) {
        expireTime = header["expireTime"].asInt64();
    }
    if (header.isMember("reportInterval")) {
        reportInterval = header["reportInterval"].asInt();
        // An interval of zero or less is replaced by 5 seconds.
        if (reportInterval <= 0) {
            reportInterval = 5;
        }
    }
    const std::string action = header["action"].asString();
    if (action == "createSessionResponse") {
        errorCode = header["errorCode"].asInt();
        redirectTo = header["redirectTo"].asString();
        sessionId = header["sessionId"].asString();
        serviceNumber = makeServiceNumber(sessionId);
        Log::info(
            "tools::collector::SupportSession(%d)::Create socket session responsed, code(%d), redirect(%s), "
            "session "
            "id(%s), server time(%s), expire time(%s), interval(%d sec)",
            __LINE__, errorCode, redirectTo.c_str(), sessionId.c_str(),
            core::common::formatDateTime(serverTime).c_str(),
            core::common::formatDateTime(expireTime).c_str(), reportInterval);
        // A redirect leaves the waiting connections unanswered, since the next host is to give the
        // final state. The target is compared with the first console URL, not with the current
        // host, so a chain of hops cannot drift away from it.
        if (!redirectTo.empty()) {
            // A redirect may only lead to another host of the console service.
            if (redirects < kMaxRedirects && isConsoleHost(url, redirectTo + path)) {
                redirects += 1;
                schedule(kRedirect);
            } else {
                // Covers both refusals, too many hops and a host outside the console service; the
                // waiting connections get this code before the close drops them.
                errorCode = kTooManyRedirects;
                replyWaiting();
                schedule(kClose);
            }
            return true;
        }
        replyWaiting();
        // Only the first response on a socket sends a report at once and starts the interval; a
        // repeated one finds the counter above 0 and leaves the running timer alone.
        if (totalSubmitTimes == 0) {
            schedule(kReport);
            reportLog();
        }
    } else if (action != "reportLogResponse") {
        Log::info("tools::collector::SupportSession(%d)::Socket message action(%s) not support yet", __LINE__,
                  action.c_str());
        return true;
    }
    // Both times come from the service, so a wrong device clock does not matter. Scheduling the
    // close also replaces the report timer that may have been set just above.
    if (expireTime < serverTime) {
        schedule(kClose);
        Log::info("tools::collector::SupportSession(%d)::Session expired, close from action(%s)", __LINE__,
                  action.c_str());
    }
    return true;
}

bool SupportSession::onClientClosed(core::tarnel::WebSocketClient* socket) {
    if (socket == nullptr || socket != client.get()) {
        return false;
    }
    Log::info("tools::collector::SupportSession(%d)::Socket client closed", __LINE__);
    // Without a session id the waiting connections have had no answer yet; they are told of the
    // failure before close drops them and overwrites the error code.
    if (sessionId.empty()) {
        errorCode = kClosedBeforeSession;
        replyWaiting();
    }
    close(true);
    return true;
}

void SupportSession::reportLog() {
    if (!client || !client->isOpen()) {
        return;
    }
    options["logPipeTime"] = json::Value(static_cast<json::Value::Int64>(lastPipeLogTime));
    json::Value report(json::objectValue);
    if (callback != nullptr) {
        // The callback receives a copy, so it works on fixed options and cannot reach the
        // session's own through that argument.
        const json::Value copy = options;
        callback->fillReport(copy, report, lastPipeLogTime);
    }
    // Has to stay ahead of the serialisation below: the gzip payload and the uncompressed fallback
    // are both made from this one text.
    scrubCredentials(report);
    json::Value header(json::objectValue);
    header["action"] = json::Value("reportLogRequest");
    header["contentEncoding"] = json::Value("gzip");
    header["clientTime"] = json::Value(static_cast<json::Value::Int64>(unixSeconds()));
    const std::string text = json::FastWriter().write(report);
    std::string payload;
    const int result = core::tarnel::deflateData(text.data(), text.size(), payload, 9, true);
    // A failed compression does not lose the report: the header is changed to "none" and the plain
    // text is sent, so header and payload must be changed together.
    if (result != 0) {
        Log::error("tools::collector::SupportSession(%d)::Deflate gzip submit data failed, result:%d",
                   __LINE__, result);
        header["contentEncoding"] = json::Value("none");
        payload = text;
    }
    lastSubmitTime = core::common::getCurrentTime();
    totalSubmitTimes += 1;
    client->send(true, packMessage(header, payload));
}

// A report waits the service's interval, at least one second, so 5 becomes 5,000,000 microseconds;
// the other kinds run after one millisecond. The session must be owned by a shared_ptr for
// shared_from_this, and the handler's weak pointer lets it be destroyed while a wait is pending.
void SupportSession::schedule(TimerKind kind) {
    timer_->cancel();
    const auto delay = kind == kReport
                           ? std::chrono::milliseconds(std::chrono::seconds(std::max(reportInterval, 1)))
                           : std::chrono::milliseconds(1);
    timer_->expiresAfter(std::chrono::duration_cast<std::chrono::microseconds>(delay).count());
    std::weak_ptr<SupportSession> weak = shared_from_this();
    timer_->asyncWait([weak, kind](int error) {
        if (error != 0) {
            return;
        }
        if (auto self = weak.lock()) {
            self->onTimer(kind);
        }
    });
}

void SupportSession::onTimer(TimerKind kind) {
    switch (kind) {
        case kReport:
            if (client && client->isOpen()) {
                reportLog();
                // Armed anew after each report, so an interval changed by the service takes effect
                // from the next round. When the socket is no longer open, the chain ends here.
                schedule(kReport);
            }
            break;
        case kClose:
            close(true);
            break;
        case kRedirect: {
            const std::string target = redirectTo + path;
            // False keeps the waiting connections for the new host to answer. The error code is
            // cleared afterwards because close has just set it to kNoSession, which would also
            // stop a later open from joining this session.
            close(false);
            errorCode = 0;
            Log::info("tools::collector::SupportSession(%d)::Redirect %d times to open(%s) ...", __LINE__,
                      redirects, target.c_str());
            connect(target);
            break;
        }
    }
}

}  // namespace tools::collector
