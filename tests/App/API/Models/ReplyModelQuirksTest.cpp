/*
 * Pins down how the reply and request models treat odd JSON: wrong types, missing keys, unknown
 * enumeration values and extreme numbers. Most tests pass a short text through read(), which uses
 * QVMapper, and compare single fields of the model. Others write a model back to JSON, either to
 * read it again or to compare the whole object.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/FeedbackDetailItem.h"
#include "App/API/Models/MsgListResponse.h"
#include "App/API/Models/QVCommentContentRequest_Comments.h"
#include "App/API/Models/QVExternalStreamInfo.h"
#include "App/API/Models/QVFeedItem.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/Models/QVHistoryItem.h"
#include "App/API/Models/QVLiveListChannelResponse.h"
#include "App/API/Models/QVNetsVideoListModel.h"
#include "App/API/Models/QVPlayableItem.h"
#include "App/API/Models/QVSearchHotRequest.h"
#include "App/API/Models/QVSearchRecommendRequest.h"
#include "App/API/Models/QVServerTokenRequest_Item_data.h"
#include "App/API/Models/QVWeChatTokenRequest.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"

namespace {

using nlohmann::json;

// Parses the text into a model. A refused text is recorded as a failure, but a default model is
// returned, so callers can use the result without a null check and the rest of the test still
// runs.
template <class M>
std::shared_ptr<M> read(const char* text) {
    auto model = QVMapper<M>::fromJSONString(text);
    EXPECT_TRUE(model) << text;
    return model ? model : std::make_shared<M>();
}

TEST(ReplyModelQuirks, CommentTimeIsKeptInSeconds) {
    struct Case {
        const char* json;
        std::int64_t seconds;
    };
    // Large numbers are taken as milliseconds and cut, not rounded: 1500000000999 gives
    // 1500000000, and 99.9 gives 99. A missing time, a time given as text and a number too large
    // for 64 bits all give the default 12121212.
    const Case cases[] = {
        {R"({"commentTime": 1500000000})", 1500000000},
        {R"({"commentTime": 1500000000999})", 1500000000},
        {R"({"commentTime": 1500000000999.0})", 1500000000},
        {R"({"commentTime": 99.9})", 99},
        {R"({})", 12121212},
        {R"({"commentTime": "1500000000"})", 12121212},
        {R"({"commentTime": 1e300})", 12121212},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read<QVCommentContentRequest_Comments>(c.json)->commentTimeKey, c.seconds) << c.json;
    }
}

// A comment written to JSON and read back keeps its time, whatever the width of the number, while times of
// ten characters or less are written as they are.
TEST(ReplyModelQuirks, CommentTimeSurvivesWritingAndReading) {
    // The values sit on both sides of ten characters, where a minus sign counts: 9999999999 and
    // -999999999 have ten, 10000000000 and -1000000000 eleven. Written as it is, 1700000000123
    // would be taken for milliseconds and come back as 1700000000. 9223372036854775 is the largest
    // number of seconds whose thousandfold still fits in 64 bits.
    const std::int64_t cases[] = {
        1500000000,    99,         -5,          9999999999,       10000000000,      100000000000,
        1700000000123, -999999999, -1000000000, 9223372036854775, -9223372036854775};
    for (auto seconds : cases) {
        QVCommentContentRequest_Comments comment;
        comment.commentTimeKey = seconds;
        auto again = QVMapper<QVCommentContentRequest_Comments>::fromJSONString(
            QVMapper<QVCommentContentRequest_Comments>::toJSONString(comment));
        ASSERT_TRUE(again) << seconds;
        EXPECT_EQ(again->commentTimeKey, seconds) << seconds;
    }
    QVCommentContentRequest_Comments comment;
    comment.commentTimeKey = 1500000000;
    EXPECT_EQ(QVMapper<QVCommentContentRequest_Comments>::toObject(comment)["commentTime"], 1500000000);
}

// Comments nest their answers as layers; a reply nested beyond what the mapper reads is refused as a whole
// rather than read level by level down the stack.
TEST(ReplyModelQuirks, CommentLayersNestedTooDeepAreRefused) {
    // Builds the text with a loop, so the test itself doesn't recurse. nested(2), for example,
    // gives {"commentId":0,"layers":[{"commentId":1,"layers":[{}]}]}.
    auto nested = [](int layers) {
        std::string text;
        for (int i = 0; i < layers; ++i) {
            text += R"({"commentId":)" + std::to_string(i) + R"(,"layers":[)";
        }
        text += "{}";
        for (int i = 0; i < layers; ++i) {
            text += "]}";
        }
        return text;
    };
    auto shallow = QVMapper<QVCommentContentRequest_Comments>::fromJSONString(nested(400));
    ASSERT_TRUE(shallow);
    int depth = 0;
    // Follows the first answer at each level. The innermost object is empty and has no layers, so
    // the count equals the argument of nested().
    for (auto layer = shallow; layer->layersKey && !layer->layersKey->empty();
         layer = layer->layersKey->front()) {
        ++depth;
    }
    EXPECT_EQ(depth, 400);
    EXPECT_FALSE(QVMapper<QVCommentContentRequest_Comments>::fromJSONString(nested(50000)));
}

TEST(ReplyModelQuirks, IsFirstIsTrueOnlyForTheIntegerZero) {
    struct Case {
        const char* json;
        bool isFirst;
    };
    // Nothing is converted on the way: the text "0", the fraction 0.5 and the value false are not
    // the integer zero, and a missing key doesn't count as zero either.
    const Case cases[] = {{R"({"is_first": 0})", true},      {R"({"is_first": 1})", false},
                          {R"({"is_first": "0"})", false},   {R"({"is_first": 0.5})", false},
                          {R"({"is_first": false})", false}, {R"({})", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(read<QVServerTokenRequest_Item_data>(c.json)->isFirst, c.isFirst) << c.json;
    }
}

TEST(ReplyModelQuirks, StatusDefaultsAndKinds) {
    // A missing status reads as "200" in this model. In the feed reply a status given as a number
    // isn't turned into text and leaves the field empty.
    EXPECT_EQ(read<QVLiveListChannelResponse>("{}")->status, "200");
    EXPECT_EQ(read<QVFeedResponse>(R"({"status": 200})")->status, "");
    EXPECT_EQ(read<QVFeedResponse>(R"({"status": "200"})")->status, "200");
}

TEST(ReplyModelQuirks, MessageListIsReadFromTheNestedPath) {
    // `data` is an array here, not an object, so the path to the feeds breaks off and the list
    // stays unset instead of being empty.
    EXPECT_FALSE(read<MsgListResponse>(R"({"data": [1]})")->feeds);
    auto list = read<MsgListResponse>(R"({"data": {"feeds": [{"id": "a1", "time": "1000"}, {"id": 5}]}})");
    ASSERT_TRUE(list->feeds);
    ASSERT_EQ(list->feeds->size(), 2u);
    // The one key "id" feeds two fields, each by its own type: the text "a1" fills `aid` and
    // leaves the integer `id` at 0. The time is text in milliseconds, so "1000" is one second. The
    // second entry has a number as its id, which leaves `aid` empty but doesn't drop the entry.
    EXPECT_EQ((*list->feeds)[0]->aid, "a1");
    EXPECT_EQ((*list->feeds)[0]->id, 0);
    EXPECT_EQ((*list->feeds)[0]->time, qvDateFromSeconds(1));
    EXPECT_EQ((*list->feeds)[1]->aid, "");
}

TEST(ReplyModelQuirks, FeedItemReadsIdTwiceAndEnumerationsByRawValue) {
    auto item =
        read<QVFeedItem>(R"({"id": "a9", "content_type": 6, "image_type": 3, "videos": {"gvid": "x"}})");
    EXPECT_EQ(item->id, "a9");
    EXPECT_EQ(item->aid, "a9");
    EXPECT_EQ(item->contentType, QVFeedItemContentType::Live);
    EXPECT_EQ(item->imageType, QVFeedItemImageType::Big);
    // `videos` came as a single object instead of a list, which gives an empty list and leaves the
    // other fields readable.
    EXPECT_TRUE(item->videos.empty());
    // An unknown raw value falls back to Album here, unlike the feedback type further down, which
    // stays unset.
    EXPECT_EQ(read<QVFeedItem>(R"({"content_type": 9})")->contentType, QVFeedItemContentType::Album);
    // This item takes its id from "gvid" alone; a plain "id" is ignored even when nothing else is
    // given.
    EXPECT_EQ(read<QVPlayableItem>(R"({"id": "no", "gvid": "yes"})")->id, "yes");
    EXPECT_EQ(read<QVPlayableItem>(R"({"id": "no"})")->id, "");
}

TEST(ReplyModelQuirks, OptionalFieldsStayEmptyWhenUnusable) {
    auto list = read<QVNetsVideoListModel>(R"({"video_2": {"vwidth": 640}})");
    EXPECT_FALSE(list->video1);
    ASSERT_TRUE(list->video2);
    EXPECT_EQ(list->video2->width, 640);
    // One video in the reply fills its own slot only; the others must not get an empty model.
    EXPECT_FALSE(list->video3 || list->video4 || list->video5 || list->video6);

    auto info = read<QVExternalStreamInfo>(R"({"rule": "text", "header": {"Referer": "r"}})");
    // `rule` has an unusable type and stays unset, while the valid header beside it is still read.
    EXPECT_FALSE(info->rule);
    ASSERT_TRUE(info->header);
    EXPECT_EQ(info->header->at("Referer"), "r");

    EXPECT_EQ(read<FeedbackDetailItem>(R"({"type": 1})")->type, FeedbackDetailItemType::Audio);
    EXPECT_FALSE(read<FeedbackDetailItem>(R"({"type": 7})")->type);
}

TEST(ReplyModelQuirks, HistoryItemRoundTripsThroughCompactJson) {
    auto item = read<QVHistoryItem>(
        R"({"id": "a1", "title": "t", "record_date": 1500000000.123456, "play_time": 12.5,
            "videos": [{"gvid": "v1", "order": 2}], "content_type": 2})");
    EXPECT_EQ(item->playEpisode, 1);
    auto text = QVMapper<QVHistoryItem>::toJSONString(*item);
    // The text has to stay on one line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto again = QVMapper<QVHistoryItem>::fromJSONString(text);
    ASSERT_TRUE(again);
    // Compares the items as a whole; the two checks after it name the fields most easily lost, the
    // fraction of the date and the id inside the nested video.
    EXPECT_EQ(*again, *item);
    EXPECT_EQ(again->recordDate, qvDateFromSeconds(1500000000.123456));
    EXPECT_EQ(again->videos.at(0)->id, "v1");
}

TEST(ReplyModelQuirks, RequestParameterObjects) {
    // With nothing set, the request is an empty object, not one with null members.
    EXPECT_EQ(QVMapper<QVSearchHotRequest>::toObject(QVSearchHotRequest()), json::object());

    QVSettings::set(QVSearchRecommendRequest::kLcSetting, "123456789012345");
    // Compares whole objects, so a surplus key fails the test just like a missing one. `lc` comes
    // from the setting above, the other values from the model's defaults.
    EXPECT_EQ(QVMapper<QVSearchRecommendRequest>::toObject(QVSearchRecommendRequest()),
              json({{"cid", "0"},
                    {"area", "rec_0703"},
                    {"lc", "123456789012345"},
                    {"p", "0"},
                    {"pl1", "0"},
                    {"pl2", "01"}}));
    QVSettings::set(QVSearchRecommendRequest::kLcSetting, std::nullopt);

    QVSettings::set(QVWeChatTokenRequest::kAppIdSetting, "wxapp");
    QVSettings::set(QVWeChatTokenRequest::kSecretSetting, "0123456789abcdef0123456789abcdef");
    QVWeChatTokenRequest token;
    token.code = "c0de";
    // Only the code is set on the object. The id and the secret come from the settings, and the
    // grant type is supplied by the model.
    EXPECT_EQ(QVMapper<QVWeChatTokenRequest>::toObject(token),
              json({{"appid", "wxapp"},
                    {"secret", "0123456789abcdef0123456789abcdef"},
                    {"code", "c0de"},
                    {"grant_type", "authorization_code"}}));
    // The settings are shared by the whole process, so they are cleared again for the tests that
    // follow.
    QVSettings::set(QVWeChatTokenRequest::kAppIdSetting, std::nullopt);
    QVSettings::set(QVWeChatTokenRequest::kSecretSetting, std::nullopt);
}

}  // namespace
