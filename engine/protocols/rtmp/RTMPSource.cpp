/*
 * Plays a stream from an RTMP server over TCP and passes its audio, video and metadata to a media
 * object. A state machine, rawSessionProc(), is advanced when the host is resolved, when the
 * socket connects and after a read. It goes through handshake, connect, createStream and play in
 * that order. Received bytes lie between `consumed_` and `received_` in one buffer; the chunk
 * decoder takes them from there and calls back into onMessage(), which sorts messages by type.
 * Command answers reach the state machine through `result_`. Pending asynchronous operations own
 * the source, so it must be held by a shared_ptr before init().
 */
#include "engine/protocols/rtmp/RTMPSource.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cmath>
#include <cstring>
#include <streambuf>

#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"
#include "engine/protocols/base/Media.h"
#include "source/rtmfpcomm/source/amf_io.h"

namespace protocol::cdn {

using core::common::Log;
namespace amf = rtmfplib::amf;
using tcp = boost::asio::ip::tcp;

namespace {

// Room for a read when it is not known how many bytes are due.
constexpr size_t kReadSize = 2048;
// Length of the handshake blocks C1, S1, C2 and S2; the version byte before C1 and S1 is counted
// separately as + 1.
constexpr size_t kHandshakeSize = 1536;
// Consumed bytes are left in the receive buffer until it is used up or this many have gathered,
// which saves moving the remainder after each read.
constexpr size_t kRecycleAfter = 1073741824;
constexpr uint32_t kWindowAcknowledgementSize = 2500000;
constexpr uint32_t kCommandChunkStream = 3;
constexpr uint32_t kControlChunkStream = 2;
constexpr uint32_t kStreamChunkStream = 8;

// AMF output straight into a byte vector.
class ByteSink : public std::streambuf {
  public:
    std::vector<uint8_t> bytes;

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        bytes.insert(bytes.end(), s, s + n);
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof())
            bytes.push_back(static_cast<uint8_t>(c));
        return c;
    }
};

void writeString(ByteSink& out, const std::string& text) {
    amf::amf0_string value(text.data(), static_cast<uint32_t>(text.size()));
    value.amf0_write(&out);
}

void writeNumber(ByteSink& out, double number) {
    amf::amf_number value = amf::amf_number::of(number);
    value.amf0_write(&out);
}

void writeNull(ByteSink& out) {
    amf::amf_null value;
    value.amf0_write(&out);
}

uint32_t bigEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Hands `read` an AMF0 reader over a data or command message and the message's name; a message that
// does not decode is logged and dropped.
template <typename Read>
void readAmf0Message(const uint8_t* payload, uint32_t length, Read&& read) {
    // Also catches what `read` throws, so a handler may read fields without checks of its own. A
    // bad message ends here and does not unwind through the chunk decoder, which would be left in
    // the middle of a message.
    try {
        amf::amf_reader reader(payload, payload + length);
        reader.set_version(0);
        const std::string name = RTMPSource::readMessageName(reader);
        read(name, reader);
    } catch (const amf::amf_fail_base& failure) {
        Log::error("protocol::cdn::RTMPSource(%d)::AMF decode failure: %s", __LINE__, failure.what());
    } catch (const std::exception& failure) {
        Log::error("protocol::cdn::RTMPSource(%d)::Possible AMF decode failure: %s", __LINE__,
                   failure.what());
    }
}

// The application name: the path's first folder.
std::string applicationOf(const core::tarnel::Url& url) {
    // A directory of /live/room gives live; without a second slash the whole remainder is the
    // name.
    std::string folder = url.directory;
    if (!folder.empty() && folder.front() == '/')
        folder.erase(0, 1);
    return folder.substr(0, folder.find('/'));
}

// The raw URL up to the slash that ends the application name, or up to the slash after the host.
std::string tcUrlOf(const std::string& raw) {
    const size_t scheme = raw.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t afterHost = raw.find('/', hostStart);
    if (afterHost == std::string::npos)
        return raw;
    // A path of live/cam keeps the part up to live. A path of cam alone, or one where ? or # comes
    // before the second slash, names no application folder and leaves scheme and host.
    const size_t afterApplication = raw.find_first_of("/?#", afterHost + 1);
    if (afterApplication == std::string::npos || raw[afterApplication] != '/')
        return raw.substr(0, afterHost);
    return raw.substr(0, afterApplication);
}

}  // namespace

