#include "engine/channels/rtlstream/RTPSession.h"

#include <sys/socket.h>

#include <cstring>
#include <ctime>
#include <random>

#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"

namespace core::entrance::rtl {

namespace {

using boost::asio::ip::udp;
using core::common::Log;

// Seconds from 1900-01-01 to 1970-01-01, both UTC.
constexpr uint32_t kNtpEpochOffset = 2208988800u;

uint32_t rtpRandomNumber() {
    static std::mt19937 generator{std::random_device{}()};
    return generator();
}

void rtpPut16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void rtpPut32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

}  // namespace

RTPPortResourcePool::RTPPortResourcePool() : table_(kEndPort - kLowestPort, 0) {}

bool RTPPortResourcePool::isFree(uint16_t port) const {
    return port >= kLowestPort && port < kEndPort && table_[port - kLowestPort] == 0;
}

void RTPPortResourcePool::take(uint16_t port) {
    if (port >= kLowestPort && port < kEndPort)
        table_[port - kLowestPort] = 1;
}

void RTPPortResourcePool::releasePorts(uint16_t first, uint16_t second) {
    for (uint16_t port : {first, second}) {
        if (port >= kLowestPort && port < kEndPort)
            table_[port - kLowestPort] = 0;
    }
}

RTPSession::RTPSession(boost::asio::io_context& ioService) : rtpSocket_(ioService), rtcpSocket_(ioService) {}

RTPSession::~RTPSession() {
    releasePorts();
    boost::system::error_code ignored;
    rtcpSocket_.close(ignored);
    rtpSocket_.close(ignored);
}

bool RTPSession::openSocket(udp::socket& socket, const char* family) {
    boost::system::error_code error;
    socket.open(local_.is_v4() ? udp::v4() : udp::v6(), error);
    if (error) {
        Log::error("core::entrance::RTPSession(%d)::RTP %s socket init failed: %d %s", __LINE__, family,
                   error.value(), error.message().c_str());
        return false;
    }
    return true;
}

bool RTPSession::bindPort(udp::socket& socket, uint16_t port) {
    boost::system::error_code error;
    // No reuse of any kind: on UDP address reuse as much as port reuse lets another socket, of this
    // engine or of another process, bind the same pair, and the system then hands the session's RTCP
    // reports to that socket, so the session expires while its player still reports.
    boost::asio::socket_base::send_buffer_size size;
    socket.get_option(size, error);
    if (error || size.value() <= 65534) {
        Log::info(
            "core::entrance::RTPSession(%d)::Default send buffer size is %d bytes, enlarge it to 65535 bytes",
            __LINE__, error ? 0 : size.value());
        socket.set_option(boost::asio::socket_base::send_buffer_size(65535), error);
        if (error)
            Log::info("core::entrance::RTPSession(%d)::Try enlarge socket write buffer size fail: %s",
                      __LINE__, error.message().c_str());
    }
    socket.bind(udp::endpoint(local_, port), error);
    if (error) {
        Log::error("core::entrance::RTPSession(%d)::Could not bind socket to %s:%d: %d %s", __LINE__,
                   local_.to_string().c_str(), port, error.value(), error.message().c_str());
        return false;
    }
    return true;
}

bool RTPSession::takePortPair() {
    RTPPortResourcePool* pool = RTPPortResourcePool::createInstance();
    uint16_t start = pool->cursor;
    if (pool->cursor % 2 != 0)
        pool->cursor = static_cast<uint16_t>(pool->cursor + 1);
    auto walk = [&](uint32_t from, uint32_t limit) {
        for (uint32_t port = from; port < limit && port + 1 < RTPPortResourcePool::kEndPort; port += 2) {
            pool->cursor = static_cast<uint16_t>(port);
            if (!pool->isFree(static_cast<uint16_t>(port)) || !pool->isFree(static_cast<uint16_t>(port + 1)))
                continue;
            if (bindPort(rtpSocket_, static_cast<uint16_t>(port))) {
                Log::info("core::entrance::rtl::RTPPortResourcePool(%d)::Assign RTP port in %d", __LINE__,
                          static_cast<int>(port));
                if (bindPort(rtcpSocket_, static_cast<uint16_t>(port + 1))) {
                    pool->take(static_cast<uint16_t>(port));
                    pool->take(static_cast<uint16_t>(port + 1));
                    rtpLocalPort_ = static_cast<uint16_t>(port);
                    rtcpLocalPort_ = static_cast<uint16_t>(port + 1);
                    Log::info("core::entrance::rtl::RTPPortResourcePool(%d)::Assign paired RTCP port in %d",
                              __LINE__, static_cast<int>(port + 1));
                    return true;
                }
                // The RTP socket is bound already: a fresh one tries the next pair.
                boost::system::error_code ignored;
                rtpSocket_.close(ignored);
                if (!openSocket(rtpSocket_, local_.is_v4() ? "ipv4" : "ipv6"))
                    return false;
            }
            pool->cursor = static_cast<uint16_t>(port + 2);
        }
        return false;
    };
    if (walk(pool->cursor, RTPPortResourcePool::kEndPort))
        return true;
    pool->cursor = RTPPortResourcePool::kLowestPort;
    return walk(RTPPortResourcePool::kLowestPort, start);
}

bool RTPSession::init(const std::string& channelId, const boost::asio::ip::address& peer) {
    channelId_ = channelId;
    peer_ = peer;
    lastActivity_ = core::common::getCurrentTime();
    const char* family = peer.is_v4() ? "ipv4" : "ipv6";
    if (peer.is_v4()) {
        local_ = peer.to_v4().to_bytes()[0] == 127
                     ? boost::asio::ip::address(boost::asio::ip::address_v4::loopback())
                     : boost::asio::ip::address(boost::asio::ip::address_v4::any());
    } else {
        local_ = peer.to_v6().is_loopback()
                     ? boost::asio::ip::address(boost::asio::ip::address_v6::loopback())
                     : boost::asio::ip::address(boost::asio::ip::address_v6::any());
    }
    if (openSocket(rtpSocket_, family) && openSocket(rtcpSocket_, family) && takePortPair())
        return true;
    boost::system::error_code ignored;
    rtcpSocket_.close(ignored);
    rtpSocket_.close(ignored);
    return false;
}

void RTPSession::setTrackCount(size_t count) {
    if (!rtpSocket_.is_open() && rtcpSocket_.is_open())
        Log::operationFailed("setTrackCount", __LINE__);
    streams_.assign(count, RTPStream());
    for (auto& stream : streams_) {
        stream.rtpDestination = udp::endpoint(peer_, 0);
        stream.rtcpDestination = udp::endpoint(peer_, 0);
    }
    initialised_ = true;
}

void RTPSession::setup(int index, uint16_t rtpPort, uint16_t rtcpPort, const std::string& url) {
    if (index < 0 || static_cast<size_t>(index) >= streams_.size()) {
        Log::operationFailed("setup", __LINE__);
        return;
    }
    RTPStream& stream = streams_[static_cast<size_t>(index)];
    stream.rtpDestination.port(rtpPort);
    stream.rtcpDestination.port(rtcpPort);
    stream.url = url;
    stream.sequence = rtpRandomNumber() % 4096;
    stream.ssrc = rtpRandomNumber();
    lastActivity_ = core::common::getCurrentTime();
}

void RTPSession::play(int index) {
    bool outside = index >= 0 && static_cast<size_t>(index) >= streams_.size();
    if (!initialised_ || outside) {
        Log::operationFailed("play", __LINE__);
        return;
    }
    int64_t now = core::common::getCurrentTime();
    if (index < 0) {
        for (auto& stream : streams_) {
            if (!stream.url.empty()) {
                stream.playing = true;
                stream.lastReport = now;
            }
        }
    } else {
        RTPStream& stream = streams_[static_cast<size_t>(index)];
        if (stream.url.empty()) {
            Log::error("core::entrance::RTPSession(%d)::Try to play channel %d which is not setuped yet",
                       __LINE__, index);
            return;
        }
        stream.playing = true;
        stream.lastReport = now;
    }
    if (!receiving_) {
        rtpBuffer_.assign(2048, 0);
        rtcpBuffer_.assign(2048, 0);
        startReceive(false);
        startReceive(true);
        receiving_ = true;
    }
    lastActivity_ = now;
}

void RTPSession::stop() {
    for (auto& stream : streams_)
        stream.playing = false;
    boost::system::error_code rtcpError;
    boost::system::error_code rtpError;
    if (rtcpSocket_.is_open())
        rtcpSocket_.cancel(rtcpError);
    if (rtpSocket_.is_open())
        rtpSocket_.cancel(rtpError);
    if (!rtcpError && !rtpError)
        receiving_ = false;
}

void RTPSession::releasePorts() {
    if (auto* pool = RTPPortResourcePool::getInstance())
        pool->releasePorts(rtpLocalPort_, rtcpLocalPort_);
    rtpLocalPort_ = 0;
    rtcpLocalPort_ = 0;
}

void RTPSession::close() {
    stop();
    for (auto& stream : streams_) {
        stream.url.clear();
        stream.playing = false;
    }
    releasePorts();
    boost::system::error_code ignored;
    rtcpSocket_.close(ignored);
    rtpSocket_.close(ignored);
}

bool RTPSession::isExpired() const {
    int64_t now = core::common::getCurrentTime();
    for (const auto& stream : streams_) {
        if (stream.playing && now - stream.lastReport <= kExpireTime)
            return false;
    }
    return now - lastActivity_ > kExpireTime;
}

std::string RTPSession::rtpInfo(int index) const {
    std::string text;
    for (size_t i = 0; i < streams_.size(); ++i) {
        const RTPStream& stream = streams_[i];
        if (stream.url.empty() || (index != -1 && static_cast<size_t>(index) != i))
            continue;
        if (!text.empty())
            text += ",";
        text += "url=" + stream.url + ";seq=" + std::to_string(static_cast<int>(stream.sequence)) +
                ";rtptime=" + std::to_string(static_cast<int>(stream.rtpTime));
    }
    return text;
}

uint16_t RTPSession::rtpPort() const {
    if (!rtpSocket_.is_open())
        return 0;
    boost::system::error_code error;
    auto endpoint = rtpSocket_.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void RTPSession::startReceive(bool rtcp) {
    udp::socket& socket = rtcp ? rtcpSocket_ : rtpSocket_;
    std::vector<uint8_t>& buffer = rtcp ? rtcpBuffer_ : rtpBuffer_;
    udp::endpoint& sender = rtcp ? rtcpSender_ : rtpSender_;
    auto self = shared_from_this();
    socket.async_receive_from(boost::asio::buffer(buffer), sender,
                              [self, rtcp](const boost::system::error_code& error, size_t length) {
                                  self->onReceive(rtcp, error, length);
                              });
}

void RTPSession::onReceive(bool rtcp, const boost::system::error_code& error, size_t length) {
    if (error || !initialised_)
        return;
    if (rtcp) {
        // Reports count only from the player that set the session up: its address and its RTCP port.
        RTPStream* match = nullptr;
        for (auto& stream : streams_) {
            if (rtcpSender_.address() == peer_ && stream.rtcpDestination.port() == rtcpSender_.port()) {
                match = &stream;
                break;
            }
        }
        if (match == nullptr)
            Log::trace("core::entrance::RTPSession(%d)::Unrecognized port %d ", __LINE__, rtcpSender_.port());
        else
            onRTCP(rtcpBuffer_.data(), length, *match);
    }
    startReceive(rtcp);
}

void RTPSession::onRTCP(const uint8_t* data, size_t length, RTPStream& stream) {
    size_t offset = 0;
    while (length - offset >= 4) {
        const uint8_t* packet = data + offset;
        if ((packet[0] >> 6) != 2) {
            Log::trace("core::entrance::RTPSession(%d)::Wrong RTCP version ", __LINE__);
            return;
        }
        size_t size = (static_cast<size_t>((packet[2] << 8) | packet[3]) + 1) * 4;
        if (size > length - offset) {
            Log::trace("core::entrance::RTPSession(%d)::Invalid RTCP size, expected %d but only %d ",
                       __LINE__, static_cast<int>(size), static_cast<int>(length - offset));
            return;
        }
        if (stream.playing) {
            if (packet[1] == 200 || packet[1] == 201) {
                stream.lastReport = core::common::getCurrentTime();
            } else if (packet[1] == 203) {
                Log::trace("core::entrance::RTPSession(%d)::SSRC %d (payload %d) is overed", __LINE__,
                           static_cast<int>(stream.ssrc), stream.payloadType);
                stream.url.clear();
                stream.playing = false;
            }
        }
        offset += size;
    }
}

void RTPSession::reportTime(uint32_t& seconds, uint32_t& fraction) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    seconds = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) + kNtpEpochOffset);
    fraction = static_cast<uint32_t>((now.tv_nsec / 1000) * 4294);
}

