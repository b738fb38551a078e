/*
 * Checks the logger from a record's level test through its formatting to the file, console or hook
 * that receives it, including rotation and start-up settings. The static logging calls go to one
 * shared instance, which a test creates, opens and then tunes. They return the number of bytes
 * written, which is 0 for a dropped record. The fixture gives each test a new folder and removes
 * the instance and the logger's environment variables afterwards, so no state passes from one test
 * to the next.
 */
#include "engine/front/common/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/front/common/File.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Value.h"
#include "tests/support/TestSupport.h"

namespace {

using core::common::File;
using core::common::Log;

// These are cleared before and after each test, so that neither the machine's own settings nor an
// earlier test's can reach Log::startup.
const char* const kEnvironment[] = {"VRN_LOG_TYPE", "VRN_LOG_LEVEL", "VRN_LOG_FILE", "VRN_LOG_TAG_NAME"};

// Splits at the newline only. Records end in "\r\n", so each line keeps its "\r", and the patterns
// matched against these lines must end with one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        result.push_back(line);
    }
    return result;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kEnvironment) {
            unsetenv(name);
        }
    }
    void TearDown() override {
        // This runs after tests that created no instance too, so it has to cope with there being
        // none.
        Log::destroyInstance();
        for (const char* name : kEnvironment) {
            unsetenv(name);
        }
    }
    std::string path(const std::string& name) const { return (home_.path() / name).string(); }

    testing_support::TempHome home_{false};
};

struct HookRecord {
    unsigned level;
    std::string text;
};

// userData is the vector that was given to setHook. The text is formatted here because the
// argument list is valid only during the call.
void collect(void* userData, unsigned level, const char* format, va_list args) {
    static_cast<std::vector<HookRecord>*>(userData)->push_back(
        {level, core::common::formatArgs(format, args)});
}

TEST_F(LogTest, WithoutAnInstanceRecordsAreDropped) {
    // Records logged before an instance exists are lost, not kept for later. Fatal differs: it
    // ends the process even then, as the last test shows.
    EXPECT_EQ(Log::info("core::Test(%d)::nobody listens", __LINE__), 0);
    EXPECT_EQ(Log::error("core::Test(%d)::nobody listens", __LINE__), 0);
}

TEST_F(LogTest, LevelMaskGatesOutputAndHook) {
    Log* log = Log::createInstance();
    std::vector<HookRecord> records;
    log->setHook(&collect, &records);
    log->open(0, "", false, false);  // type 0: no output at all, but the hook still hears records

    // The default mask stops trace before both output and hook. The next two calls also return 0,
    // as there is no output to write to, but they do reach the hook.
    EXPECT_EQ(Log::trace("core::Test(%d)::masked", 1), 0);
    EXPECT_EQ(Log::info("core::Test(%d)::passes %s", 2, "info"), 0);
    EXPECT_EQ(Log::warning("core::Test(%d)::passes", 3), 0);
    // With its bit taken out of the mask, fatal is dropped like any other record and returns;
    // otherwise it would end the test program here.
    log->setLevel(254 & ~Log::LevelFatal);
    EXPECT_EQ(Log::fatal("core::Test(%d)::masked fatal does not end the process", 4), 0);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Log::LevelInfo);
    EXPECT_EQ(records[0].text, "core::Test(2)::passes info");
    EXPECT_EQ(records[1].level, Log::LevelWarning);

    // A null function switches the hook off, even with user data still given, so the count stays
    // at 2 from here on.
    log->setHook(nullptr, &records);
    Log::info("core::Test(%d)::after the hook is gone", 5);
    EXPECT_EQ(records.size(), 2u);
    // setLevel returns the mask it replaces, which is how the test reads back the value set above.
    EXPECT_EQ(log->setLevel(255), 254 & ~Log::LevelFatal);
    Log::trace("core::Test(%d)::trace now passes", 6);
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(LogTest, RecordLineFormat) {
    Log* log = Log::createInstance();
    std::string file = path("engine.log");
    ASSERT_TRUE(log->open(Log::TypeFile, file, false, false));
    int written = Log::info("core::entrance::MainService(%d)::Startup with params(%s)", 42, "port=6990");
    std::string content = testing_support::readFile(file);
    // The file is new and holds just this record, so its size must equal the returned count, line
    // ending included.
    EXPECT_EQ(written, static_cast<int>(content.size()));
    std::regex line(
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} - INF\\] \\[(\\d+)/(\\d+)\\] "
        "core::entrance::MainService\\(42\\)::Startup with params\\(port=6990\\)\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(content, match, line)) << content;
    // The second number in the brackets is the process id; the first is only checked to be a
    // number.
    EXPECT_EQ(match[2].str(), std::to_string(getpid()));
    int failedWritten = Log::operationFailed("bind", 77);
    // The result counts this record alone, so it equals the growth of the file since the first
    // one.
    EXPECT_EQ(failedWritten, static_cast<int>(testing_support::readFile(file).size()) - written);
    EXPECT_NE(testing_support::readFile(file).find("- ERR] "), std::string::npos);
    EXPECT_NE(testing_support::readFile(file).find("ErrorDetect::Operation failed @bind:77\r\n"),
              std::string::npos);
}

