/*
 * Runs a small RTMP server on a loopback port for one client, with a script on its own thread
 * deciding what is sent. Incoming bytes gather in a pending buffer until the project's own chunk
 * decoder finds a whole message in them, and replies go out through its chunk writer. AMF0 helpers
 * build the reply payloads byte by byte. On the client's side a recording media stores what it
 * receives under a lock, and runUntil drives the I/O service in short slices until a test's
 * condition holds.
 */
#include "tests/engine/protocols/rtmp/RtmpFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstring>

#include "engine/protocols/rtmp/ChunkCodec.h"

namespace rtmp_testing {

namespace {

// Far above anything a passing run needs; only ends a run whose awaited event never comes.
constexpr auto kSafetyLimit = std::chrono::seconds(90);

// TCP may deliver the bytes in pieces of any size, so it loops until the full length is there. The
// time limit starts afresh with each piece: it bounds the silence, not the whole read.
bool readExactly(int fd, uint8_t* out, size_t length) {
    size_t got = 0;
    while (got < length) {
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(std::chrono::milliseconds(kSafetyLimit).count())) <= 0)
            return false;
        ssize_t n = ::recv(fd, out + got, length - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Gathers decoded messages for Connection::read, which takes the first one and drops the bytes the
// decoder used. It relies on the false returned here to stop decoding after one message, or later
// messages would be lost with those bytes.
class MessageCollector : public protocol::cdn::rtmp::ChunkDecoder::Receiver {
  public:
    protocol::cdn::rtmp::Buffer assignBuffer() override { return std::make_shared<Bytes>(); }
    bool onMessage(protocol::cdn::rtmp::ChunkStream& stream) override {
        ClientMessage message;
        message.chunkStreamId = stream.chunkStreamId;
        message.typeId = stream.typeId;
        message.messageStreamId = stream.messageStreamId;
        // Copied, because the message outlives the decoder and its buffers.
        message.payload.assign(stream.payload, stream.payload + stream.length);
        messages.push_back(message);
        return false;
    }
    std::vector<ClientMessage> messages;
};

}  // namespace

void RecordingMedia::setChannels(int count, const uint32_t* codes) {
    channelCodes.assign(codes, codes + count);
    // The base class is told as well, so its own handling of channels still takes place.
    Media::setChannels(count, codes);
}

void RecordingMedia::setSubStreamCnt(int32_t count, const logic::base::SubStreamDetails*) {
    subStreamCount = count;
}

void RecordingMedia::updateMeta(const uint8_t* bytes, size_t length) {
    metadata.emplace_back(bytes, bytes + length);
}

void RecordingMedia::pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                                 int32_t subStream) {
    // The lock covers the payload list alone. The channel codes, metadata and sub-stream count are
    // written without it, so read them on the thread that runs the I/O service.
    std::lock_guard<std::mutex> lock(mutex_);
    payloads_.push_back({channelIndex, timestamp, subStream, Bytes(bytes, bytes + length)});
}

size_t RecordingMedia::payloadCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_.size();
}

// Hands out a copy, so a test can walk through it without holding the lock.
std::vector<RecordingMedia::Payload> RecordingMedia::payloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_;
}

// Looks for the bytes at any position, without parsing AMF. The length in front of a string still
// keeps matches exact: amfString("play") starts 02 00 04, so it isn't found in an encoded
// "player", which starts 02 00 06.
bool ClientMessage::contains(const Bytes& part) const {
    return std::search(payload.begin(), payload.end(), part.begin(), part.end()) != payload.end();
}

bool RtmpFixture::Connection::handshake(uint8_t version) {
    // C0 is the single version byte and C1 the 1536 bytes after it.
    Bytes c0c1(1537);
    if (!readExactly(fd_, c0c1.data(), c0c1.size()))
        return false;
    c1.assign(c0c1.begin() + 1, c0c1.end());
    s1.resize(1536);
    for (size_t i = 0; i < s1.size(); ++i)
        s1[i] = static_cast<uint8_t>(i * 31 + 7);
    Bytes reply = {version};
    reply.insert(reply.end(), s1.begin(), s1.end());
    // S2 is plain filler rather than an echo of C1, so a client that insists on the echo would not
    // get past this handshake.
    reply.insert(reply.end(), 1536, 0x5A);
    send(reply);
    // With another version no C2 is awaited, since the client is expected to leave; c2 stays empty
    // although the result is true.
    if (version != 3)
        return true;
    c2.resize(1536);
    return readExactly(fd_, c2.data(), c2.size());
}

