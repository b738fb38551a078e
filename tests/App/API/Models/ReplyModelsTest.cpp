#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/App/API/Models/ReplyModelRegistry.h"
#include "tests/support/TestSupport.h"

namespace {

nlohmann::json loadFixtures() {
    auto path = testing_support::sourceDir() / "tests/App/API/Models/fixtures/reply_models.json";
    return nlohmann::json::parse(testing_support::readFile(path));
}

TEST(ReplyModels, EveryClassHasAFixture) {
    auto fixtures = loadFixtures();
    auto cases = replyModelCases();
    EXPECT_EQ(cases.size(), fixtures.size());
    for (const auto& c : cases) {
        EXPECT_TRUE(fixtures.contains(c.name)) << c.name;
    }
}

// Each fixture carries every key of its class with a value of the key's kind; written back it must give the
// same JSON (so keys, kinds, nesting and transforms agree), and an empty reply must give the defaults.
// "description": true marks the classes that offer their indented JSON as description text. A class whose
// date transform reads milliseconds and writes seconds gives "written" instead, and does not read its own
// JSON back as the same model ("readsBackEqual": false).
TEST(ReplyModels, FixturesMapBothWaysWithTheirDefaults) {
    auto fixtures = loadFixtures();
    for (const auto& c : replyModelCases()) {
        SCOPED_TRACE(c.name);
        const auto& entry = fixtures.at(c.name);
        auto result = c.check(entry.at("fixture"));
        EXPECT_EQ(result.fromFixture, entry.value("written", entry.at("fixture")));
        EXPECT_EQ(result.roundTripEqual, entry.value("readsBackEqual", true));
        EXPECT_EQ(result.fromEmpty, entry.at("defaults"));
        EXPECT_TRUE(result.emptyEqualsFresh);
        EXPECT_TRUE(result.wrongKindsIgnored);
        EXPECT_EQ(result.hasDescription, entry.value("description", false));
        EXPECT_TRUE(result.descriptionMatches);
        EXPECT_TRUE(result.nonObjectRejected);
    }
}

}  // namespace