struct RTMPSource::Network {
    explicit Network(boost::asio::io_context& io) : socket(io), resolver(io) {}
    tcp::socket socket;
    tcp::resolver resolver;
    std::vector<tcp::endpoint> endpoints;
    size_t nextEndpoint = 0;
    int lastError = 0;
    // Set from the start of resolving until a connection stands or the attempt has failed. It
    // keeps isAlive() true while the socket is not open yet.
    bool settingUp = false;
};

RTMPSource::RTMPSource(boost::asio::io_context& ioService)
    : network_(std::make_unique<Network>(ioService)), decoder_(*this) {}

RTMPSource::~RTMPSource() = default;

// True means that the session was started, not that it is connected: resolving and connecting go
// on in the background, and their failure shows in isAlive(). The media object is not owned.
bool RTMPSource::init(logic::base::Media* media, const std::string& url) {
    if (media == nullptr) {
        Log::error("protocol::cdn::RTMPSource(%d)::Media is NULL", __LINE__);
        return false;
    }
    media_ = media;
    Log::info("protocol::cdn::RTMPSource(%d)::Init with url: %s", __LINE__, url.c_str());
    url_.parse(url);
    rawUrl_ = url;
    if (url_.scheme != "rtmp") {
        Log::error("protocol::cdn::RTMPSource(%d)::Unsupport protocol %s", __LINE__, url_.scheme.c_str());
        return false;
    }
    // 1935 is the standard RTMP port, used when the URL names none.
    if (url_.port == 0)
        url_.port = 1935;
    rawSessionProc();
    return true;
}

// Swaps the target and hands the old one back to the caller. Null is accepted: the next step of
// the session then closes the socket, and until then the callbacks check for null.
logic::base::Media* RTMPSource::setMedia(logic::base::Media* media) {
    logic::base::Media* previous = media_;
    media_ = media;
    return previous;
}

bool RTMPSource::isConnected() const {
    return network_->socket.is_open();
}

bool RTMPSource::isAlive() const {
    return network_->settingUp || isConnected();
}

void RTMPSource::closeSocket() {
    // The overload with an error code does not throw, so closing a socket that is closed already
    // does no harm. Outstanding operations finish with an error and give up their hold on the
    // source.
    boost::system::error_code ignored;
    network_->socket.close(ignored);
}

// The state names the step begun last, so a case runs once that step has brought something new:
// `Resolving` runs when the addresses are there. Cases fall through where bytes of the next step
// may already be in the buffer. A return without a state change means that more bytes are needed.
void RTMPSource::rawSessionProc() {
    if (media_ == nullptr) {
        Log::error("protocol::cdn::RTMPSource(%d)::Media has become NULL", __LINE__);
        closeSocket();
        return;
    }
    switch (state_) {
        case Idle:
            // The state changes before the step starts, so that a completion finds the right case.
            state_ = Resolving;
            resolve();
            return;
        case Resolving:
            state_ = Connecting;
            network_->nextEndpoint = 0;
            connectNext();
            return;
        case Connecting:
            startHandshake();
            state_ = Handshaking;
            [[fallthrough]];
        case Handshaking: {
            const size_t available = received_ - consumed_;
            if (available < kHandshakeSize + 1) {
                // Asks the next read for exactly what is missing: with 1000 of the 1537 bytes
                // here, `need_` is 537.
                need_ = kHandshakeSize + 1 - available;
                return;
            }
            const uint8_t* s0 = receiveBuffer_.data() + consumed_;
            // S0 is the server's protocol version; a version other than 3 ends the session.
            if (s0[0] != 3) {
                Log::error("protocol::cdn::RTMPSource(%d)::RTMP handshake Fail", __LINE__);
                closeSocket();
                state_ = Finished;
                return;
            }
            // C2 sends the server's S1 back unchanged. It is copied because the receive buffer can
            // be resized while the write is still running.
            auto c2 = std::make_shared<std::vector<uint8_t>>(s0 + 1, s0 + 1 + kHandshakeSize);
            write(c2);
            consumed_ += kHandshakeSize + 1;
            state_ = AwaitingS2;
            [[fallthrough]];
        }
        case AwaitingS2: {
            const size_t available = received_ - consumed_;
            if (available < kHandshakeSize) {
                need_ = kHandshakeSize - available;
                return;
            }
            // S2 is skipped without comparing it to C1. The chunk stream starts right after it, at
            // the protocol's initial chunk size of 128.
            consumed_ += kHandshakeSize;
            decoder_.chunkSize = 128;
            decoder_.pending = 0;
            // Must equal the number sendConnect() writes, as the answer is matched by it. The
            // handler is in place before the command goes out.
            transactionId_ = 1;
            resultHandler_ = [this](const std::string& name, amf::amf_reader& reader) {
                return onConnectResult(name, reader);
            };
            sendConnect();
            std::vector<uint8_t> window(4);
            // Highest byte first: 2500000 is 0x2625A0 and is sent as 00 26 25 A0.
            for (int i = 0; i < 4; ++i)
                window[i] = static_cast<uint8_t>(kWindowAcknowledgementSize >> (24 - 8 * i));
            sendMessage(kControlChunkStream, 5, 0, window);
            // 0 means no answer yet, a positive value success and a negative one failure. It is
            // cleared before each wait, or the previous answer would be taken for the next.
            result_ = 0;
            state_ = ConnectSent;
            [[fallthrough]];
        }
        case ConnectSent:
            packetDecodeProc();
            if (result_ == 0)
                return;
            if (result_ < 0) {
                closeSocket();
                state_ = Finished;
                return;
            }
            // The number written by sendCreateStream(). From here on a late answer to connect no
            // longer matches and is just logged.
            transactionId_ = 2;
            resultHandler_ = [this](const std::string& name, amf::amf_reader& reader) {
                return onCreateStreamResult(name, reader);
            };
            sendCreateStream();
            streamId_ = 0;
            timestampDelta_ = 0;
            subStreamMode_ = false;
            result_ = 0;
            state_ = CreateStreamSent;
            // Returns instead of falling through, because the decoder has already gone through the
            // bytes at hand and the answer needs another read.
            return;
        case CreateStreamSent:
            packetDecodeProc();
            if (result_ == 0)
                return;
            if (result_ < 0) {
                closeSocket();
                state_ = Finished;
                return;
            }
            transactionId_ = 0;
            // play needs the stream id that the createStream answer stored, so it cannot be sent
            // earlier.
            sendPlay();
            state_ = Playing;
            if (media_ != nullptr) {
                const uint32_t channels[2] = {0, 64};
                media_->setChannels(2, channels);
            }
            return;
        case Playing:
            packetDecodeProc();
            return;
        case Finished:
            return;
    }
}

