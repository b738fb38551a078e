// Sample rates and channel counts of the audio description.

#include "engine/front/media/audioMetaData.h"

#include <gtest/gtest.h>

namespace core::media {
namespace {

// Stores raw numbers in audioMetaData and checks what its getters derive from them, since a stored
// sample rate may be an MPEG-4 table index (4 gives 44100) or already Hz (22050 passes through),
// and anything else gives 0.
TEST(audioMetaDataTest, SampleRateFromIndexOrHz) {
    const std::pair<int, int> cases[] = {{16, 0},    {22050, 22050}, {12, 7350}, {13, 0}, {15, 0},
                                         {0, 96000}, {4, 44100},     {3, 48000}, {-1, 0}};
    for (auto [stored, hz] : cases) {
        audioMetaData meta;
        meta.sampleRate = stored;
        EXPECT_EQ(meta.getSampleRate(), hz) << stored;
    }
    // A fresh object must not look like index 0, which would read as 96000 Hz.
    EXPECT_EQ(audioMetaData().getSampleRate(), 0);
}

TEST(audioMetaDataTest, ChannelsFromConfiguration) {
    // Configuration 7 means eight channels, so the stored value is not a plain count.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {6, 6}, {7, 8}, {8, 0}, {15, 0}};
    for (auto [configuration, count] : cases) {
        audioMetaData meta;
        meta.channels = configuration;
        EXPECT_EQ(meta.getChannels(), count) << configuration;
    }
}

}  // namespace
}  // namespace core::media
