#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/protocols/base/Media.h"

namespace {

using logic::base::Media;
using logic::base::PayloadBuffer;

class MediaRecorder : public Media {
  public:
    explicit MediaRecorder(bool multiThreaded = false) : multiThreaded_(multiThreaded) {}
    bool isMultiThreaded() const override { return multiThreaded_; }
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override {
        Media::pushPayload(bytes, length, channelIndex, timestamp, subStream);
        pushed.emplace_back(reinterpret_cast<const char*>(bytes), length);
        lastTimestamp = timestamp;
    }
    using Media::pushPayload;

    std::vector<std::string> pushed;
    int64_t lastTimestamp = -1;

  private:
    bool multiThreaded_;
};

TEST(Media, ChannelListAndKinds) {
    MediaRecorder media;
    const uint32_t codes[] = {7, 64, 191};
    media.setChannels(3, codes);
    EXPECT_EQ(media.getChannelCount(), 3);
    EXPECT_EQ(media.getChannelType(1), 64u);
    EXPECT_EQ(media.getChannelType(5), 0u);
    EXPECT_EQ(media.getChannelType(-1), 0u);
    const struct {
        uint32_t code;
        const char* kind;
    } cases[] = {{0, "video"},     {63, "video"},  {64, "audio"},
                 {191, "control"}, {192, "other"}, {300, "unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Media::kindOf(c.code), c.kind) << c.code;
    EXPECT_FALSE(media.supportSubStream(2, nullptr));
}

TEST(Media, BufferPushReachesTheBytesForm) {
    MediaRecorder media;
    PayloadBuffer buffer = media.assignPayLoadBuf();
    ASSERT_TRUE(buffer);
    buffer->assign({'a', 'b', 'c'});
    media.pushPayload(buffer, 0, 40, -1);
    ASSERT_EQ(media.pushed.size(), 1u);
    EXPECT_EQ(media.pushed[0], "abc");
    EXPECT_EQ(media.lastTimestamp, 40);
}

TEST(Media, ReleasedBuffersComeBackEmptyWithTheirCapacity) {
    for (bool multiThreaded : {false, true}) {
        MediaRecorder media(multiThreaded);
        PayloadBuffer first = media.assignPayLoadBuf();
        first->resize(100000, 7);
        const auto* storage = first->data();
        first.reset();
        // The pools are process-wide and hand out their oldest free buffer first: take until the
        // released one comes round.
        std::vector<PayloadBuffer> taken;
        PayloadBuffer again;
        while (!again && taken.size() < 10000) {
            taken.push_back(media.assignPayLoadBuf());
            EXPECT_TRUE(taken.back()->empty());
            if (taken.back()->data() == storage)
                again = taken.back();
        }
        ASSERT_TRUE(again) << multiThreaded;
        EXPECT_TRUE(again->empty()) << multiThreaded;
        EXPECT_GE(again->capacity(), 100000u) << multiThreaded;
    }
}

TEST(Media, TheLockedPoolTakesBuffersBackFromOtherThreads) {
    MediaRecorder media(true);
    std::vector<PayloadBuffer> buffers;
    for (int i = 0; i < 64; ++i) {
        buffers.push_back(media.assignPayLoadBuf());
        buffers.back()->resize(1000 + i);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        std::vector<PayloadBuffer> share(buffers.begin() + t * 16, buffers.begin() + (t + 1) * 16);
        threads.emplace_back([share = std::move(share)]() mutable {
            for (auto& buffer : share)
                buffer.reset();
        });
    }
    buffers.clear();
    for (int i = 0; i < 64; ++i)
        buffers.push_back(media.assignPayLoadBuf());
    for (auto& thread : threads)
        thread.join();
    for (const auto& buffer : buffers)
        EXPECT_TRUE(buffer->empty());
}

}  // namespace