void RTMPSource::resolve() {
    auto self = shared_from_this();
    network_->settingUp = true;
    // The host is checked before a lookup is made. On refusal the source is simply no longer
    // alive; init() does not report it.
    if (!core::common::LoopbackGuard::allow(url_.host, "rtmp source")) {
        network_->settingUp = false;
        return;
    }
    network_->resolver.async_resolve(
        url_.host, std::to_string(url_.port),
        [self](const boost::system::error_code& error, const tcp::resolver::results_type& results) {
            if (error) {
                self->network_->settingUp = false;
                Log::error("protocol::cdn::RTMPSource(%d)::Stream host resolve failed: %d", __LINE__,
                           error.value());
                return;
            }
            // The addresses are kept in resolver order, and connectNext() tries them one by one.
            for (const auto& entry : results)
                self->network_->endpoints.push_back(entry.endpoint());
            self->rawSessionProc();
        });
}

void RTMPSource::connectNext() {
    auto& network = *network_;
    if (network.nextEndpoint >= network.endpoints.size()) {
        Log::error("protocol::cdn::RTMPSource(%d)::Stream host connect failed: %d", __LINE__,
                   network.lastError);
        network.settingUp = false;
        closeSocket();
        return;
    }
    auto self = shared_from_this();
    // Copied and counted before the attempt starts, so a failure goes on to the next address and
    // the list runs out in the end.
    const tcp::endpoint endpoint = network.endpoints[network.nextEndpoint++];
    // Each attempt starts with a closed socket, which async_connect opens anew for the endpoint's
    // address family.
    closeSocket();
    network.socket.async_connect(endpoint, [self](const boost::system::error_code& error) {
        if (error) {
            self->closeSocket();
            self->network_->lastError = error.value();
            // An aborted attempt means that the socket was closed on this side, so the remaining
            // addresses are not tried.
            if (error == boost::asio::error::operation_aborted) {
                self->network_->settingUp = false;
                return;
            }
            self->connectNext();
            return;
        }
        self->network_->endpoints.clear();
        self->network_->settingUp = false;
        self->rawSessionProc();
    });
}

void RTMPSource::startHandshake() {
    receiveBuffer_.assign(kReadSize, 0);
    consumed_ = 0;
    received_ = 0;
    need_ = 0;
    writeIdle_ = true;
    // The read is started before C0 and C1 are sent. It takes whatever comes; the amount that the
    // Handshaking case then asks for applies to the read after it.
    startRead();
    // C0 and C1 go out as one buffer: the version byte 3, then 1536 zero bytes.
    auto c0c1 = std::make_shared<std::vector<uint8_t>>(kHandshakeSize + 1, 0);
    (*c0c1)[0] = 3;
    write(c0c1);
}

