// Walking length-prefixed NAL units, including bodies whose lengths lie.

#include "engine/front/media/lib/h264/NalLengthReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::media::lib::h264 {
namespace {

// Collects the units that NalLengthReader yields from a length-prefixed body, so that each test
// can compare a whole walk at once. The reader borrows the body and moves on with each next call;
// when that returns false, its valid flag tells how the walk ended, which callers may ask for
// through endedValid.
std::vector<std::string> walk(const std::string& body, int lengthSize, bool* endedValid = nullptr) {
    NalLengthReader reader(body.data(), body.size(), lengthSize);
    std::vector<std::string> units;
    while (reader.next()) {
        units.emplace_back(reinterpret_cast<const char*>(reader.nal), reader.nalLength);
    }
    if (endedValid) {
        *endedValid = reader.valid;
    }
    return units;
}

TEST(NalLengthReaderTest, ReadsEachUnitForEveryLengthSize) {
    EXPECT_EQ(walk(std::string("\x00\x00\x00\x02\x65\x88\x00\x00\x00\x01\x41", 11), 4),
              (std::vector<std::string>{"\x65\x88", "\x41"}));
    // A zero length yields an empty unit and does not end the walk.
    EXPECT_EQ(walk(std::string("\x00\x02\x65\x88\x00\x00", 6), 2),
              (std::vector<std::string>{"\x65\x88", ""}));
    EXPECT_EQ(walk(std::string("\x01\x65\x02\x41\x42", 5), 1),
              (std::vector<std::string>{"\x65", "\x41\x42"}));
    EXPECT_EQ(walk(std::string("\x00\x00\x01\x09", 4), 3), (std::vector<std::string>{"\x09"}));
}

TEST(NalLengthReaderTest, StopsAtTruncatedOrOversizedUnits) {
    bool valid = true;
    // The second length claims 9 bytes with one left; the unit before it is still delivered.
    EXPECT_EQ(walk(std::string("\x00\x00\x00\x01\x65\x00\x00\x00\x09\x41", 10), 4, &valid),
              (std::vector<std::string>{"\x65"}));
    EXPECT_FALSE(valid);
    // Adding this length to a 32-bit offset would wrap and could pass a bounds check.
    EXPECT_TRUE(walk(std::string("\xFF\xFF\xFF\xFF\x65", 5), 4, &valid).empty());
    EXPECT_TRUE(walk(std::string("\x00\x00", 2), 4).empty());
    // Length sizes outside 1 to 4 yield no units.
    EXPECT_TRUE(walk(std::string("\x01\x65", 2), 5).empty());
    EXPECT_TRUE(walk(std::string("\x01\x65", 2), 0).empty());
}

}  // namespace
}  // namespace core::media::lib::h264
