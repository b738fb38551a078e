/*
 * Pins down json::Value from the outside: how each kind of value converts to numbers, booleans and
 * text, how access reshapes a value, and how containers order, copy and drop their entries. The
 * tests build values in memory and compare them through conversions, iterators and the compact
 * text of toFastString, so a change to that text shows up here too. They share no state, but the
 * order of statements within a test matters, because indexing a non-const Value can change its
 * type or its size.
 */
#include "engine/front/json/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using json::Value;

struct IntCase {
    Value value;
    int32_t asInt;
    uint32_t asUInt;
    int64_t asInt64;
};

// Text is read up to the first character that does not fit, so "  12abc" gives 12 and "abc" gives
// 0. A stored integer keeps its low 32 bits: 4294967297 is 2^32 + 1 and gives 1. Reals drop their
// fraction and stop at the limits of the target type, so -3.9 gives -3 and 1e30 gives the largest
// value. A negative real or negative text gives 0 as unsigned, while the integer -1 wraps to
// 4294967295.
TEST(JsonValueTest, IntegerConversionsFollowTheLenientRules) {
    const IntCase cases[] = {
        {Value("0x1A"), 26, 26, 26},
        {Value("  12abc"), 12, 12, 12},
        {Value("abc"), 0, 0, 0},
        {Value(""), 0, 0, 0},
        {Value("-5"), -5, 0, -5},
        {Value("+5"), 5, 0, 5},
        {Value("0x100000000"), 0, 0, 4294967296LL},
        {Value(Value::Int64(4294967297LL)), 1, 1, 4294967297LL},
        {Value(-1), -1, 4294967295u, -1},
        {Value(Value::UInt(4294967295u)), -1, 4294967295u, 4294967295LL},
        {Value(-3.9), -3, 0, -3},
        {Value(1e30), 2147483647, 4294967295u, 9223372036854775807LL},
        {Value(-1e30), -2147483647 - 1, 0, -9223372036854775807LL - 1},
        {Value(true), 1, 1, 1},
        {Value(), 0, 0, 0},
        {Value(json::arrayValue), 0, 0, 0},
        {Value(json::stringValue), 0, 0, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value.toFastString());
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUInt(), c.asUInt);
        EXPECT_EQ(c.value.asInt64(), c.asInt64);
    }
    // Widening follows the stored type: a signed -1 extends its sign to all 64 bits, while the
    // unsigned 4294967295 keeps its value.
    EXPECT_EQ(Value(-1).asUInt64(), 18446744073709551615ULL);
    EXPECT_EQ(Value(Value::UInt(4294967295u)).asUInt64(), 4294967295ULL);
    EXPECT_DOUBLE_EQ(Value("0x10").asDouble(), 16.0);
    EXPECT_DOUBLE_EQ(Value("2.5xyz").asDouble(), 2.5);
}

// The text "true" holds no digits, so it counts as 0 and is false.
TEST(JsonValueTest, BooleanConversionReadsTextsAsIntegers) {
    EXPECT_FALSE(Value("true").asBool());
    EXPECT_TRUE(Value("1").asBool());
    // A real is compared with zero before any truncation: 0.5 is true although its integer part is
    // 0.
    EXPECT_TRUE(Value(0.5).asBool());
    EXPECT_FALSE(Value(json::objectValue).asBool());
    // A container is true when it has elements, whatever they hold; a single null is enough.
    Value array;
    array.append(Value());
    EXPECT_TRUE(array.asBool());
}