// Must not be called while a read is running, because the resize can move the memory that read
// writes to. New bytes go behind `received_`, after those not yet consumed.
void RTMPSource::startRead() {
    auto self = shared_from_this();
    auto handler = [self](const boost::system::error_code& error, size_t bytes) {
        self->onRead(error ? error.value() : 0, bytes);
    };
    if (need_ > 0) {
        const size_t want = need_;
        receiveBuffer_.resize(received_ + want);
        need_ = 0;
        // async_read completes once all `want` bytes are here, which saves a wake-up for each
        // fragment. The other branch completes with whatever arrives first.
        boost::asio::async_read(network_->socket,
                                boost::asio::buffer(receiveBuffer_.data() + received_, want), handler);
    } else {
        receiveBuffer_.resize(received_ + kReadSize);
        network_->socket.async_read_some(boost::asio::buffer(receiveBuffer_.data() + received_, kReadSize),
                                         handler);
    }
}

void RTMPSource::onRead(int error, size_t bytes) {
    if (error != 0) {
        Log::error("protocol::cdn::RTMPSource(%d)::Stream session fail: %d", __LINE__, error);
        closeSocket();
        return;
    }
    received_ += bytes;
    rawSessionProc();
    // With nothing left over, the offsets go back to the start, so the buffer does not grow with
    // the stream. A leftover of 10 bytes out of 5000 stays where it is and the next read lands
    // behind it.
    if (consumed_ == received_) {
        consumed_ = 0;
        received_ = 0;
        receiveBuffer_.clear();
    } else if (consumed_ > kRecycleAfter) {
        Log::info("protocol::cdn::RTMPSource(%d)::recycle read buffer: assign %d bytes, consumed %d bytes",
                  __LINE__, static_cast<int>(received_), static_cast<int>(consumed_));
        // memmove because the two ranges can overlap.
        std::memmove(receiveBuffer_.data(), receiveBuffer_.data() + consumed_, received_ - consumed_);
        received_ -= consumed_;
        consumed_ = 0;
    }
    // Processing may have closed the socket. Reading then stops here, and the source can be
    // released once no other operation holds it.
    if (isConnected())
        startRead();
}

void RTMPSource::packetDecodeProc() {
    try {
        // A partly received header stays unconsumed and is offered again after the next read,
        // together with the new bytes.
        consumed_ += decoder_.decode(receiveBuffer_.data() + consumed_, received_ - consumed_);
        need_ = decoder_.need;
    } catch (const rtmp::RTMPCodecFail&) {
        Log::error("protocol::cdn::RTMPSource(%d)::Stream packet decoding fail, disconnect", __LINE__);
        closeSocket();
        // Clears an amount left from an earlier pass, as the failed decode delivered no new one.
        need_ = 0;
    }
}

// One write runs at a time, since overlapping async_write calls on a socket could mix their bytes.
// Others queue up in order. The handler holds the buffer, which has to live until the write is
// complete.
void RTMPSource::write(const rtmp::Buffer& buffer) {
    if (!writeIdle_) {
        sendQueue_.push_back(buffer);
        return;
    }
    writeIdle_ = false;
    auto self = shared_from_this();
    boost::asio::async_write(network_->socket, boost::asio::buffer(*buffer),
                             [self, buffer](const boost::system::error_code& error, size_t) {
                                 // Set before writeNext(), which calls write() again and would
                                 // otherwise put the buffer back in the queue. After an error the
                                 // queue is not continued from here.
                                 self->writeIdle_ = true;
                                 if (error) {
                                     Log::trace("protocol::cdn::RTMPSource(%d)::Write error: %d", __LINE__,
                                                error.value());
                                     return;
                                 }
                                 self->writeNext();
                             });
}

void RTMPSource::writeNext() {
    if (sendQueue_.empty())
        return;
    rtmp::Buffer next = sendQueue_.front();
    sendQueue_.pop_front();
    write(next);
}