bool RtmpFixture::Connection::read(ClientMessage& message) {
    for (;;) {
        // Each round decodes the pending bytes from their start with a new decoder, so a
        // half-received message is simply tried again when more has come. The new decoder
        // remembers no earlier headers, so a message has to begin with a full one.
        MessageCollector collector;
        protocol::cdn::rtmp::ChunkDecoder decoder(collector);
        decoder.chunkSize = receiveChunkSize_;
        size_t used = 0;
        try {
            used = decoder.decode(pending_.data(), pending_.size());
        } catch (const protocol::cdn::rtmp::RTMPCodecFail&) {
            return false;
        }
        if (!collector.messages.empty()) {
            message = collector.messages.front();
            // Bytes behind the message stay pending: the client may have sent the next one in the
            // same segment.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
            return true;
        }
        uint8_t chunk[4096];
        pollfd poller{fd_, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(std::chrono::milliseconds(kSafetyLimit).count())) <= 0)
            return false;
        ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        pending_.insert(pending_.end(), chunk, chunk + n);
    }
}

// Messages of other types on the way are read and dropped, so a script can't ask for them
// afterwards.
bool RtmpFixture::Connection::readType(uint32_t typeId, ClientMessage& message) {
    while (read(message)) {
        if (message.typeId == typeId)
            return true;
    }
    return false;
}

void RtmpFixture::Connection::send(const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. The error just ends the sending, as some scripts write
        // to a client that is about to leave.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

void RtmpFixture::Connection::sendMessage(uint32_t chunkStreamId, uint8_t typeId, uint32_t messageStreamId,
                                          uint32_t timestamp, const Bytes& payload) {
    protocol::cdn::rtmp::OutgoingMessage message;
    message.timestamp = timestamp;
    message.messageStreamId = messageStreamId;
    message.typeId = typeId;
    message.length = static_cast<uint32_t>(payload.size());
    message.payload = payload.data();
    Bytes out;
    // A new writer for each message has no earlier header to shorten against. A script that needs
    // a compressed header therefore sends its raw bytes.
    protocol::cdn::rtmp::ChunkWriter(sendChunkSize_, chunkStreamId).encode(message, out, 0);
    send(out);
}

void RtmpFixture::Connection::setChunkSize(uint32_t size, bool clientFollows) {
    // The announcement itself still goes out in chunks of the old size; the new one counts from
    // the next message.
    sendMessage(2, 1, 0, 0, bigEndian(size, 4));
    // The top bit is not part of the size. After an announced 0 the fixture keeps its former size,
    // because chunks of no bytes could never carry a message.
    if ((size & 0x7FFFFFFFu) != 0)
        sendChunkSize_ = size & 0x7FFFFFFFu;
    // Capped as the client caps it: 0x7FFFFFFF becomes kMaxMessageLength on both sides. Announce 0
    // with clientFollows false, or this would become 0 too.
    if (clientFollows)
        receiveChunkSize_ = std::min(size & 0x7FFFFFFFu, protocol::cdn::rtmp::kMaxMessageLength);
}

bool RtmpFixture::Connection::waitForClose() {
    uint8_t chunk[4096];
    for (;;) {
        pollfd poller{fd_, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(std::chrono::milliseconds(kSafetyLimit).count())) <= 0)
            return false;
        ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        // A reset counts as closing too: the client may drop the connection with data of ours
        // unread.
        if (n <= 0)
            return n == 0 || errno == ECONNRESET;
    }
}