TEST_F(LogTest, SeparateErrorsSplitFilesAndConsoles) {
    Log* log = Log::createInstance();
    // With separate errors on, the given name is not used itself: "-out" and "-err" go in before
    // the extension.
    ASSERT_TRUE(log->open(Log::TypeFile, path("engine.log"), false, true));
    Log::info("core::Test(%d)::to out", 1);
    Log::error("core::Test(%d)::to err", 2);
    EXPECT_NE(testing_support::readFile(path("engine-out.log")).find("to out"), std::string::npos);
    EXPECT_EQ(testing_support::readFile(path("engine-out.log")).find("to err"), std::string::npos);
    EXPECT_NE(testing_support::readFile(path("engine-err.log")).find("- ERR] "), std::string::npos);

    // Opening again moves the same instance to other files. Without an extension the suffix goes
    // at the end, and a warning counts as an error here.
    ASSERT_TRUE(log->open(Log::TypeFile, path("engine"), false, true));
    Log::warning("core::Test(%d)::warned", 3);
    EXPECT_NE(testing_support::readFile(path("engine-err")).find("warned"), std::string::npos);
    // Nothing has been logged to this file yet, so it must have been created by open().
    EXPECT_TRUE(File::exists(path("engine-out")));

    // With separate errors off, an error goes to the log file and standard output only.
    ASSERT_TRUE(
        log->open(Log::TypeStdout | Log::TypeStderr | Log::TypeFile, path("single.log"), false, false));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Log::error("core::Test(%d)::one place", 4);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("one place"), std::string::npos);
    EXPECT_EQ(err, "");
    EXPECT_NE(testing_support::readFile(path("single.log")).find("one place"), std::string::npos);
}

TEST_F(LogTest, OpenWithoutAFileOrWithAnUnwritableOne) {
    Log* log = Log::createInstance();
    // An empty file name is no error as long as the type does not ask for a file.
    EXPECT_TRUE(log->open(Log::TypeStdout, "", false, false));
    testing::internal::CaptureStdout();
    Log::info("core::Test(%d)::console only", 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("console only"), std::string::npos);

    // open() reports the failure but keeps the outputs that work, so a caller may carry on with
    // the console alone.
    EXPECT_FALSE(log->open(Log::TypeFile | Log::TypeStdout, path("missing/dir/engine.log"), false, false));
    testing::internal::CaptureStdout();
    EXPECT_GT(Log::info("core::Test(%d)::still on the console", 2), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("still on the console"), std::string::npos);
}