void RTMPSource::sendMessage(uint32_t chunkStreamId, uint8_t typeId, uint32_t messageStreamId,
                             const std::vector<uint8_t>& payload) {
    rtmp::Buffer buffer =
        media_ != nullptr ? media_->assignPayLoadBuf() : std::make_shared<std::vector<uint8_t>>();
    rtmp::OutgoingMessage message;
    message.messageStreamId = messageStreamId;
    message.typeId = typeId;
    message.length = static_cast<uint32_t>(payload.size());
    message.payload = payload.data();
    try {
        // encode() copies the payload into the outgoing buffer, so the caller's bytes may go as
        // soon as this returns. If the message cannot be encoded, nothing is sent.
        rtmp::ChunkWriter(decoder_.chunkSize, chunkStreamId).encode(message, *buffer, 0);
    } catch (const rtmp::RTMPCodecFail&) {
        return;
    }
    write(buffer);
}

void RTMPSource::sendConnect() {
    ByteSink out;
    writeString(out, "connect");
    // Transaction number 1, the one the state machine waits for.
    writeNumber(out, 1);
    const std::string app = applicationOf(url_);
    const std::string tcUrl = tcUrlOf(rawUrl_);
    amf::amf0_string appValue(app.data(), static_cast<uint32_t>(app.size()));
    // The 16 is the length of the text and has to change with it.
    amf::amf0_string flashVer("WIN 11,5,502,135", 16);
    amf::amf_null swfUrl;
    amf::amf0_string tcUrlValue(tcUrl.data(), static_cast<uint32_t>(tcUrl.size()));
    amf::amf_bool fpad(false);
    amf::amf_number capabilities = amf::amf_number::of(15);
    amf::amf_number videoFunction = amf::amf_number::of(1);
    // 0 asks the server for AMF0, the encoding readAmf0Message() decodes; the AMF3 message types
    // are ignored in onMessage().
    amf::amf_number objectEncoding = amf::amf_number::of(0);
    amf::amf0_object_writer object(&out);
    object.begin()
        .key("app")
        .value(appValue)
        .key("flashVer")
        .value(flashVer)
        .key("swfUrl")
        .value(swfUrl)
        .key("tcUrl")
        .value(tcUrlValue)
        .key("fpad")
        .value(fpad)
        .key("capabilities")
        .value(capabilities)
        .key("videoFunction")
        .value(videoFunction)
        .key("objectEncoding")
        .value(objectEncoding)
        .end();
    sendMessage(kCommandChunkStream, 20, 0, out.bytes);
}

void RTMPSource::sendCreateStream() {
    ByteSink out;
    writeString(out, "createStream");
    // Transaction number 2 again has to match `transactionId_`. The null after it stands in the
    // place of the command object.
    writeNumber(out, 2);
    writeNull(out);
    sendMessage(kCommandChunkStream, 20, 0, out.bytes);
}

void RTMPSource::sendPlay() {
    std::string name = url_.path;
    // The stream name is the path after its last slash, so /live/cam gives cam, and the URL's
    // query follows it.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    name += url_.encodedQuery();
    ByteSink out;
    writeString(out, "play");
    writeNumber(out, 0);
    writeNull(out);
    writeString(out, name);
    // In the RTMP play command a start of -2 asks for the live stream of that name, or a recorded
    // one if there is none.
    writeNumber(out, -2);
    sendMessage(kStreamChunkStream, 20, static_cast<uint32_t>(streamId_), out.bytes);
}

void RTMPSource::pause(bool pause) {
    // 0 is the value before createStream has succeeded, when there is no stream to name in the
    // message.
    if (streamId_ == 0) {
        Log::info("protocol::cdn::RTMPSource(%d)::Pause is called without avaiable stream", __LINE__);
        return;
    }
    Log::info("protocol::cdn::RTMPSource(%d)::%s the stream", __LINE__, pause ? "Pause" : "Resume");
    ByteSink out;
    writeString(out, "pause");
    writeNumber(out, 0);
    writeNull(out);
    amf::amf_bool flag(pause);
    flag.amf0_write(&out);
    writeNumber(out, 0);
    sendMessage(kStreamChunkStream, 20, static_cast<uint32_t>(streamId_), out.bytes);
}

void RTMPSource::sendUserControl(uint16_t event, const std::vector<uint8_t>& data) {
    // A user control message is the event number in two bytes, high byte first, followed by its
    // data. It goes out as type 4 on message stream 0.
    std::vector<uint8_t> payload = {static_cast<uint8_t>(event >> 8), static_cast<uint8_t>(event)};
    payload.insert(payload.end(), data.begin(), data.end());
    sendMessage(kControlChunkStream, 4, 0, payload);
}

void RTMPSource::sendSubStreamMask() {
    const uint32_t mask = subStreamMask_;
    sendUserControl(71, {static_cast<uint8_t>(mask >> 24), static_cast<uint8_t>(mask >> 16),
                         static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask)});
}

