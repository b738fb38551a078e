// A state file written by someone else: numbers no save makes, in any member of any kind of task, load
// every task, none finished that was not, each in a state the queue knows.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Int64 = json::Value::Int64;

// One unfinished task of each kind, as a save writes it, with the files its state asks for.
json::Value storedKinds(const fs::path& home) {
    json::Value items(json::arrayValue);
    json::Value hls(json::objectValue);
    hls["taskid"] = hls["id"] = json::Value("hls");
    hls["name"] = json::Value("vod");
    hls["filename"] = json::Value("hls");
    hls["url"] = json::Value("http://127.0.0.1:9/index.m3u8");
    hls["filepath"] = hls["filepath_tmp"] = json::Value((home / "hls").string());
    hls["dataDirectory"] = json::Value(home.string());
    hls["downloadtype"] = json::Value(1);
    hls["mediatype"] = json::Value("m3u8");
    hls["state"] = json::Value(5);
    hls["priority"] = json::Value(1);
    hls["errorCode"] = json::Value(0);
    hls["size"] = json::Value(Int64{1000});
    // A real here, while the file task below stores an integer: isNumber accepts both, so the
    // member is replaced in either.
    hls["finishedSize"] = json::Value(10.0);
    // Agrees with the sizes as a percentage: 10 of 1000 is 1.0. The file task's 100 of 5000 gives
    // 2.0 in the same way.
    hls["progress"] = json::Value(1.0);
    hls["realTotalSize"] = json::Value(Int64{1000});
    hls["createTime"] = json::Value(Int64{1797569792});
    hls["finishedTime"] = hls["transferCompletedTime"] = json::Value(Int64{0});
    hls["totalDuration"] = json::Value(Int64{12000});
    hls["totalFinishedTime"] = json::Value(Int64{100});
    // A boolean is no number to isNumber, so this member is never given a hostile value.
    hls["isStandardMeta"] = json::Value(false);
    hls["downloadSpeedRatio"] = json::Value(1.0);
    hls["urgentSegmentIndex"] = hls["urgentSegmentId_"] = json::Value(Int64{0});
    hls["removedState"] = json::Value(0);
    items.append(hls);

    json::Value file(json::objectValue);
    file["taskid"] = file["id"] = json::Value("file");
    file["url"] = json::Value("http://127.0.0.1:9/a.mp4");
    file["filepath"] = json::Value((home / "a.mp4").string());
    file["filepath_tmp"] = json::Value((home / "a.mp4.temp").string());
    file["dataDirectory"] = json::Value(home.string());
    file["downloadtype"] = json::Value(1);
    file["mediatype"] = json::Value("mp4");
    file["state"] = json::Value(3);
    file["priority"] = json::Value(2);
    file["errorCode"] = json::Value(0);
    file["size"] = json::Value(Int64{5000});
    file["finishedSize"] = json::Value(Int64{100});
    file["progress"] = json::Value(2.0);
    file["createTime"] = json::Value(Int64{1797569792});
    file["finishedTime"] = file["transferCompletedTime"] = json::Value(Int64{0});
    file["removedState"] = json::Value(0);
    // The partial file holds exactly the 100 bytes that finishedSize claims, so the unaltered
    // entry agrees with the disk.
    testing_support::writeFile(home / "a.mp4.temp", std::string(100, 't'));
    items.append(file);

    // This kind spells some members its own way: filePath, tempPath and removeState, where the two
    // above have filepath, filepath_tmp and removedState. Both spellings of the removal state
    // therefore end up among the members tried.
    json::Value item(json::objectValue);
    item["state"] = json::Value(3);
    item["priority"] = json::Value(3);
    item["errorCode"] = json::Value(0);
    item["removeState"] = json::Value(5);
    // The size is -1 and nothing has been received, which the empty temporary file written below
    // matches.
    item["size"] = json::Value(Int64{-1});
    item["progress"] = json::Value(0.0);
    item["finishedSize"] = json::Value(Int64{0});
    item["createTime"] = json::Value(Int64{1797569792});
    item["updateTime"] = item["finishedTime"] = item["transferCompletedTime"] = json::Value(Int64{0});
    item["id"] = item["taskid"] = json::Value("item");
    item["url"] = json::Value("http://127.0.0.1:9/m?stream=a");
    item["name"] = item["fileName"] = json::Value("b.bin");
    item["protocol"] = json::Value("http");
    item["tempPath"] = json::Value((home / "b.bin.tmp").string());
    item["filePath"] = json::Value((home / "b.bin").string());
    item["fileExt"] = json::Value("bin");
    item["downloadtype"] = json::Value(0);
    testing_support::writeFile(home / "b.bin.tmp", "");
    items.append(item);
    return items;
}