TEST(JsonValueTest, StringConversions) {
    const std::pair<Value, std::string> cases[] = {
        {Value(true), "true"},
        {Value(0.1), "0.1"},
        {Value(3.0), "3"},
        {Value(3.14159265358979), "3.141592654"},
        {Value(json::arrayValue), "[object Array]"},
        {Value(json::objectValue), "[object]"},
        {Value(), ""},
        {Value(Value::UInt64(18446744073709551615ULL)), "18446744073709551615"},
        {Value(Value::Int64(-9000000000LL)), "-9000000000"},
        {Value(json::numberValue), "0"},
        {Value(json::stringValue), ""},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(value.asString(), text);
    }
    // asCString does not format a plain integer: 7 gives an empty text here, while asString writes
    // integers out.
    EXPECT_STREQ(Value(json::numberValue).asCString(), "0");
    EXPECT_STREQ(Value(7).asCString(), "");
    // Texts are NUL-terminated: bytes after a NUL are not seen.
    EXPECT_EQ(Value(std::string("ab\0cd", 5)).asString(), "ab");
}

TEST(JsonValueTest, NonConstAccessReplacesOtherTypesWhileConstAccessChangesNothing) {
    Value number(5);
    // The reference names the same object, but selects the const operator[], which returns null
    // for a missing name and leaves the integer as it is.
    const Value& constNumber = number;
    EXPECT_TRUE(constNumber["name"].isNull());
    EXPECT_EQ(number.type(), json::intValue);

    // The bare access is the step under test: it turns the integer into an object and adds a null
    // member called "name".
    number["name"];
    EXPECT_EQ(number.type(), json::objectValue);
    EXPECT_EQ(number.size(), 1u);
    EXPECT_TRUE(number.isMember("name"));
    EXPECT_FALSE(number.isMember("other"));

    // Indexing by number drops the object and starts an array; places 0 and 1 were not set and are
    // written as null.
    number[2] = Value("x");
    EXPECT_EQ(number.type(), json::arrayValue);
    EXPECT_EQ(number.toFastString(), "[null,null,\"x\"]");
}

TEST(JsonValueTest, SparseArraySizeIsLargestIndexPlusOne) {
    Value array(json::arrayValue);
    array[5u] = Value(1);
    EXPECT_EQ(array.size(), 6u);
    for (Value::ArrayIndex i = 0; i < 5; ++i) {
        // The cast selects the const overload. A non-const read would set each place it visits and
        // so change the array being checked.
        EXPECT_TRUE(static_cast<const Value&>(array)[i].isNull());
    }
    EXPECT_TRUE(array.isValidIndex(5));
    EXPECT_FALSE(array.isValidIndex(6));
    // Appending continues after the largest index, 5, and does not fill the first gap.
    array.append(Value(2));
    EXPECT_EQ(array[6].asInt(), 2);
}

// Order is by byte value, not alphabetical: 'B' is 0x42 and comes before 'a' at 0x61. The name
// list, the written text and the iterator must all agree on it.
TEST(JsonValueTest, MembersAreKeptInByteOrder) {
    Value object;
    object["b"] = Value(1);
    object["a"] = Value(2);
    object["B"] = Value(3);
    EXPECT_EQ(object.getMemberNames(), (Value::Members{"B", "a", "b"}));
    EXPECT_EQ(object.toFastString(), "{\"B\":3,\"a\":2,\"b\":1}");

    std::string visited;
    for (auto it = object.begin(); it != object.end(); ++it) {
        visited += it.name() + "=" + it->asString() + ";";
    }
    EXPECT_EQ(visited, "B=3;a=2;b=1;");
}

// Short names live inside their entry and long ones on the heap: both must survive copies, moves of the
// tree, lookups and removal alike.
TEST(JsonValueTest, MemberNamesOfEveryLengthSurviveCopiesAndRemoval) {
    // The lengths are 0, 1, 6, 7, 8 and 25. Each member holds its own name as its value, so a
    // mixed-up entry shows up as a mismatch.
    const char* names[] = {"", "a", "sixsix", "sevenJJ", "eightJJJ", "a-much-longer-member-name"};
    Value object;
    for (const char* name : names) {
        object[name] = Value(name);
    }
    Value moved(std::move(object));
    // Taken before the removals, so it must still list six names after the tree it came from has
    // dropped to four.
    const Value copy(moved);
    moved.removeMember("sevenJJ");
    moved.removeMember("eightJJJ");
    EXPECT_EQ(copy.getMemberNames(),
              (Value::Members{"", "a", "a-much-longer-member-name", "eightJJJ", "sevenJJ", "sixsix"}));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(copy[name].asString(), name);
    }
    EXPECT_EQ(moved.getMemberNames(), (Value::Members{"", "a", "a-much-longer-member-name", "sixsix"}));
    EXPECT_EQ(moved["a-much-longer-member-name"].asString(), "a-much-longer-member-name");
}