size_t RTPSession::writeRtpHeader(RTPStream& stream, uint32_t timestamp, uint8_t* buffer) const {
    buffer[0] = 0x80;
    buffer[1] = stream.payloadType;
    rtpPut16(buffer + 2, stream.sequence & 0xFFFF);
    rtpPut32(buffer + 4, timestamp);
    rtpPut32(buffer + 8, stream.ssrc);
    return headerSize;
}

void RTPSession::countPacket(RTPStream& stream, size_t payloadBytes) {
    stream.sequence += 1;
    stream.packetCount += 1;
    stream.octetCount += static_cast<uint32_t>(payloadBytes);
}

size_t RTPSession::writeSdes(const RTPStream& stream, uint8_t* buffer) const {
    std::memset(buffer, 0, sdesSize);
    buffer[0] = 0x81;
    buffer[1] = 202;
    rtpPut16(buffer + 2, 12);
    rtpPut32(buffer + 4, stream.ssrc);
    buffer[8] = 1;
    buffer[9] = 23;
    std::memcpy(buffer + 10, "VRN_rtlmodule@127.0.0.1", 23);
    buffer[33] = 2;
    buffer[34] = 13;
    std::memcpy(buffer + 35, "VRN_rtlmodule", 13);
    return sdesSize;
}

size_t RTPSession::writeSenderReport(const RTPStream& stream, uint32_t timestamp, uint8_t* buffer) {
    uint32_t seconds = 0;
    uint32_t fraction = 0;
    reportTime(seconds, fraction);
    buffer[0] = 0x80;
    buffer[1] = 200;
    rtpPut16(buffer + 2, 6);
    rtpPut32(buffer + 4, stream.ssrc);
    rtpPut32(buffer + 8, seconds);
    rtpPut32(buffer + 12, fraction);
    rtpPut32(buffer + 16, timestamp);
    rtpPut32(buffer + 20, stream.packetCount);
    rtpPut32(buffer + 24, stream.octetCount);
    return senderReportSize;
}

}  // namespace core::entrance::rtl