bool RtmpFixture::Connection::acceptPlay(ClientMessage* connect, ClientMessage* play) {
    ClientMessage message;
    if (!handshake() || !readType(20, message))
        return false;
    if (connect != nullptr)
        *connect = message;
    const Bytes properties =
        amfObject({{"fmsVer", amfString("FMS/3,0,1,123")}, {"capabilities", amfNumber(31)}});
    const Bytes information = amfObject({{"level", amfString("status")},
                                         {"code", amfString("NetConnection.Connect.Success")},
                                         {"objectEncoding", amfNumber(0)}});
    // The number after "_result" is the transaction it answers, 1 for connect and 2 for
    // createStream. The client matches replies by it, so the order of the two exchanges is fixed.
    sendMessage(3, 20, 0, 0, join({amfString("_result"), amfNumber(1), properties, information}));
    if (!readType(20, message) || !message.contains(amfString("createStream")))
        return false;
    sendMessage(3, 20, 0, 0, join({amfString("_result"), amfNumber(2), amfNull(), amfNumber(1)}));
    if (!readType(20, message) || !message.contains(amfString("play")))
        return false;
    if (play != nullptr)
        *play = message;
    // No status message follows the play command, so a script can send media straight away.
    return true;
}

RtmpFixture::RtmpFixture(Script script) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system choose a free one; getsockname then tells which. If
    // any of the calls fails, port_ stays 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(listenFd_, 4) == 0 &&
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    // Started after listen has succeeded or failed, so a client can connect as soon as the
    // constructor returns, even before the thread reaches accept.
    thread_ = std::thread([this, script = std::move(script)] {
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd >= 0) {
            connectionFd_ = fd;
            Connection connection;
            connection.fd_ = fd;
            script(connection);
            // Set before the wait for the client, so a test can see the script's end while the
            // connection is still open. The second assignment covers an accept that failed.
            scriptDone = true;
            clientClosed = connection.waitForClose();
        }
        scriptDone = true;
    });
}

RtmpFixture::~RtmpFixture() {
    ::shutdown(listenFd_, SHUT_RDWR);
    int fd = connectionFd_.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    // The shutdowns wake a thread blocked in accept, poll or recv. The descriptors are closed
    // after the join, so the thread can't touch a number the system has given to something else.
    thread_.join();
    if (fd >= 0)
        ::close(fd);
    ::close(listenFd_);
}

std::string RtmpFixture::url(const std::string& pathAndQuery) const {
    return "rtmp://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

Bytes bigEndian(uint64_t value, int count) {
    Bytes bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
    return bytes;
}

Bytes amfString(const std::string& text) {
    // The length field has two bytes, so the text must not be longer than 65535 bytes.
    Bytes bytes = join({{0x02}, bigEndian(text.size(), 2)});
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

Bytes amfNumber(double value) {
    uint64_t bits;
    // Copies the bit pattern of the double rather than converting its value: 1.0 becomes 3F F0
    // followed by six zero bytes.
    std::memcpy(&bits, &value, sizeof(bits));
    return join({{0x00}, bigEndian(bits, 8)});
}

Bytes amfNull() {
    return {0x05};
}

// Names carry a length but no type marker, unlike string values, and an empty name with 09 ends
// the object. Without members the result is 03 00 00 09. Members keep the given order, so results
// can be compared byte for byte.
Bytes amfObject(const std::vector<std::pair<std::string, Bytes>>& members) {
    Bytes bytes = {0x03};
    for (const auto& [name, value] : members) {
        Bytes key = bigEndian(name.size(), 2);
        key.insert(key.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), key.begin(), key.end());
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    bytes.insert(bytes.end(), {0x00, 0x00, 0x09});
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

bool runUntil(boost::asio::io_context& io, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A service that ran out of work stays stopped until it is restarted. The short slices let
        // the condition be tested again even when it changes on the fixture's thread, and the
        // yield gives that thread a turn when no handler ran.
        io.restart();
        if (io.run_for(std::chrono::milliseconds(20)) == 0)
            std::this_thread::yield();
    }
    return true;
}

}  // namespace rtmp_testing
