#include "engine/channels/rtlstream/HttpOut.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <string>
#include <utility>

#include "engine/front/common/Log.h"
#include "engine/transport/http/HttpConnection.h"

namespace logic::rtlstream {

HttpPDOut::HttpPDOut() = default;

HttpPDOut::~HttpPDOut() {
    if (onClose_) {
        auto onClose = std::move(onClose_);
        onClose_ = nullptr;
        onClose();
    }
}

void HttpPDOut::attach(std::function<void()> onClose,
                       std::shared_ptr<core::tarnel::HttpConnection> connection) {
    onClose_ = std::move(onClose);
    connection_ = std::move(connection);
    if (connection_)
        connection_->setKeepAlive(false, 0);
    headerSent_ = false;
    disconnected_ = false;
    if (buffer_.empty())
        buffer_.resize(kDefaultBufferSize);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void HttpPDOut::write(const void* data, size_t size) {
    if (size > 0)
        sputn(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void HttpPDOut::flush() {
    pubsync();
}

int HttpPDOut::sync() {
    if (disconnected_ || !connection_)
        return -1;
    if (connection_->closed || !connection_->isOpen())
        return disconnect();
    if (pptr() == pbase())
        return 0;
    // A player that stopped reading would have the stream pile up here without end: past the
    // server's bound of waiting output it is cut, as a player gone.
    const size_t waiting = connection_->queuedOutput();
    if (waiting > core::tarnel::HttpConnection::kMaxQueuedOutput) {
        core::common::Log::info(
            "logic::rtlstream::HttpPDOut(%d)::Player(%s) reads no more, %d byte(s) waiting, cut", __LINE__,
            connection_->client.c_str(), static_cast<int>(waiting));
        connection_->close();
        return disconnect();
    }
    std::string chunk(pbase(), pptr());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    bool sent;
    if (headerSent_) {
        sent = connection_->sendChunkData(chunk);
    } else {
        sent = connection_->sendChunkResponse(200, "OK", "application/octet-stream", chunk,
                                              {{"Pragma", "no-cache"}});
        core::common::Log::info("logic::rtlstream::HttpPDOut(%d)::Start response to http request", __LINE__);
        headerSent_ = true;
    }
    // A connection that takes no more of this answer is as good as gone.
    if (!sent)
        return disconnect();
    return 0;
}

void HttpPDOut::finish() {
    if (disconnected_ || !connection_ || sync() == -1)
        return;
    if (headerSent_)
        connection_->sendChunkData(std::string());
    else
        connection_->sendChunkResponse(200, "OK", "application/octet-stream", std::string(),
                                       {{"Pragma", "no-cache"}});
    disconnect();
}

int HttpPDOut::disconnect() {
    disconnected_ = true;
    core::common::Log::info("logic::rtlstream::HttpPDOut(%d)::Http disconnect ...", __LINE__);
    // The output is still inside a writer's call here, and perhaps inside the fan-out's loop.
    boost::asio::post(*connection_->ioService, [this] {
        core::common::Log::info("logic::rtlstream::HttpPDOut(%d)::Deleteing HttpPDOut ...", __LINE__);
        delete this;
    });
    return -1;
}

HttpPDOut::int_type HttpPDOut::overflow(int_type c) {
    if (sync() == -1)
        return traits_type::eof();
    if (pptr() == epptr())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return 0;
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

TSHttpOut::TSHttpOut() {
    reserveBuffer(kBufferSize);
    setSink(*this);
}

TSHttpOut::~TSHttpOut() = default;

FLVHttpOut::FLVHttpOut() : writer_(*this) {}

FLVHttpOut::~FLVHttpOut() = default;

void FLVHttpOut::updateMeta(const uint8_t* bytes, size_t length) {
    writer_.writeHeader(true, true);
    writer_.writeScriptTag(0, bytes, length);
}

void FLVHttpOut::pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                             int32_t subStream) {
    logic::base::Media::pushPayload(bytes, length, channelIndex, timestamp, subStream);
    // A tag body starts with at least its one-byte header; an empty one would be no tag at all.
    if (channelIndex < 0 || channelIndex >= getChannelCount() || bytes == nullptr || length == 0)
        return;
    const uint32_t type = getChannelType(channelIndex);
    const uint32_t t = static_cast<uint32_t>(timestamp);
    if (type < 64)
        writer_.writeVideoTag(t, bytes, length);
    else if (type < 128)
        writer_.writeAudioTag(t, bytes, length);
}

}  // namespace logic::rtlstream
