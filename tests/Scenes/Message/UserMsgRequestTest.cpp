// The message list request reads a reply of any length into the page the centre keeps, without building
// the messages beyond it.
#include "Scenes/Message/UserMsgRequest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/MsgListResponse.h"
#include "Scenes/Message/UserMsgStore.h"
#include "tests/platform/uikit/AllocationWatch.h"

namespace {

// Titles count up from u0 while each time is one second earlier than the one before, so the list
// runs newest first. The "cost" member comes after "data", so a reader that stops once it has
// enough messages would miss it.
std::string feedOf(int messages) {
    std::string feeds;
    for (int i = 0; i < messages; ++i) {
        // The comma goes in front of every object but the first, so the list has no trailing comma
        // and feedOf(0) would give an empty list.
        feeds += (i ? ",{" : "{") + std::string("\"type\":2,\"title\":\"u") + std::to_string(i) +
                 "\",\"content\":\"a reply long enough not to fit in a short string\",\"time\":" +
                 std::to_string(1700000000000LL - i * 1000LL) + "}";
    }
    return "{\"code\":\"0\",\"data\":{\"feeds\":[" + feeds + "]},\"cost\":5}";
}

// 200,000 messages in one reply: the page is read, and reading it costs far less memory than the reply
// itself, which building every message first would cost many times over.
TEST(UserMsgRequestTest, AHugeListBuildsOnlyThePageItKeeps) {
    // The reply is built before the watch exists, so its own memory is not part of the measured
    // bytes.
    const std::optional<std::string> reply = feedOf(200000);
    UserMsgRequest request;
    std::any model;
    // Both results are declared outside the block because the watch ends with it, which keeps the
    // checks below out of the count.
    std::size_t bytes = 0;
    {
        AllocationWatch watch;
        model = request.responseToModel(reply);
        bytes = watch.bytesOnThread();
    }
    // The pointer form of any_cast gives null instead of throwing when the model holds another
    // type or nothing.
    const auto* list = std::any_cast<std::shared_ptr<MsgListResponse>>(&model);
    ASSERT_TRUE(list && *list && (*list)->feeds);
    const auto& feeds = *(*list)->feeds;
    ASSERT_EQ(feeds.size(), UserMsgStore::kPageItems);
    EXPECT_EQ(feeds.front()->title, "u0");
    EXPECT_EQ(feeds.back()->title, "u" + std::to_string(UserMsgStore::kPageItems - 1));
    EXPECT_EQ((*list)->code, "0");
    EXPECT_EQ((*list)->cost, 5) << "members after the list are still read";
    if (AllocationWatch::watching())
        EXPECT_LT(bytes, reply->size() / 4) << "bytes allocated for a reply of " << reply->size();
}

TEST(UserMsgRequestTest, ShortListsAndOtherShapesAreReadWhole) {
    struct Case {
        std::string reply;
        bool read;
        std::size_t messages;
    };
    // A message takes a little over 100 characters, so 300 of them make about 32,000. The cuts at
    // 5,000 and 30,000 both fall inside the list, near the 47th and the 279th message, and neither
    // may yield a partial model. Valid JSON without a feeds list still gives a model with no
    // messages, while an array at the top or text after the end gives none.
    const Case cases[] = {
        {feedOf(3), true, 3},
        {R"({"code":"0","data":{"feeds":{"title":"not a list"}}})", true, 0},
        {R"({"code":"0","data":[1,2]})", true, 0},
        {R"({"code":"0"})", true, 0},
        {feedOf(300).substr(0, 5000), false, 0},
        {feedOf(300).substr(0, 30000), false, 0},
        {"[" + feedOf(300) + "]", false, 0},
        {feedOf(300) + "x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 60));
        auto model = UserMsgRequest().responseToModel(c.reply);
        const auto* list = std::any_cast<std::shared_ptr<MsgListResponse>>(&model);
        ASSERT_EQ(list != nullptr, c.read);
        if (list) {
            // A null feeds pointer counts as zero messages, so this check does not tell a missing
            // list from an empty one.
            EXPECT_EQ((*list)->feeds ? (*list)->feeds->size() : 0u, c.messages);
        }
    }
}

}  // namespace