void RTMPSource::setSubStreamMask(uint32_t index, bool pause) {
    // The mask has 16 bits, so a higher index has no bit to change.
    if (index >= 16)
        return;
    const uint16_t bit = static_cast<uint16_t>(1u << index);
    // A set bit means that the substream is wanted: pausing index 1 turns 0111 into 0101. An
    // unchanged mask is not sent again.
    const uint16_t mask =
        pause ? static_cast<uint16_t>(subStreamMask_ & ~bit) : static_cast<uint16_t>(subStreamMask_ | bit);
    if (mask == subStreamMask_)
        return;
    subStreamMask_ = mask;
    Log::info("protocol::cdn::RTMPSource(%d)::Substream mask is updated to : 0x%X", __LINE__, subStreamMask_);
    sendSubStreamMask();
}

rtmp::Buffer RTMPSource::assignBuffer() {
    // The decoder appends to the buffer at once, so it must get one even when no media object is
    // set.
    return media_ != nullptr ? media_->assignPayLoadBuf() : std::make_shared<std::vector<uint8_t>>();
}

void RTMPSource::onNewChunkStream(uint32_t chunkStreamId) {
    Log::info("protocol::cdn::RTMPSource(%d)::Init new chunk stream id: %d", __LINE__,
              static_cast<int>(chunkStreamId));
}

void RTMPSource::onInterruptedMessage(uint32_t assembled, uint32_t remaining) {
    Log::warning("RTMP_IMPL(%d)::Begin a new packet has %d bytes with still %d bytes left!", __LINE__,
                 static_cast<int>(assembled), static_cast<int>(remaining));
}

void RTMPSource::onWrongSize(uint32_t expected, uint32_t have) {
    Log::error("protocol::cdn::RTMPSource(%d)::WRONG buffer size! expect %d but have %d", __LINE__,
               static_cast<int>(expected), static_cast<int>(have));
}

// Runs inside the decoder's loop. The payload lies in the stream's assembly buffer, which is
// replaced after the return, so a pointer to it must not be kept.
bool RTMPSource::onMessage(rtmp::ChunkStream& stream) {
    const uint8_t* payload = stream.payload;
    const uint32_t length = stream.length;
    switch (stream.typeId) {
        case 1:
            // The new size applies from the next chunk, even within the bytes already received. If
            // it is refused, the following chunk borders are unknown and the connection has to
            // end.
            if (length < 4 || !decoder_.setChunkSize(bigEndian32(payload))) {
                Log::error("protocol::cdn::RTMPSource(%d)::Stream packet decoding fail, disconnect",
                           __LINE__);
                closeSocket();
            }
            break;
        case 2:
            if (length >= 4)
                decoder_.abort(bigEndian32(payload));
            break;
        case 3:
            Log::trace("protocol::cdn::RTMPSource(%d)::Receive acknowledgement", __LINE__);
            break;
        case 4:
            onUserControl(payload, length);
            break;
        case 5:
            Log::trace("protocol::cdn::RTMPSource(%d)::Receive window ack", __LINE__);
            break;
        case 6:
            Log::trace("protocol::cdn::RTMPSource(%d)::Receive set peer bandwidth ack", __LINE__);
            break;
        case 8:
        case 9: {
            int32_t subStream = -1;
            const uint32_t id = stream.chunkStreamId;
            // In substream mode the chunk stream id tells the substream: with a first id of 10, id
            // 12 is substream 2. Media on other ids keeps -1, for none.
            if (subStreamMode_ && id >= subStreamFirstId_ && id <= subStreamLastId_)
                subStream = static_cast<int32_t>(id - subStreamFirstId_);
            onMediaMessage(stream, subStream);
            break;
        }
        case 15:
            Log::info("protocol::cdn::RTMPSource(%d)::Ignore AMF3 data message", __LINE__);
            break;
        case 16:
            Log::info("protocol::cdn::RTMPSource(%d)::Ignore AMF3 shared object", __LINE__);
            break;
        case 17:
            Log::info("protocol::cdn::RTMPSource(%d)::Ignore AMF3 invoking message", __LINE__);
            break;
        case 18:
            onDataMessage(payload, length);
            break;
        case 19:
            Log::info("protocol::cdn::RTMPSource(%d)::Ignore AMF0 shared object", __LINE__);
            break;
        case 20:
            onCommandMessage(payload, length);
            break;
        case 22:
            Log::warning("protocol::cdn::RTMPSource(%d)::Ignore Flash Video message", __LINE__);
            break;
        default:
            Log::trace("protocol::cdn::RTMPSource(%d)::Ignore unknown message type: %d", __LINE__,
                       static_cast<int>(stream.typeId));
            break;
    }
    // False after a case closed the socket, which keeps the decoder from delivering messages that
    // follow in the same data.
    return isConnected();
}

