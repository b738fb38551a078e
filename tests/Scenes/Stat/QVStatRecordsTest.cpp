/*
 * Tests the statistics records in two stages: what a record contains, then how it travels. The
 * first group builds records against the process-wide user session and checks field order,
 * defaults, user id, time texts and JSON; a record takes its user from that session, so the
 * session is set before the record is built. The second group points the statistics host at a
 * loopback DevServer, sends records through their request classes and compares the query keys and
 * values that arrive.
 */
#include "Scenes/Stat/QVStatRecords.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Stat/QVStatBaseRequest.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Scenes/Stat/StatCollector.h"

namespace {

using stat_test::QueryPairs;

// Reads fields() rather than the dictionary, because a JSON object neither promises this order nor
// shows a key listed twice.
std::vector<std::string> recordKeysInOrder(const Serializable& record) {
    std::vector<std::string> keys;
    for (const auto& field : record.fields()) {
        keys.emplace_back(field.first);
    }
    return keys;
}

// Returns void because ASSERT_TRUE needs it; a failed store ends only this helper, and the calling
// test goes on, marked as failed.
void storeLoggedInUser(std::optional<std::string> token, std::optional<std::int64_t> userId) {
    QVUserinfoModel user;
    user.token = std::move(token);
    user.userId = userId;
    user.userName = "somebody";
    ASSERT_TRUE(QVUserSession::store(user));
}

class StatRecords : public ::testing::Test {
  protected:
    void TearDown() override { QVUserSession::removeUser(); }
};

TEST_F(StatRecords, EachKindHasItsFieldsInOrderWithTheirDefaults) {
    QVUserSession::removeUser();
    QVStatPageClickItem click;
    QVStatRecommendItem recommend;
    QVStatPageExposureItem exposure;
    QVStatPlayItem play;
    QVStatQueryItem query;
    QVStatEnvirInfoItem envir;
    QVStatErrorItem error;
    // The records and field lists are held by reference, so they have to outlive the table.
    struct Case {
        const Serializable& record;
        const std::vector<std::string>& fields;
        std::map<std::string, std::string> fixed;
    };
    const std::string screen = QVStatRecordConstants::shared().screen;
    const Case cases[] = {
        {click,
         stat_test::kClickFields,
         {{"type", "action"}, {"acode", "0"}, {"pageid", "-"}, {"rank", "-"}}},
        {recommend, stat_test::kClickFields, {{"type", "action"}, {"acode", "4"}, {"bucket", "-"}}},
        {exposure, stat_test::kExposureFields, {{"type", "action"}, {"ref", "-"}, {"ranklist_id", "-"}}},
        {play, stat_test::kPlayFields, {{"type", "play"}, {"ac", "-"}, {"player_version", "-"}}},
        {query, stat_test::kQueryFields, {{"type", "search"}, {"kw", "-"}, {"input", "-"}}},
        {envir, stat_test::kEnvirFields, {{"type", "env"}, {"ilu", "1"}, {"reso", screen}, {"br", "-"}}},
        {error,
         stat_test::kErrorFields,
         {{"type", "play"}, {"errType", "pl"}, {"nt", "WiFi"}, {"reso", screen}, {"errorProperty", "-"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordKeysInOrder(c.record), c.fields);
        auto dictionary = c.record.toDictionary();
        EXPECT_EQ(dictionary.size(), c.fields.size());
        // value() gives the default for a missing key but throws for one that is null, so an unset
        // field has to be written as text such as "-".
        EXPECT_EQ(dictionary.value("ver", ""), "1.0");
        EXPECT_EQ(dictionary.value("uid", ""), "-");
        for (const auto& [key, value] : c.fixed) {
            EXPECT_EQ(dictionary.value(key, ""), value) << key;
        }
    }
    EXPECT_NE(screen.find('_'), std::string::npos);
    const std::string device = QVStatRecordConstants::shared().deviceId + "_";
    // rfind at position 0 is a prefix test. The search for the dot starts behind the device id, so
    // a dot inside that id cannot satisfy it.
    for (const std::string& id : {click.aeid, exposure.aeid, play.peid, error.peid}) {
        EXPECT_EQ(id.rfind(device, 0), 0u) << id;
        EXPECT_NE(id.find('.', device.size()), std::string::npos) << id;
    }
    // The clock decides the digits, so just the shape is checked: 28 characters ending in the UTC
    // offset.
    EXPECT_EQ(click.act_time.size(), std::string("2016-05-04T08:09:10.123+0000").size()) << click.act_time;
    EXPECT_EQ(click.act_time.substr(click.act_time.size() - 5), "+0000");
}

// The user a record names is never the login token: the token is a credential the statistics server must
// not receive.
TEST_F(StatRecords, TheUserIsTheStoredUsersIdNeverItsToken) {
    struct Case {
        std::optional<std::string> storedText;
        std::string uid;
        std::string ilu;
    };
    // The uid needs both a token and an id, while ilu looks at the token alone: a token without an
    // id gives "-" and "0", an id without a token gives "-" and "1". Text that is no JSON can be
    // stored and then counts as no user.
    const Case cases[] = {
        {std::nullopt, "-", "1"},
        {R"({"token":"s3cret-token","userId":4711,"userName":"x"})", "4711", "0"},
        {R"({"token":"s3cret-token","userName":"x"})", "-", "0"},
        {R"({"userId":4711,"userName":"x"})", "-", "1"},
        {"not json at all", "-", "1"},
    };
    for (const auto& c : cases) {
        if (c.storedText) {
            ASSERT_TRUE(QVUserSession::storeText(*c.storedText));
        } else {
            QVUserSession::removeUser();
        }
        QVStatPageClickItem click;
        QVStatPlayItem play;
        QVStatEnvirInfoItem envir;
        QVStatErrorItem error;
        for (const auto& uid : {click.uid, play.uid, envir.uid, error.uid}) {
            EXPECT_EQ(uid, c.uid) << c.storedText.value_or("(none)");
        }
        EXPECT_EQ(envir.ilu, c.ilu) << c.storedText.value_or("(none)");
        EXPECT_EQ(click.toJson()->find("s3cret"), std::string::npos);
    }
}

TEST_F(StatRecords, TheUserAtStartIsTakenAtTheFirstRecordAndKept) {
    QVStatQueryItem first;
    const std::string atStart = QVStatRecordConstants::shared().userAtStart;
    // An earlier test in the same process may have fixed the value already, so either is accepted
    // here and the later records are compared with it.
    ASSERT_TRUE(atStart == "0" || atStart == "1");
    storeLoggedInUser("token", 12);
    QVStatEnvirInfoItem loggedIn;
    EXPECT_EQ(loggedIn.inu, atStart);
    EXPECT_EQ(loggedIn.ilu, "0");
    EXPECT_EQ(loggedIn.uid, "12");
    QVUserSession::removeUser();
    QVStatEnvirInfoItem loggedOut;
    EXPECT_EQ(loggedOut.inu, atStart);
    EXPECT_EQ(loggedOut.ilu, "1");
    EXPECT_EQ(loggedOut.uid, "-");
}

TEST_F(StatRecords, EventTimesAndActionTimesAreWrittenAsTheServerReadsThem) {
    // At least one and at most two decimals are written: 0 gains ".0" and .456 rounds to .46.
    // Doubles of this size are about 0.00024 apart, so two decimals survive.
    const std::pair<double, const char*> times[] = {
        {1462349350123.0, "1462349350123.0"},
        {1462349350123.25, "1462349350123.25"},
        {1462349350123.5, "1462349350123.5"},
        {1462349350123.456, "1462349350123.46"},
        {0, "0.0"},
    };
    for (const auto& [milliseconds, text] : times) {
        EXPECT_EQ(statEventTimeText(milliseconds), text);
    }
    using std::chrono::milliseconds;
    Serializable::Date when{milliseconds(1462349350123)};
    EXPECT_EQ(statActionTime(when), "2016-05-04T08:09:10.123+0000");
    EXPECT_EQ(statActionTime(Serializable::Date{milliseconds(1462349350007)}),
              "2016-05-04T08:09:10.007+0000");
}

// Puts text, an empty optional, an integer, a flag, bytes, a date, a nested record and a list into
// one record. A new member must also be listed in fields() to be written.
struct StatSample : Serializable {
    std::string name = "sample";
    std::optional<std::string> missing;
    std::int64_t count = 7;
    bool flag = true;
    Data data;
    Date date{std::chrono::milliseconds(1500)};
    std::shared_ptr<const Serializable> child;
    Children children;

    Fields fields() const override {
        return {{"name", name}, {"missing", missing}, {"count", count}, {"flag", flag},
                {"data", data}, {"date", date},       {"child", child}, {"children", children}};
    }
};

TEST_F(StatRecords, TheBaseWritesEveryKindOfFieldUnderItsName) {
    auto inner = std::make_shared<StatSample>();
    inner->name = "inner";
    StatSample sample;
    sample.data.bytes = std::string(100, '\x01');
    sample.child = inner;
    sample.children = {inner, inner};
    auto dictionary = sample.toDictionary();
    EXPECT_TRUE(dictionary.at("missing").is_null());
    EXPECT_EQ(dictionary.at("count"), 7);
    EXPECT_EQ(dictionary.at("flag"), true);
    EXPECT_DOUBLE_EQ(dictionary.at("date").get<double>(), 1.5);
    EXPECT_EQ(dictionary.at("child").at("name"), "inner");
    ASSERT_EQ(dictionary.at("children").size(), 2u);
    EXPECT_EQ(dictionary.at("children")[1].at("count"), 7);
    // 100 bytes are 136 Base64 characters: one line of 64, then the rest after a line break.
    auto data = dictionary.at("data").get<std::string>();
    // The 136 characters fall into lines of 64, 64 and 8, parted by two breaks of two characters
    // each: 136 + 4 = 140. The second break is at 64 + 2 + 64 = 130.
    ASSERT_EQ(data.size(), 136u + 4u);
    EXPECT_EQ(data.substr(64, 2), "\r\n");
    EXPECT_EQ(data.find("\r\n", 66), 130u);

    auto json = sample.toJson();
    ASSERT_TRUE(json);
    EXPECT_NE(json->find("\"missing\":null"), std::string::npos);
    EXPECT_NE(json->find("\"child\":{"), std::string::npos);
    EXPECT_EQ(sample.toJsonString(true), json);
    EXPECT_EQ(sample.toJsonString(false), json);
    // The breaks in the Base64 text are escaped inside JSON, so they do not count as raw newlines
    // here.
    EXPECT_EQ(json->find('\n'), std::string::npos);

    // The byte 0xFF never occurs in UTF-8, so this text cannot be written as JSON; the result is
    // empty rather than an exception.
    sample.name = "broken \xff text";
    EXPECT_FALSE(sample.toJson());
    EXPECT_FALSE(sample.toJsonString(false));
}

// A statistics collector on loopback; the statistics host points at it for the test.
class StatRequestFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(collector.start(0));
        savedHost = stat_test::pointStatHostAt(collector);
    }
    void TearDown() override {
        TovikAPI::sharedInstance()._hosts->stat = savedHost;
        QVUserSession::removeUser();
    }
    // Waits for at least `count`, so a surplus record does not fail here; a test that means
    // exactly one compares the size itself.
    bool waitForRecords(std::size_t count) {
        return RunLoop::main().runUntil([&] { return stat_test::collected(collector).size() >= count; }, 60);
    }

    DevServer collector;
    std::string savedHost;
};

TEST_F(StatRequestFrame, ARecordGoesToTheHostRootWithTheCallersKeysOverItsFields) {
    QVStatPageExposureItem record;
    // seid and pageid are fields of the exposure record and get replaced; acode is not among them
    // and is added.
    QVParams extra{{"seid", "r7"}, {"acode", "3"}, {"pageid", "00S002002"}};
    auto request = std::make_shared<QVStatPageExposureRequest>(record, extra);
    EXPECT_EQ(request->urlHeader, collector.baseURL());
    bool ended = false;
    request->startRequest([&](const std::any&, std::shared_ptr<Error> error) {
        EXPECT_FALSE(error);
        ended = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 60));
    auto records = stat_test::collected(collector);
    ASSERT_EQ(records.size(), 1u);
    // Both sides are multisets, so a field sent a second time beside the caller's value would show
    // up as an extra key.
    EXPECT_EQ(stat_test::sentKeys(records[0]),
              stat_test::expectedKeys(stat_test::kExposureFields, {"acode"}));
    auto sent = stat_test::asMap(records[0]);
    EXPECT_EQ(sent["seid"], "r7");
    EXPECT_EQ(sent["pageid"], "00S002002");
    EXPECT_EQ(sent["acode"], "3");
    EXPECT_EQ(sent["ref"], "-");
    EXPECT_EQ(sent["aeid"], record.aeid);
    EXPECT_EQ(sent["act_time"], record.act_time);
    EXPECT_EQ(collector.requestsFor("/").at(0).method, "GET");
}

TEST_F(StatRequestFrame, WithoutExtraParametersOnlyTheRecordAndTheCommonKeysGo) {
    storeLoggedInUser("tok-never-sent-as-uid", 99);
    auto request = std::make_shared<QVStatErrorRequest>(QVStatErrorItem(), std::nullopt);
    request->startRequest(nullptr);
    // No callback was given, so arrival at the collector is the sign that the request went out.
    ASSERT_TRUE(waitForRecords(1));
    auto records = stat_test::collected(collector);
    EXPECT_EQ(stat_test::sentKeys(records[0]), stat_test::expectedKeys(stat_test::kErrorFields));
    auto sent = stat_test::asMap(records[0]);
    EXPECT_EQ(sent["uid"], "99");
    EXPECT_EQ(sent["nt"], "WiFi");
    EXPECT_EQ(sent["errType"], "pl");
}

}  // namespace
