#include "App/API/QVMapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/DateTransform.h"
#include "App/API/QVDateTransform.h"
#include "App/API/QVEnumerations.h"
#include "App/API/QVIntegerTextTransform.h"

namespace {

struct Leaf {
    std::int64_t index = 0;
    static const QVKeyTable<Leaf>& keyTable() {
        static const auto table = QVKeyTable<Leaf>().bind("index", &Leaf::index);
        return table;
    }
};

struct Sample {
    std::string status = "200";
    std::optional<std::string> message;
    std::int64_t count = 7;
    double ratio = 0;
    bool flag = false;
    std::vector<std::string> tags;
    nlohmann::json extra = nlohmann::json::object();
    std::vector<nlohmann::json> rows;
    std::shared_ptr<Leaf> item;
    std::vector<std::shared_ptr<Leaf>> items;
    std::optional<std::vector<std::shared_ptr<Leaf>>> feeds;
    QVRootMenuItemContentType contentType = QVRootMenuItemContentType::Suggest;
    std::optional<ChannelID> channel;
    std::optional<StatNotiName> notice;
    std::optional<QVDate> time;
    std::int64_t textStatus = 0;
    std::int64_t aid = 0;
    std::int64_t id = 0;

    static const QVKeyTable<Sample>& keyTable() {
        static const auto table = QVKeyTable<Sample>()
                                      .bind("status", &Sample::status)
                                      .bind("message", &Sample::message)
                                      .bind("count", &Sample::count)
                                      .bind("ratio", &Sample::ratio)
                                      .bind("flag", &Sample::flag)
                                      .bind("tags", &Sample::tags)
                                      .bind("extra", &Sample::extra)
                                      .bind("rows", &Sample::rows)
                                      .bind("item", &Sample::item)
                                      .bind("items", &Sample::items)
                                      .bind("data.feeds", &Sample::feeds)
                                      .bind("content_type", &Sample::contentType)
                                      .bind("cid", &Sample::channel)
                                      .bind("notice", &Sample::notice)
                                      .bind("time", &Sample::time, QVDateTransform())
                                      .bind("text_status", &Sample::textStatus, QVIntegerTextTransform())
                                      .bind("id", &Sample::aid)
                                      .bind("id", &Sample::id);
        return table;
    }
};

struct Base {
    std::string status;
    static const QVKeyTable<Base>& keyTable() {
        static const auto table = QVKeyTable<Base>().bind("status", &Base::status);
        return table;
    }
};

struct Derived : Base {
    std::optional<std::string> url;
    static const QVKeyTable<Derived>& keyTable() {
        static const auto table = QVKeyTable<Derived>().inherit(Base::keyTable()).bind("url", &Derived::url);
        return table;
    }
};

struct Stored {
    std::optional<QVDate> recordDate;
    std::optional<std::string> name;
    static const QVKeyTable<Stored>& keyTable() {
        static const auto table = QVKeyTable<Stored>()
                                      .bind("recordDate", &Stored::recordDate, DateTransform())
                                      .bind("name", &Stored::name);
        return table;
    }
};

// One reply text and what it must leave in the model.
struct MapCase {
    const char* name;
    const char* json;
    std::function<void(const Sample&)> check;
};

class MapperRules : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapperRules, ReadsAsTheContractSays) {
    auto model = QVMapper<Sample>::fromJSONString(GetParam().json);
    ASSERT_TRUE(model);
    GetParam().check(*model);
}