void RTMPSource::onUserControl(const uint8_t* payload, uint32_t length) {
    if (length <= 1) {
        Log::error("protocol::cdn::RTMPSource(%d)::Wrong user control packet", __LINE__);
        return;
    }
    const uint16_t event = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    // The needed length includes the two bytes of the event number, so 6 stands for four bytes of
    // data.
    auto tooSmall = [&](uint32_t needed) {
        if (length >= needed)
            return false;
        Log::error(
            "protocol::cdn::RTMPSource(%d)::User control packet %d has too small size and could not be "
            "recognized",
            __LINE__, static_cast<int>(event));
        return true;
    };
    switch (event) {
        case 0:
        case 1:
        case 2:
        case 4: {
            if (tooSmall(6))
                return;
            // Indexed by the event number; the empty entry fills the place of 3, which has no case
            // here.
            static const char* const kWhat[] = {"started", "ended", "dry", "", "recorded"};
            Log::info("protocol::cdn::RTMPSource(%d)::Stream %d is %s", __LINE__,
                      static_cast<int>(bigEndian32(payload + 2)), kWhat[event]);
            return;
        }
        case 6:
            if (tooSmall(6))
                return;
            // A ping request is answered by sending its four data bytes back unchanged as event 7.
            sendUserControl(7, std::vector<uint8_t>(payload + 2, payload + 6));
            return;
        case 7:
        case 26:
        case 31:
        case 32:
            return;
        case 70: {
            if (tooSmall(6))
                return;
            uint16_t low = static_cast<uint16_t>(payload[2] << 8 | payload[3]);
            uint16_t high = static_cast<uint16_t>(payload[4] << 8 | payload[5]);
            Log::info("protocol::cdn::RTMPSource(%d)::Chunk stream ID specified for substream: %d - %d",
                      __LINE__, low, high);
            if (low > high)
                std::swap(low, high);
            // Accepts ids up to 63 and at most 32 substreams. A range outside that changes neither
            // the mode nor the stored ids, so the count below is the one of an earlier range, or
            // 0.
            if (high <= 63 && high - low <= 31) {
                subStreamMode_ = true;
                subStreamFirstId_ = low;
                subStreamLastId_ = high;
            }
            const int32_t count = subStreamMode_ ? subStreamLastId_ - subStreamFirstId_ + 1 : 0;
            if (media_ != nullptr && media_->supportSubStream(count, nullptr)) {
                media_->setSubStreamCnt(count, nullptr);
                // One bit per substream, all wanted at first: ids 10 to 13 make a count of 4 and a
                // mask of 0xF. The shift is done in 64 bits because the count can reach 32; the
                // cast keeps the low 16.
                subStreamMask_ = static_cast<uint16_t>((uint64_t(1) << count) - 1);
                sendSubStreamMask();
            } else {
                // The media object does not take this many substreams, so audio and video are
                // passed on without a substream number.
                subStreamMode_ = false;
            }
            return;
        }
        case 72:
            if (tooSmall(6))
                return;
            // The four bytes are a signed number: 0xFFFFFFF6 is -10 and, being subtracted, makes
            // later media timestamps 10 ms larger.
            timestampDelta_ = static_cast<int32_t>(bigEndian32(payload + 2));
            Log::info("protocol::cdn::RTMPSource(%d)::Get original stream timestamp delta: %d", __LINE__,
                      timestampDelta_);
            return;
        default:
            Log::info("protocol::cdn::RTMPSource(%d)::Unknown event type %d", __LINE__,
                      static_cast<int>(event));
            return;
    }
}

void RTMPSource::onMediaMessage(rtmp::ChunkStream& stream, int32_t subStream) {
    if (stream.length == 0 || media_ == nullptr)
        return;
    const int channel = stream.typeId == 8 ? 1 : 0;
    // Uses the 64-bit timeline, so timestamps do not jump back when the 32-bit clock wraps. The
    // result can be negative if the delta is larger.
    const int64_t timestamp = stream.timeline - timestampDelta_;
    // Media that wants the buffer shares ownership and may keep it, since the decoder goes on with
    // a new one. Otherwise the pointer is good just for the duration of the call.
    if (media_->wantsPayloadBuffer())
        media_->pushPayload(stream.buffer, channel, timestamp, subStream);
    else
        media_->pushPayload(stream.payload, stream.length, channel, timestamp, subStream);
}

