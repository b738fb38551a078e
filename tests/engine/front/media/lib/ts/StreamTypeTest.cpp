// Stream types of codec names.

#include "engine/front/media/lib/ts/StreamType.h"

#include <gtest/gtest.h>

namespace core::media::lib::ts {
namespace {

TEST(StreamTypeTest, KnownNamesCaseSensitive) {
    // Names match exactly: "avc1" gives 27 but "AVC1" gives 0, the result for a name with no type,
    // which callers must not take for one.
    const std::pair<const char*, int> cases[] = {{"avc1", 27}, {"mp4a", 15}, {"hevc", 36},
                                                 {"AVC1", 0},  {"mp3", 0},   {"", 0}};
    for (auto [name, type] : cases) {
        EXPECT_EQ(streamTypeOf(name), type) << name;
    }
}

}  // namespace
}  // namespace core::media::lib::ts
