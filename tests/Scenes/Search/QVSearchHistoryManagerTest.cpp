/*
 * Checks how the search history loads from user defaults and how adding a keyword reorders it.
 * Each adding case stores a JSON list, builds a manager from it, adds keywords one at a time and
 * compares the whole list, so order and length are tested together.
 */
#include "Scenes/Search/QVSearchHistoryManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using HistoryList = std::vector<std::string>;

// A manager loaded from `stored` (written under the history key for the load, then taken away again).
QVSearchHistoryManager historyLoadedFrom(const nlohmann::json& stored) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setObject(stored, AppDelegate::kSearchHistoryKey);
    // The stored list is read while the manager is constructed, so the key must be set before this
    // line and can be removed right after it.
    QVSearchHistoryManager manager;
    defaults->removeObjectForKey(AppDelegate::kSearchHistoryKey);
    return manager;
}

TEST(SearchHistoryManager, AddingKeepsTheNewestFirstWithoutRepeatsOrMarks) {
    struct Case {
        const char* name;
        HistoryList start;
        HistoryList added;
        HistoryList expected;
    };
    // An add removes at most one equal entry, the first: {a, b, a} plus a gives {a, b, a} again.
    // The limit works the same way, dropping one entry from the end per add instead of cutting
    // down to ten: 10 entries plus one stay 10, and 12 plus one stay 12.
    const Case cases[] = {
        {"newest first", {}, {"b", "a", "c"}, {"c", "a", "b"}},
        {"an equal entry moves to the front", {"b", "a", "c"}, {"a"}, {"a", "b", "c"}},
        {"marks are dropped before comparing", {"长歌", "远山"}, {"\x01长\x02歌"}, {"长歌", "远山"}},
        {"case and blanks count", {"ab"}, {"Ab", "ab "}, {"ab ", "Ab", "ab"}},
        {"a composed and a decomposed accent are one word",
         {"caf\u00e9", "x"},
         {"cafe\u0301"},
         {"cafe\u0301", "x"}},
        {"only the first repeat goes", {"a", "b", "a"}, {"a"}, {"a", "b", "a"}},
        {"an eleventh drops the oldest",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         {"11"},
         {"11", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"a longer stored list keeps its length",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
         {"x"},
         {"x", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = historyLoadedFrom(c.start);
        EXPECT_EQ(manager.items, c.start);
        for (const auto& keyword : c.added) {
            manager.addKeyword(keyword);
        }
        EXPECT_EQ(manager.items, c.expected);
    }
}

TEST(SearchHistoryManager, AStoredValueThatIsNotAListOfTextsLoadsNothing) {
    // One entry of the wrong type spoils the whole list: the array with "a" and 1 loads nothing,
    // not just the "a".
    for (const auto& stored :
         {nlohmann::json("a"), nlohmann::json::array({"a", 1}), nlohmann::json::object()}) {
        SCOPED_TRACE(stored.dump());
        EXPECT_TRUE(historyLoadedFrom(stored).items.empty());
    }
}

}  // namespace