TEST_F(LogTest, SizeRotationKeepsOneBackup) {
    Log* log = Log::createInstance();
    std::string file = path("engine.log");
    std::string backup = path("engine-backup.log");
    // The file already holds 100 bytes before the log opens it. The first true below has them
    // kept, and the backup check depends on that.
    testing_support::writeFile(file, std::string(100, 'o'));
    ASSERT_TRUE(log->open(Log::TypeFile, file, true, false));
    log->setSizeCapacity(100);

    // The file is at exactly the capacity: it rotates before this record.
    Log::info("core::Test(%d)::first generation", 1);
    EXPECT_EQ(testing_support::readFile(backup), std::string(100, 'o'));
    std::vector<std::string> current = lines(testing_support::readFile(file));
    // The new file starts with a line naming the backup, followed by the record that set off the
    // rotation.
    ASSERT_EQ(current.size(), 2u);
    std::regex start(
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} - INF\\] Log::New file start, "
        "previous backup file is '" +
        backup + "'\r");
    EXPECT_TRUE(std::regex_match(current[0], start)) << current[0];
    EXPECT_NE(current[1].find("first generation"), std::string::npos);

    // Past the capacity again: the single backup is replaced by the newer generation.
    Log::info("core::Test(%d)::second generation", 2);
    EXPECT_NE(testing_support::readFile(backup).find("first generation"), std::string::npos);
    EXPECT_EQ(testing_support::readFile(backup).find(std::string(100, 'o')), std::string::npos);
    std::map<std::string, core::common::FileInfo> entries;
    File::listDirectory(home_.path().string(), entries);
    // One log and one backup: the second rotation added no third file.
    EXPECT_EQ(entries.size(), 2u);

    // Without an extension the backup still gets ".log".
    ASSERT_TRUE(log->open(Log::TypeFile, path("engine"), false, false));
    // The capacity of 100 still holds after the reopening. It is checked before a record is
    // written, so this long one goes in whole and the next one rotates the file.
    Log::info("core::Test(%d)::fills %s", 3, std::string(100, 'f').c_str());
    Log::info("core::Test(%d)::rotates", 4);
    EXPECT_NE(testing_support::readFile(path("engine-backup.log")).find("fills"), std::string::npos);
    EXPECT_NE(testing_support::readFile(path("engine")).find("rotates"), std::string::npos);
}

TEST_F(LogTest, BackupModeNamesBackupsByStartAndEndTime) {
    Log* log = Log::createInstance();
    std::string file = path("engine.log");
    ASSERT_TRUE(log->open(Log::TypeFile, file, false, false));
    // The backup is named after this time, so it is read now, before the rotation moves the file
    // away.
    int64_t started = File::getInfo(file).changeTime;
    log->setBackupMode(true);
    // The return value is the earlier setting, which shows the default of 86400 seconds, one day.
    EXPECT_EQ(log->setTimeCapacity(0), 86400);  // every record is now old enough to rotate

    Log::info("core::Test(%d)::in the new file", 1);
    std::map<std::string, core::common::FileInfo> entries;
    ASSERT_TRUE(File::listDirectory(home_.path().string(), entries));
    ASSERT_EQ(entries.size(), 2u);
    // The map is sorted by name and '-' comes before '.', so the backup "engine-..." precedes
    // "engine.log".
    std::string backupName = entries.begin()->first;
    std::string startText = core::common::formatTimePattern("{Y}-{m}-{d}T{H}.{i}.{s}", started);
    // The start time is known exactly. The end time is set during the rotation, so only its form
    // is checked.
    std::regex name("engine-" + startText + "-\\d{4}-\\d\\d-\\d\\dT\\d\\d\\.\\d\\d\\.\\d\\d\\.log");
    EXPECT_TRUE(std::regex_match(backupName, name)) << backupName;
    EXPECT_NE(testing_support::readFile(file).find("previous backup file is '" + path(backupName) + "'"),
              std::string::npos);
}

TEST_F(LogTest, StartupReadsTheEnvironment) {
    std::string file = path("env.log");
    testing_support::writeFile(file, "kept\n");
    setenv("VRN_LOG_FILE", file.c_str(), 1);
    // "X6" is read as 6, that is 2 + 4, which lets info and warning through and keeps error out.
    setenv("VRN_LOG_LEVEL", "X6", 1);
    setenv("VRN_LOG_TAG_NAME", "", 1);

    Log* log = Log::startup(json::Value());
    // No type was set; naming a file is enough to select file output.
    EXPECT_EQ(log->getType(), Log::TypeFile);
    EXPECT_EQ(log->getLevel(), 6);
    EXPECT_EQ(log->getTagName(), "vrnlog");
    EXPECT_FALSE(log->getBackupMode());
    Log::info("core::Test(%d)::info passes", 1);
    Log::warning("core::Test(%d)::warning passes", 2);
    Log::error("core::Test(%d)::error is masked", 3);
    std::string content = testing_support::readFile(file);
    // Start-up adds to an existing file, so what an earlier run logged is still at the front.
    EXPECT_EQ(content.substr(0, 5), "kept\n");
    EXPECT_NE(content.find("info passes"), std::string::npos);
    EXPECT_NE(content.find("warning passes"), std::string::npos);
    EXPECT_EQ(content.find("error is masked"), std::string::npos);
}