double secondsOf(const std::optional<QVDate>& d) {
    return qvSecondsSince1970(d.value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapperRules,
    ::testing::Values(
        MapCase{"missing_keys_keep_defaults", "{}",
                [](const Sample& m) {
                    EXPECT_EQ(m.status, "200");
                    EXPECT_FALSE(m.message);
                    EXPECT_EQ(m.count, 7);
                    EXPECT_FALSE(m.item);
                    EXPECT_FALSE(m.feeds);
                    EXPECT_EQ(m.contentType, QVRootMenuItemContentType::Suggest);
                    EXPECT_FALSE(m.time);
                }},
        MapCase{"text_field_given_number_keeps_default", R"({"status":200,"message":5})",
                [](const Sample& m) {
                    EXPECT_EQ(m.status, "200");
                    EXPECT_FALSE(m.message);
                }},
        MapCase{"integer_field_given_text_keeps_default", R"({"count":"9","ratio":"1.5","flag":1})",
                [](const Sample& m) {
                    EXPECT_EQ(m.count, 7);
                    EXPECT_EQ(m.ratio, 0);
                    EXPECT_FALSE(m.flag);
                }},
        MapCase{"null_keeps_default", R"({"status":null,"count":null,"item":null})",
                [](const Sample& m) {
                    EXPECT_EQ(m.status, "200");
                    EXPECT_EQ(m.count, 7);
                    EXPECT_FALSE(m.item);
                }},
        MapCase{"values_of_the_right_kind_are_taken",
                R"({"status":"500","message":"m","count":-3,"ratio":2.5,"flag":true,"tags":["a","b"],
                    "extra":{"k":1},"rows":[{"a":1},{"b":2}]})",
                [](const Sample& m) {
                    EXPECT_EQ(m.status, "500");
                    EXPECT_EQ(m.message, "m");
                    EXPECT_EQ(m.count, -3);
                    EXPECT_EQ(m.ratio, 2.5);
                    EXPECT_TRUE(m.flag);
                    EXPECT_EQ(m.tags, (std::vector<std::string>{"a", "b"}));
                    EXPECT_EQ(m.extra["k"], 1);
                    EXPECT_EQ(m.rows.size(), 2u);
                }},
        MapCase{"list_with_element_of_other_kind_is_not_taken", R"({"tags":["a",1],"rows":[{"a":1},2]})",
                [](const Sample& m) {
                    EXPECT_TRUE(m.tags.empty());
                    EXPECT_TRUE(m.rows.empty());
                }},
        MapCase{"dotted_path_reads_nested_member", R"({"data":{"feeds":[{"index":1},{"index":2}]}})",
                [](const Sample& m) {
                    ASSERT_TRUE(m.feeds);
                    ASSERT_EQ(m.feeds->size(), 2u);
                    EXPECT_EQ((*m.feeds)[1]->index, 2);
                }},
        MapCase{"dotted_path_through_non_object_gives_nothing", R"({"data":[1,2]})",
                [](const Sample& m) { EXPECT_FALSE(m.feeds); }},
        MapCase{"nested_model_and_list_of_models",
                R"({"item":{"index":4},"items":[{"index":1},"x",{"index":3}]})",
                [](const Sample& m) {
                    ASSERT_TRUE(m.item);
                    EXPECT_EQ(m.item->index, 4);
                    ASSERT_EQ(m.items.size(), 2u);
                    EXPECT_EQ(m.items[1]->index, 3);
                }},
        MapCase{"enumeration_by_raw_value", R"({"content_type":6,"cid":16,"notice":"has_result"})",
                [](const Sample& m) {
                    EXPECT_EQ(m.contentType, QVRootMenuItemContentType::Live);
                    EXPECT_EQ(m.channel, ChannelID::Record);
                    EXPECT_EQ(m.notice, StatNotiName::HAS_RESULT);
                }},
        MapCase{"enumeration_unknown_raw_value_keeps_default",
                R"({"content_type":17,"cid":5,"notice":"HAS_RESULT"})",
                [](const Sample& m) {
                    EXPECT_EQ(m.contentType, QVRootMenuItemContentType::Suggest);
                    EXPECT_FALSE(m.channel);
                    EXPECT_FALSE(m.notice);
                }},
        MapCase{"millisecond_date_from_number", R"({"time":1000})",
                [](const Sample& m) { EXPECT_DOUBLE_EQ(secondsOf(m.time), 1.0); }},
        MapCase{"millisecond_date_from_text", R"({"time":"1500"})",
                [](const Sample& m) { EXPECT_DOUBLE_EQ(secondsOf(m.time), 1.5); }},
        MapCase{"millisecond_date_from_exponent_text", R"({"time":"-2e3"})",
                [](const Sample& m) { EXPECT_DOUBLE_EQ(secondsOf(m.time), -2.0); }},
        MapCase{"date_text_with_trailing_space_is_no_date", R"({"time":"1000 "})",
                [](const Sample& m) { EXPECT_FALSE(m.time); }},
        MapCase{"date_text_not_plain_decimal_is_no_date", R"({"time":"0x10"})",
                [](const Sample& m) { EXPECT_FALSE(m.time); }},
        MapCase{"date_of_other_kind_is_no_date", R"({"time":true})",
                [](const Sample& m) { EXPECT_FALSE(m.time); }},
        MapCase{"integer_sent_as_text", R"({"text_status":"200"})",
                [](const Sample& m) { EXPECT_EQ(m.textStatus, 200); }},
        MapCase{"integer_text_with_plus_sign", R"({"text_status":"+42"})",
                [](const Sample& m) { EXPECT_EQ(m.textStatus, 42); }},
        MapCase{"integer_text_not_a_number_gives_zero", R"({"text_status":"20a"})",
                [](const Sample& m) { EXPECT_EQ(m.textStatus, 0); }},
        MapCase{"integer_text_transform_ignores_numbers", R"({"text_status":200})",
                [](const Sample& m) { EXPECT_EQ(m.textStatus, 0); }},
        MapCase{"one_key_fills_two_fields", R"({"id":12})",
                [](const Sample& m) {
                    EXPECT_EQ(m.aid, 12);
                    EXPECT_EQ(m.id, 12);
                }}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(QVMapper, TextThatIsNotAJSONObjectGivesNoModel) {
    EXPECT_FALSE(QVMapper<Sample>::fromJSONString("not json"));
    EXPECT_FALSE(QVMapper<Sample>::fromJSONString("[1,2]"));
    EXPECT_FALSE(QVMapper<Sample>::fromJSONString("\"text\""));
    nlohmann::json number = 3;
    EXPECT_FALSE(QVMapper<Sample>::fromValue(&number));
    EXPECT_FALSE(QVMapper<Sample>::fromValue(nullptr));
}

TEST(QVMapper, SubclassRunsBaseBindingsFirst) {
    auto model = QVMapper<Derived>::fromJSONString(R"({"status":"200","url":"u"})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->status, "200");
    EXPECT_EQ(model->url, "u");
}

TEST(QVMapper, WritingUsesTheSameKeysAndSkipsEmptyOptionals) {
    Sample m;
    m.message.reset();
    m.feeds = std::vector<std::shared_ptr<Leaf>>{std::make_shared<Leaf>()};
    m.feeds->front()->index = 5;
    m.channel = ChannelID::Movie;
    m.notice = StatNotiName::NO_RESULT;
    m.textStatus = 12;
    auto json = QVMapper<Sample>::toObject(m);
    EXPECT_FALSE(json.contains("message"));
    EXPECT_FALSE(json.contains("item"));
    EXPECT_FALSE(json.contains("time"));
    EXPECT_EQ(json["data"]["feeds"][0]["index"], 5);
    EXPECT_EQ(json["cid"], 2);
    EXPECT_EQ(json["notice"], "no_result");
    EXPECT_EQ(json["text_status"], "12");
    EXPECT_EQ(json["content_type"], 7);

    auto back = QVMapper<Sample>::fromObject(json);
    EXPECT_EQ(back->feeds.value().front()->index, 5);
    EXPECT_EQ(back->channel, ChannelID::Movie);
    EXPECT_EQ(back->textStatus, 12);
}

// The reply date transform reads milliseconds and writes seconds, so a date read back lands a thousand
// times closer to 1970.
TEST(QVMapper, ReplyDatesAreWrittenInSeconds) {
    Sample m;
    m.time = qvDateFromSeconds(1.0);
    auto json = QVMapper<Sample>::toObject(m);
    EXPECT_DOUBLE_EQ(json["time"].get<double>(), 1.0);
    auto back = QVMapper<Sample>::fromObject(json);
    EXPECT_DOUBLE_EQ(secondsOf(back->time), 0.001);
}

TEST(QVMapper, StandardDateReadsBackTheSameDate) {
    Stored s;
    s.recordDate = qvDateFromSeconds(1712345678.123456);
    s.name = "x";
    auto back = QVMapper<Stored>::fromJSONString(QVMapper<Stored>::toJSONString(s));
    ASSERT_TRUE(back && back->recordDate);
    EXPECT_EQ(*back->recordDate, *s.recordDate);
    EXPECT_EQ(back->name, "x");
}

TEST(QVMapper, AllBindingsMissingEqualsFreshModel) {
    auto model = QVMapper<Sample>::fromJSONString(R"({"unrelated":1})");
    ASSERT_TRUE(model);
    EXPECT_EQ(QVMapper<Sample>::toObject(*model), QVMapper<Sample>::toObject(Sample()));
}

TEST(QVMapper, IndentedDescription) {
    Leaf leaf;
    leaf.index = 3;
    EXPECT_EQ(QVMapper<Leaf>::description(leaf), "{\n    \"index\": 3\n}");
    EXPECT_EQ(QVMapper<Leaf>::toJSONString(leaf), "{\"index\":3}");
}

}  // namespace