TEST(JsonValueTest, IndicesBelowTheLastFillTheirPlace) {
    Value array;
    array[5u] = Value(5);
    array[2u] = Value(2);
    // Place 5 already exists, so this overwrites it and the size stays 6.
    array[5u] = Value(6);
    EXPECT_EQ(array.size(), 6u);
    EXPECT_EQ(array.toFastString(), "[null,null,2,null,null,6]");
}

TEST(JsonValueTest, IterationOverScalarsNeverRuns) {
    const Value scalar(3);
    int count = 0;
    for (auto it = scalar.begin(); it != scalar.end(); ++it) {
        ++count;
    }
    EXPECT_EQ(count, 0);

    Value array;
    array.append(Value("x"));
    auto it = array.begin();
    // An array entry has no name; its key is the index itself.
    EXPECT_EQ(it.name(), "");
    EXPECT_EQ(it.index(), 0u);
    EXPECT_EQ(it.key().asUInt(), 0u);
}

TEST(JsonValueTest, RemoveGetAndClear) {
    Value object;
    object["a"] = Value(1);
    object["n"] = Value();
    // Removing an absent name returns null and must not add that name or disturb the others.
    Value removed = object.removeMember("missing");
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(object.toFastString(), "{\"a\":1,\"n\":null}");

    EXPECT_EQ(object.removeMember("a").asInt(), 1);
    EXPECT_FALSE(object.isMember("a"));
    // The default applies only to absent members: "n" is present and null, so null wins, whereas
    // the removed "a" yields 9.
    EXPECT_TRUE(object.get("n", Value(9)).isNull());
    EXPECT_EQ(object.get("a", Value(9)).asInt(), 9);

    object.clear();
    // Clearing empties the object but keeps its type; it does not become null.
    EXPECT_EQ(object.type(), json::objectValue);
    EXPECT_EQ(object.size(), 0u);
}

TEST(JsonValueTest, CopiesAreDeepAndAssignmentKeepsTargetComments) {
    Value source;
    // Indexing creates "list" as null, and append then turns it into an array.
    source["list"].append(Value("text"));
    source.setComment("// source", json::commentBefore);
    Value copy(source);
    copy["list"][0] = Value("changed");
    EXPECT_EQ(source["list"][0].asString(), "text");
    EXPECT_EQ(copy.getComment(json::commentBefore), "// source");

    Value target(1);
    target.setComment("/* target */", json::commentAfter);
    target = source;
    EXPECT_EQ(target.toFastString(), "{\"list\":[\"text\"]}");
    EXPECT_EQ(target.getComment(json::commentAfter), "/* target */");
    // Assignment replaces the data alone: the comment of the source does not come along.
    EXPECT_FALSE(target.hasComment(json::commentBefore));

    // Assigning a value's own child to it must not read freed memory.
    target = target["list"];
    EXPECT_EQ(target.toFastString(), "[\"text\"]");
}

TEST(JsonValueTest, CommentsMustStartWithSlash) {
    Value value;
    EXPECT_THROW(value.setComment("# no", json::commentBefore), std::runtime_error);
    try {
        value.setComment("no", json::commentAfter);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Comments must start with /");
    }
    // A rejected comment must leave nothing behind.
    EXPECT_FALSE(value.hasComment(json::commentAfter));
    value.setComment("// yes", json::commentAfter);
    EXPECT_EQ(value.getComment(json::commentAfter), "// yes");
}

