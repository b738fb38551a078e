#pragma once
// Progressive HTTP outputs of a real-time stream: one endless chunked answer per player, MPEG-TS or
// FLV. Each flush of the stream buffer becomes one chunk. An output is made with new; once attached it
// owns itself and is deleted, on the connection's service, after a flush finds its client gone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <streambuf>
#include <vector>

#include "engine/channels/rtlstream/TSfromRTMPBase.h"
#include "engine/front/media/lib/ByteSink.h"
#include "engine/front/media/lib/flv/Writer.h"
#include "engine/protocols/base/Media.h"

namespace core::tarnel {
class HttpConnection;
}

namespace logic::rtlstream {

class HttpPDOut : public std::streambuf, public core::media::lib::ByteSink {
  public:
    static constexpr size_t kDefaultBufferSize = 10240;

    HttpPDOut();
    // Runs the close callback.
    ~HttpPDOut() override;
    HttpPDOut(const HttpPDOut&) = delete;
    HttpPDOut& operator=(const HttpPDOut&) = delete;

    // Starts writing to the connection, which is closed after this answer; `onClose` runs when the
    // output is deleted.
    void attach(std::function<void()> onClose, std::shared_ptr<core::tarnel::HttpConnection> connection);

    // Ends the answer while the player still listens, as when its stream ends: what is buffered and the
    // last chunk go out, the connection closes once they are written, and the output deletes itself as
    // after a disconnect.
    void finish();

    bool headerSent() const { return headerSent_; }
    bool disconnected() const { return disconnected_; }

    // The writers' sink.
    void write(const void* data, size_t size) override;
    void flush() override;

  protected:
    int sync() override;
    int_type overflow(int_type c) override;

    // Before `attach`, for an output whose writer fills larger units.
    void reserveBuffer(size_t size) { buffer_.resize(size); }

  private:
    // Refuses every further write and deletes the output once the current call has returned.
    int disconnect();

    std::function<void()> onClose_;
    std::shared_ptr<core::tarnel::HttpConnection> connection_;
    bool headerSent_ = false;
    bool disconnected_ = false;
    std::vector<char> buffer_;
};

class TSHttpOut : public TSfromRTMPBase, public HttpPDOut {
  public:
    // 100 TS packets.
    static constexpr size_t kBufferSize = 18800;

    TSHttpOut();
    ~TSHttpOut() override;
};

class FLVHttpOut : public HttpPDOut, public logic::base::Media {
  public:
    FLVHttpOut();
    ~FLVHttpOut() override;

    using logic::base::Media::updateMeta;
    void updateMeta(const uint8_t* bytes, size_t length) override;
    using logic::base::Media::pushPayload;
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override;

  private:
    core::media::lib::flv::Writer writer_;
};

}  // namespace logic::rtlstream