// The value is kept as text because no one C++ number type holds them all exactly:
// 18446744073709551615 does not fit a signed 64-bit integer, and 1e300 fits no integer at all.
struct HostileValue {
    const char* name;
    // As it stands in the file.
    const char* text;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of HostileValue;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const HostileValue& value, std::ostream* out) {
    *out << value.text;
}

// The loads of one test share the io context, the environment and the folders, but each builds its
// own channel manager and download manager. The state file is written anew before every load, so a
// load reads just the text given to it.
class DownloadStateFileTest : public ::testing::TestWithParam<HostileValue> {
  protected:
    void SetUp() override {
        enviroment_.dataDirectory = (home_.path() / "data").string();
        enviroment_.dataHome = (home_.path() / "home").string();
        // A queue that is never started: each task stays as it loaded.
        enviroment_.autoDownload = false;
        // Both folders must exist before the test body runs: the state file is written straight
        // into the first, and fs::canonical throws if the second is missing.
        fs::create_directories(enviroment_.dataDirectory);
        fs::create_directories(enviroment_.dataHome);
    }
    // The queue loaded from `items`: each task's id and state name, in order.
    std::vector<std::pair<std::string, std::string>> load(const json::Value& items) {
        json::Value stored(json::objectValue);
        stored["items"] = items;
        stored["lastSaveTime"] = json::Value(Int64{1});
        testing_support::writeFile(fs::path(enviroment_.dataDirectory) / "vrn-download-states.json",
                                   stored.toFastString());
        return loadText();
    }
    // Loads whatever the state file holds at the moment. The list is copied into plain strings
    // before the manager is closed. The check on initialize is an EXPECT because GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value.
    std::vector<std::pair<std::string, std::string>> loadText() {
        logic::base::Manager channels(io_, enviroment_);
        auto manager = std::make_shared<logic::download::HttpManager>(io_, channels, enviroment_, nullptr);
        EXPECT_TRUE(manager->initialize());
        json::Value listed(json::arrayValue);
        manager->getDownloadStates(listed);
        std::vector<std::pair<std::string, std::string>> tasks;
        for (const auto& task : listed)
            tasks.emplace_back(task["taskid"].asString(), task["stateName"].asString());
        manager->close();
        // An io context that has run out of work stays stopped, and poll would return at once
        // without the restart. Polling here runs the handlers that are ready after the close while
        // the channels and the manager, both locals, are still alive.
        io_.restart();
        io_.poll();
        return tasks;
    }
    // The file of `items` with `text` as the value of `member` (of every number, for "*") in each of them.
    static std::string withValue(const json::Value& items, const std::string& member,
                                 const std::string& text) {
        // The file is put together as text, since passing the hostile number through a json::Value
        // could change how it is written, or fail to hold it.
        std::string out = "{\"lastSaveTime\":1,\"items\":[";
        for (json::Value::ArrayIndex i = 0; i < items.size(); ++i) {
            // A copy, so the caller's items stay unaltered for the next member.
            json::Value element = items[i];
            for (const auto& name : element.getMemberNames()) {
                if (member == "*" ? isNumber(element[name]) : name == member)
                    element[name] = json::Value("@@");
            }
            // The member is also added to tasks that lack it: removeState, which only the third
            // has, goes into all three. For "*" nothing is added, and each task has just its own
            // numbers replaced.
            if (member != "*")
                element[member] = json::Value("@@");
            std::string line = element.toFastString();
            // The match takes in the quotes, four characters in all, so "size":"@@" becomes
            // "size":1e300, a bare number and not a string. The search resumes at the replaced
            // text, which ends only because no hostile text contains the placeholder itself.
            for (size_t at = line.find("\"@@\""); at != std::string::npos; at = line.find("\"@@\"", at))
                line.replace(at, 4, text);
            out += (i > 0 ? "," : "") + line;
        }
        return out + "]}";
    }
    // Relies on the number types standing together in the enum, from intValue to realValue, with
    // strings and booleans outside that range.
    static bool isNumber(const json::Value& value) {
        return value.type() >= json::intValue && value.type() <= json::realValue;
    }