// Callers keep a reference to a member or an element while they add others to the same container.
TEST(JsonValueTest, ReferencesToMembersAndElementsSurviveLaterInserts) {
    Value object;
    Value& kept = object["m"];
    kept = Value("kept");
    Value array;
    Value& first = array[0u];
    first = Value(7);
    for (int i = 0; i < 2000; ++i) {
        // Names both before and after "m", so that it moves in the order and the storage grows.
        object[(i % 2 ? "a" : "z") + std::to_string(i)] = Value(i);
        array.append(Value(i));
    }
    object.removeMember("a1");
    // Comparing addresses proves that the entry itself stayed in place, which equal contents would
    // not show.
    EXPECT_EQ(&object["m"], &kept);
    EXPECT_EQ(kept.asString(), "kept");
    EXPECT_EQ(&array[0u], &first);
    EXPECT_EQ(first.asInt(), 7);
    EXPECT_EQ(array.size(), 2001u);
    // The element set first takes index 0, so the append for i lands at index i + 1.
    EXPECT_EQ(array[2000u].asInt(), 1999);
}

// Names added in every order, and some removed, read back by name and walk in byte order.
TEST(JsonValueTest, LargeObjectsBuiltOutOfOrderKeepByteOrder) {
    Value object;
    std::vector<std::string> names;
    // 7919 and 500 share no factor, so the numbers run through 0 to 499 without repeating, in
    // scattered order: 0, 419, 338, 257. Every third name takes the long prefix.
    for (int i = 0; i < 500; ++i) {
        names.push_back((i % 3 == 0 ? "long-member-name-" : "k") + std::to_string((i * 7919) % 500));
    }
    for (const std::string& name : names) {
        object[name] = Value(name);
    }
    // Takes out 100 of the 500 names, spread over the whole order.
    for (int i = 0; i < 500; i += 5) {
        EXPECT_EQ(object.removeMember(names[i]).asString(), names[i]);
    }
    Value::Members expected;
    for (int i = 0; i < 500; ++i) {
        if (i % 5 != 0) {
            expected.push_back(names[i]);
        }
    }
    // std::string compares characters as unsigned bytes, which is the order the object must keep.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(object.getMemberNames(), expected);
    EXPECT_EQ(object.size(), expected.size());
    const Value copy(object);
    Value::Members walked;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        EXPECT_EQ(it->asString(), it.name());
        walked.push_back(it.name());
    }
    EXPECT_EQ(walked, expected);
    EXPECT_FALSE(copy.isMember(names[0]));
    EXPECT_EQ(copy[names[1]].asString(), names[1]);
}

TEST(JsonValueTest, SparseArraysIterateOverTheirSetPlacesOnly) {
    Value array;
    array[5u] = Value(5);
    array[2u] = Value(2);
    const Value copy(array);
    // The copy is walked as well, since it must keep the gaps instead of turning them into set
    // nulls.
    for (const Value* walked : {static_cast<const Value*>(&array), &copy}) {
        std::string visited;
        for (auto it = walked->begin(); it != walked->end(); ++it) {
            visited += std::to_string(it.index()) + "=" + it->asString() + ";";
        }
        EXPECT_EQ(visited, "2=2;5=5;");
        // Stepping back from the end must also skip the gaps: it lands on 5 and then on 2, not on
        // 4.
        auto last = walked->end();
        --last;
        EXPECT_EQ(last.index(), 5u);
        --last;
        EXPECT_EQ(last.index(), 2u);
        EXPECT_EQ(last, walked->begin());
    }
    EXPECT_EQ(copy.toFastString(), "[null,null,2,null,null,5]");
    // A place read through a non-const access is set from then on.
    array[3u];
    int count = 0;
    for (auto it = array.begin(); it != array.end(); ++it) {
        ++count;
    }
    EXPECT_EQ(count, 3);
}

}  // namespace