TEST_F(LogTest, ConfigurationKeysOverrideTheEnvironment) {
    // Each variable differs from its configuration key below, so a value taken from the wrong
    // source would show.
    setenv("VRN_LOG_TYPE", "1", 1);
    setenv("VRN_LOG_LEVEL", "2", 1);
    setenv("VRN_LOG_FILE", path("env.log").c_str(), 1);
    setenv("VRN_LOG_TAG_NAME", "envtag", 1);
    json::Value configuration;
    configuration["log.type"] = "4";
    configuration["log.level"] = "14";
    configuration["log.file"] = path("config.log");
    configuration["log.tag"] = "configtag";
    configuration["log.sizeCapacity"] = "120";
    configuration["log.timeCapacity"] = "0";
    configuration["log.backupMode"] = "1";

    Log* log = Log::startup(configuration);
    EXPECT_EQ(log->getType(), Log::TypeFile);
    EXPECT_EQ(log->getLevel(), 14);
    EXPECT_EQ(log->getTagName(), "configtag");
    EXPECT_TRUE(log->getBackupMode());
    // The setters return the earlier value, which is the way to read these settings back. A
    // capacity of 0 is ignored in the configuration, though a direct call with 0 takes effect.
    EXPECT_EQ(log->setTimeCapacity(86400), 86400);  // 0 leaves the default
    EXPECT_EQ(log->setSizeCapacity(120), 120);

    Log::error("core::Test(%d)::to the configured file", 1);
    // The file named in the environment must not even be created.
    EXPECT_FALSE(File::exists(path("env.log")));
    EXPECT_NE(testing_support::readFile(path("config.log")).find("to the configured file"),
              std::string::npos);
}

TEST_F(LogTest, RecordsFromManyThreadsNeverInterleave) {
    Log* log = Log::createInstance();
    std::string file = path("threads.log");
    ASSERT_TRUE(log->open(Log::TypeFile, file, false, false));
    // 800 records of more than 100 bytes each make over 80,000 bytes, so the file rotates several
    // times while the threads are still writing.
    log->setSizeCapacity(20000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                Log::info("core::Test(%d)::thread %d record %d %s", __LINE__, t, i,
                          std::string(40, 'z').c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A line must be one whole record or the notice that starts a new file; two records mixed
    // together, or one cut by a rotation, would match neither.
    std::regex record(
        "\\[[^\\]]+ - INF\\] (\\[\\d+/\\d+\\] core::Test\\(\\d+\\)::thread \\d record \\d+ z{40}|"
        "Log::New file start, previous backup file is '.*')\r");
    size_t total = 0;
    for (const std::string& name : {file, path("threads-backup.log")}) {
        for (const std::string& line : lines(testing_support::readFile(name))) {
            EXPECT_TRUE(std::regex_match(line, record)) << line;
            total += line.find("record") != std::string::npos ? 1 : 0;
        }
    }
    // Only the last backup is kept, so records of earlier generations are gone and the total
    // cannot be expected to reach 800.
    EXPECT_GT(total, 0u);
}

TEST_F(LogTest, FatalEndsTheProcessWithAFailureStatus) {
    std::string file = path("fatal.log");
    // The block runs in a child process, so the exit and the log instance stay there. The file it
    // writes remains and can be read afterwards.
    EXPECT_EXIT(
        {
            Log* log = Log::createInstance();
            log->open(Log::TypeFile | Log::TypeStderr, file, false, true);
            Log::fatal("core::Test(%d)::cannot go on", 9);
        },
        testing::ExitedWithCode(1), "- FTL\\] .*core::Test\\(9\\)::cannot go on");
    EXPECT_NE(testing_support::readFile(path("fatal-err.log")).find("cannot go on"), std::string::npos);

    // In this process no instance exists, yet the message still reaches standard error and the
    // exit status is still 1.
    EXPECT_EXIT(Log::fatal("core::Test(%d)::no log created", 10), testing::ExitedWithCode(1),
                "FTL\\] core::Test\\(10\\)::no log created");
}

}  // namespace
