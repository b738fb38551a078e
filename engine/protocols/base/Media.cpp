#include "engine/protocols/base/Media.h"

#include <algorithm>
#include <list>
#include <mutex>

#include "engine/front/common/Log.h"

namespace logic::base {

namespace {

// Free payload vectors kept for reuse: a vector keeps its capacity, so once the pool has warmed
// up taking and releasing a buffer allocates nothing. The locked pool serves media whose buffers
// may be released on another thread.
class PayloadPool : public std::enable_shared_from_this<PayloadPool> {
  public:
    explicit PayloadPool(bool locked) : locked_(locked) {}
    ~PayloadPool() {
        for (auto* vector : free_)
            delete vector;
    }

    PayloadBuffer take() {
        std::vector<uint8_t>* vector = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
            if (locked_)
                lock.lock();
            if (!free_.empty()) {
                vector = free_.back();
                free_.pop_back();
            }
        }
        if (vector == nullptr)
            vector = new std::vector<uint8_t>();
        // The buffer holds its pool, so the pool outlives every buffer it handed out.
        return PayloadBuffer(vector, [pool = shared_from_this()](std::vector<uint8_t>* released) {
            pool->giveBack(released);
        });
    }

  private:
    void giveBack(std::vector<uint8_t>* vector) {
        vector->clear();
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        if (locked_)
            lock.lock();
        free_.push_front(vector);
    }

    const bool locked_;
    std::mutex mutex_;
    std::list<std::vector<uint8_t>*> free_;
};

PayloadPool& pool(bool locked) {
    static auto plain = std::make_shared<PayloadPool>(false);
    static auto shared = std::make_shared<PayloadPool>(true);
    return locked ? *shared : *plain;
}

}  // namespace

const char* Media::kindOf(uint32_t code) {
    if (code < 64)
        return "video";
    if (code < 128)
        return "audio";
    if (code < 192)
        return "control";
    if (code < 256)
        return "other";
    return "unknown";
}

bool Media::supportSubStream(int32_t, const SubStreamDetails*) {
    return false;
}

uint32_t Media::getChannelType(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= channels_.size())
        return 0;
    return channels_[static_cast<size_t>(index)];
}

void Media::setChannels(int count, const uint32_t* codes) {
    channels_.assign(codes, codes + std::max(count, 0));
    core::common::Log::info("logic::basic::Media(%d)::Media has %d channels", __LINE__, std::max(count, 0));
}

void Media::setSubStreamCnt(int32_t count, const SubStreamDetails* details) {
    if (!supportSubStream(count, details))
        core::common::Log::operationFailed("setSubStreamCnt", __LINE__);
    core::common::Log::info("logic::basic::Media(%d)::Media has %d sub streams", __LINE__, count);
}

void Media::updateMeta(int channelIndex, const uint8_t*, size_t length) {
    if (channelIndex < 0 || static_cast<size_t>(channelIndex) >= channels_.size()) {
        core::common::Log::error("logic::rtlstream::Media(%d)::Invalidd chn id: %d", __LINE__, channelIndex);
        return;
    }
    const uint32_t code = channels_[static_cast<size_t>(channelIndex)];
    core::common::Log::info("logic::basic::Media(%d)::Media %s channel %d has been set (%d) bytes", __LINE__,
                            kindOf(code), static_cast<int>(code), static_cast<int>(length));
}

void Media::updateMeta(const uint8_t*, size_t length) {
    core::common::Log::info("logic::basic::Media(%d)::Media metadata has been set (%d) bytes", __LINE__,
                            static_cast<int>(length));
}

PayloadBuffer Media::assignPayLoadBuf() {
    return pool(isMultiThreaded()).take();
}

void Media::pushPayload(const uint8_t*, size_t, int channelIndex, int64_t, int32_t) {
    if (channelIndex < 0 || static_cast<size_t>(channelIndex) >= channels_.size())
        core::common::Log::error("logic::rtlstream::Media(%d)::Invalidd chn id: %d", __LINE__, channelIndex);
}

void Media::pushPayload(const PayloadBuffer& buffer, int channelIndex, int64_t timestamp, int32_t subStream) {
    pushPayload(buffer ? buffer->data() : nullptr, buffer ? buffer->size() : 0, channelIndex, timestamp,
                subStream);
}

void Media::onQualityWarning(const FrameLoss&) {
    core::common::Log::info("logic::basic::Media(%d)::Media get quality warning", __LINE__);
}

void Media::stop(int32_t) {}

}  // namespace logic::base