void RTMPSource::onDataMessage(const uint8_t* payload, uint32_t length) {
    readAmf0Message(payload, length, [this](const std::string& name, amf::amf_reader& reader) {
        if (name == "onMetaData") {
            // `cur` stands behind the message name, so the metadata itself is passed on still
            // encoded.
            if (media_ != nullptr)
                media_->updateMeta(reader.cur, static_cast<size_t>(reader.end - reader.cur));
        } else {
            Log::info("protocol::cdn::RTMPSource(%d)::Send method: %s", __LINE__, name.c_str());
        }
    });
}

void RTMPSource::onCommandMessage(const uint8_t* payload, uint32_t length) {
    readAmf0Message(payload, length, [this](const std::string& name, amf::amf_reader& reader) {
        amf::amf_number transaction;
        // The number comes before the arguments and is read first, so that the handler finds the
        // reader at the first argument.
        reader.read(transaction);
        if (name != "_result" && name != "_error") {
            Log::info("protocol::cdn::RTMPSource(%d)::Get invoke %s", __LINE__, name.c_str());
            return;
        }
        const double id = transaction.as_double();
        if (resultHandler_ && id == static_cast<double>(transactionId_)) {
            // Set before the handler runs: if the answer does not decode, the handler throws,
            // readAmf0Message() catches it and the failure value stays for the state machine.
            result_ = -1;
            result_ = resultHandler_(name, reader);
        } else {
            // Converting a non-finite or too large double to an integer is undefined, so such an
            // id is logged as -1. The limit 9e18 lies just below the largest 64-bit value.
            Log::error("protocol::cdn::RTMPSource(%d)::Get unready callback: %lld", __LINE__,
                       std::isfinite(id) && std::fabs(id) < 9e18 ? static_cast<long long>(id) : -1LL);
        }
    });
}

std::string RTMPSource::readMessageName(amf::amf_reader& reader) {
    amf::amf0_string value;
    reader.read(value);
    return std::string(value.view());
}

std::string RTMPSource::readConnectCode(amf::amf_reader& reader) {
    amf::amf_serialize_runtime runtime;
    amf::amf_object command(&runtime, false);
    // The answer holds two objects, the server's properties and then the information object with
    // the status code. The first is read just to get past it.
    reader.read(command);
    amf::amf_object information(&runtime, false);
    reader.read(information);
    // Stays as it is when the information object has no code.
    std::string code = "No value";
    information.get_string("code", code);
    return code;
}

int32_t RTMPSource::readCreatedStreamId(amf::amf_reader& reader) {
    amf::amf_serialize_runtime runtime;
    amf::amf_object object(&runtime, false);
    // The place before the id may hold an object or null. If no object is found there, a null is
    // required, and anything else throws.
    reader.try_read(object);
    if (!object.valid()) {
        amf::amf_null null;
        reader.read(null);
    }
    amf::amf_number number;
    reader.read(number);
    // The id names the stream in every later message; only a whole number the field can hold is taken.
    const double id = number.as_double();
    // Written as a negated range so that NaN fails too. 1.5 and 2147483648 also give 0, which the
    // caller takes as failure.
    if (!(id >= 1 && id <= 2147483647.0) || std::floor(id) != id)
        return 0;
    return static_cast<int32_t>(id);
}

int RTMPSource::onConnectResult(const std::string& name, amf::amf_reader& reader) {
    // Read before the name is looked at, so that the server's code is logged for a refusal as
    // well. Success depends on the name alone.
    const std::string code = readConnectCode(reader);
    Log::info("protocol::cdn::RTMPSource(%d)::RTMP connect finished: %s", __LINE__, code.c_str());
    if (name == "_result")
        return 1;
    Log::error("protocol::cdn::RTMPSource(%d)::RTMP connect fail", __LINE__);
    return -1;
}

int RTMPSource::onCreateStreamResult(const std::string& name, amf::amf_reader& reader) {
    auto fail = [this] {
        Log::error("protocol::cdn::RTMPSource(%d)::RTMP creastream fail", __LINE__);
        // Closing here makes onMessage() return false, so no further message is delivered. The
        // state machine then sees the negative result and goes to Finished.
        closeSocket();
        return -1;
    };
    if (name != "_result")
        return fail();
    const int32_t id = readCreatedStreamId(reader);
    if (id == 0)
        return fail();
    streamId_ = id;
    Log::info("protocol::cdn::RTMPSource(%d)::RTMP create stream: %lld", __LINE__,
              static_cast<long long>(streamId_));
    return 1;
}

}  // namespace protocol::cdn