    testing_support::TempHome home_{false};
    boost::asio::io_context io_;
    core::tarnel::Enviroment enviroment_;
    // Built from enviroment_, so it must be declared after it: members are constructed in the
    // order of their declaration.
    channel_testing::QuietLoopback quiet_{enviroment_};
};

TEST_P(DownloadStateFileTest, EveryTaskLoadsUnfinishedInAKnownState) {
    const HostileValue& hostile = GetParam();
    const fs::path home = fs::canonical(enviroment_.dataHome);
    const json::Value items = storedKinds(home);
    // The unaltered tasks are loaded first as the yardstick for ids and order. Were one of them
    // dropped already, the comparisons below would prove nothing about the hostile values, so the
    // test stops here.
    const auto clean = load(items);
    ASSERT_EQ(clean.size(), items.size());

    // Each number alone, then all of them at once.
    std::vector<std::string> members;
    // Each name is collected once, though several tasks may have it: state is in all three, yet
    // makes a single round that alters all three together.
    for (const auto& element : items) {
        for (const auto& name : element.getMemberNames()) {
            if (isNumber(element[name]) && std::find(members.begin(), members.end(), name) == members.end())
                members.push_back(name);
        }
    }
    members.push_back("*");
    for (const auto& member : members) {
        SCOPED_TRACE(member + " " + hostile.text);
        testing_support::writeFile(fs::path(enviroment_.dataDirectory) / "vrn-download-states.json",
                                   withValue(items, member, hostile.text));
        const auto loaded = loadText();
        // A wrong count does not end the test, so the remaining members are still tried; the
        // loop's second condition then skips the comparison, which could index past the end of
        // clean.
        EXPECT_EQ(loaded.size(), clean.size());
        for (size_t i = 0; i < loaded.size() && loaded.size() == clean.size(); ++i) {
            EXPECT_EQ(loaded[i].first, clean[i].first);
            // With "*", size and finishedSize become the same number, for example
            // 9223372036854775807 each, and a task must not pass for finished because the two are
            // equal.
            EXPECT_NE(loaded[i].second, "finished") << loaded[i].first;
            EXPECT_NE(loaded[i].second, "unknown") << loaded[i].first;
            // A state no save writes leaves the task paused, for its owner to resume.
            if (member == "state" || member == "*")
                EXPECT_EQ(loaded[i].second, "paused") << loaded[i].first;
        }
    }
}

// The limits fall on either side of a type's range: int64Max and int64Min still fit a signed
// 64-bit integer, while uint64Max fits only an unsigned one and would read as -1 if cast to
// signed. The fraction would lose its half as an integer, 2.5 becoming 2. The name, not the text,
// goes into the test's name, where GoogleTest does not allow signs or points.
INSTANTIATE_TEST_SUITE_P(Values, DownloadStateFileTest,
                         ::testing::Values(HostileValue{"huge", "1e300"},
                                           HostileValue{"hugeNegative", "-1e300"},
                                           HostileValue{"int64Max", "9223372036854775807"},
                                           HostileValue{"int64Min", "-9223372036854775808"},
                                           HostileValue{"uint64Max", "18446744073709551615"},
                                           // Past 32 bits, by one: cut to 32 bits it reads as 1.
                                           HostileValue{"wrapsToOne", "4294967297"},
                                           HostileValue{"unknownState", "9"},
                                           HostileValue{"fraction", "2.5"}),
                         [](const ::testing::TestParamInfo<HostileValue>& info) { return info.param.name; });

}  // namespace
